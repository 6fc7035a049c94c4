#include "common/PellaryNS/Model/MWModel/MWModelAdapter.h"

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"

template <class Protocol, class Object>
std::shared_ptr<MWModelObjectBase> MWModelAdapter<Protocol, Object>::oneNoteObject() const {
    return object_;
}

template <class Protocol, class Object>
KRUUID MWModelAdapter<Protocol, Object>::objectGuid() const {
    return object_->objectGuid();
}

template <class Protocol, class Object>
std::string MWModelAdapter<Protocol, Object>::name() const {
    return object_->name();
}

template <class Protocol, class Object>
void MWModelAdapter<Protocol, Object>::setName(const std::string& value) {
    object_->setName(value);
}

template <class Protocol, class Object>
std::string MWModelAdapter<Protocol, Object>::iconName() const {
    return object_->iconName();
}

template <class Protocol, class Object>
void MWModelAdapter<Protocol, Object>::setIconName(const std::string& value) {
    object_->setIconName(value);
}

template <class Protocol, class Object>
bool MWModelAdapter<Protocol, Object>::isReadonly() {
    return object_->isReadonly();
}

template <class Protocol, class Object>
std::string MWModelAdapter<Protocol, Object>::readonlyReason() {
    return object_->readonlyReason();
}

template <class Protocol, class Object>
std::shared_ptr<void> MWModelAdapter<Protocol, Object>::dataModel() const {
    return object_->modelRoot();
}

template <class Protocol, class Object>
std::string MWModelAdapter<Protocol, Object>::link() const {
    return object_->link();
}

template <class Protocol, class Object>
void MWModelAdapter<Protocol, Object>::setPath(const std::string& value) {
    object_->setPath(value);
}

template <class Protocol, class Object>
std::string MWModelAdapter<Protocol, Object>::pathInModel() const {
    return object_->pathInModel();
}

template class MWModelAdapter<SectionGroupModelBase, MWSectionGroup>;
template class MWModelAdapter<SectionModelBase, MWSection>;
template class MWModelAdapter<PageModelBase, MWPage>;
