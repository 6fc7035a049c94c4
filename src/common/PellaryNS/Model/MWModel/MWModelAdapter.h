#pragma once
// The protocol objects of the OneNote-backed model (section groups, sections,
// pages) answer most of the common properties by asking the model object they
// stand for; those answers live here once. Each adapter adds what its kind of
// object answers differently.

#include <memory>
#include <string>

#include "common/PellaryNS/Model/MWModel/Services/ModelProtocols.h"

class MWPage;
class MWSection;
class MWSectionGroup;

template <class Protocol, class Object>
class MWModelAdapter : public Protocol {
public:
    std::shared_ptr<MWModelObjectBase> oneNoteObject() const override;

    KRUUID objectGuid() const override;
    std::string name() const override;
    void setName(const std::string& value) override;
    std::string iconName() const override;
    void setIconName(const std::string& value) override;
    bool isReadonly() override;
    std::string readonlyReason() override;
    std::shared_ptr<void> dataModel() const override;
    std::string link() const override;
    void setPath(const std::string& value) override;
    std::string pathInModel() const override;

protected:
    explicit MWModelAdapter(std::shared_ptr<Object> object) : object_(std::move(object)) {}

    std::shared_ptr<Object> object_;
};

// Made once, with the model's classes complete, in MWModelAdapter.cpp.
extern template class MWModelAdapter<SectionGroupModelBase, MWSectionGroup>;
extern template class MWModelAdapter<SectionModelBase, MWSection>;
extern template class MWModelAdapter<PageModelBase, MWPage>;
