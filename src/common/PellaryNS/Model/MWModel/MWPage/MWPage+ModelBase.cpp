// The page as the application's features see it: identity with a stable
// fallback, display paths, and the operations the page protocol forwards.

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageModel.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroupModel/MWSectionGroupModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/UtilsNS/Threads/KRThread.h"

KRUUID MWPage::objectGuid() const {
    const KRUUID id = modelObjectId();
    if (!id.isZero()) return id;
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (fallbackObjectGuid_.isZero()) fallbackObjectGuid_ = KRUUID();
    return fallbackObjectGuid_;
}

void MWPage::setObjectGuid(const KRUUID& guid) {
    setHyperlinkEntityGuidStr(guid.osgstring());
}

std::string MWPage::auxId() const {
    const KRUUIDex id = pageID();
    return id.isZero() ? std::string() : id.toString();
}

void MWPage::setAuxId(const std::string& text) {
    setPageID(KRUUIDex::newWithString(text));
}

std::string MWPage::shortDisplayPathWithSeparator(const std::string& separator) const {
    auto section = this->section();
    const std::string sectionPath =
        section ? section->shortDisplayPathWithSeparator(separator) : std::string();
    return sectionPath.empty() ? name() : sectionPath + separator + name();
}

std::shared_ptr<MWNotebook> MWPage::parentNotebook() {
    auto section = this->section();
    return section ? section->notebook() : nullptr;
}

std::string MWPage::linkToPageObject(const std::string& objectId) const {
    const auto url = MWModelURL::createURLWithPage(*this, objectId);
    return url ? url->stringRepresentation() : std::string();
}

std::pair<std::optional<PagePaperStyle>, std::optional<PageTitleStyle>> MWPage::loadPaperAndTitleStyle() {
    PagePaperStyle paper;
    PageTitleStyle title;
    const auto before = _loadedState();
    bool read = false;
    auto space = getPageDataWithFacade(facade());
    if (space && space->PageManifestNode() && space->PageManifestNode()->GetPageNode()) read = true;
    (void)before;
    if (!read) return {};
    loadPageProperties(&paper, &title);
    return {paper, title};
}

void MWPage::increaseLevel() {
    if (auto section = this->section())
        section->increasePageLevel(std::static_pointer_cast<MWPage>(shared_from_this()));
}

void MWPage::decreaseLevel() {
    if (auto section = this->section())
        section->decreasePageLevel(std::static_pointer_cast<MWPage>(shared_from_this()));
}

void MWPage::runOnStoreThread(const std::function<void()>& work) {
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread || thread->isCurrent()) {
        work();
        return;
    }
    thread->performAction(work, true);
}

// ---------------------------------------------------------------- the protocol object

namespace {

ModelObjectBase::Date platformDate(const MWPage::Date& date) {
    return date ? ModelObjectBase::Date(date->copyNS()) : std::nullopt;
}

MWPage::Date pageDate(const ModelObjectBase::Date& date) {
    return date ? MWPage::Date(Korvanth::DateTime(*date)) : std::nullopt;
}

}  // namespace

MWPageModel::MWPageModel(std::shared_ptr<MWPage> page) : MWModelAdapter(std::move(page)) {}

std::shared_ptr<PageModelBase> MWPageModel::of(const std::shared_ptr<MWPage>& page) {
    return page ? std::make_shared<MWPageModel>(page) : nullptr;
}

std::shared_ptr<MWPage> MWPageModel::pageIn(const std::shared_ptr<ModelObjectBase>& object) {
    return object ? std::dynamic_pointer_cast<MWPage>(object->oneNoteObject()) : nullptr;
}

void MWPageModel::setObjectGuid(const KRUUID& value) {
    object_->setObjectGuid(value);
}

std::string MWPageModel::auxId() const {
    return object_->auxId();
}

void MWPageModel::setAuxId(const std::string& value) {
    object_->setAuxId(value);
}

std::optional<uint32_t> MWPageModel::color() const {
    const uint32_t stored = object_->pageKRColor;
    return stored ? std::optional<uint32_t>(stored) : std::nullopt;
}

ModelObjectBase::Date MWPageModel::dateCreated() const {
    return platformDate(object_->dateCreated());
}

void MWPageModel::setDateCreated(Date value) {
    object_->setDateCreated(pageDate(value));
}

ModelObjectBase::Date MWPageModel::dateLastModified() const {
    return platformDate(object_->dateLastModified());
}

void MWPageModel::setDateLastModified(Date value) {
    object_->setDateLastModified(pageDate(value));
}

std::string MWPageModel::path() const {
    return object_->pagePath();
}

std::string MWPageModel::externalPath() {
    return object_->externalPath();
}

std::string MWPageModel::shortDisplayPathWithSeparator(const std::string& separator) const {
    return object_->shortDisplayPathWithSeparator(separator);
}

std::shared_ptr<SectionModelBase> MWPageModel::parentSection() {
    return MWSectionModel::of(object_->parentSection());
}

std::shared_ptr<SectionGroupModelBase> MWPageModel::parentNotebook() {
    return MWSectionGroupModel::of(object_->parentNotebook());
}

int64_t MWPageModel::level() {
    return static_cast<int64_t>(object_->level());
}

void MWPageModel::setLevel(int64_t value) {
    if (value >= 0) object_->setLevel(static_cast<uint64_t>(value));
}

std::string MWPageModel::displayName() {
    return object_->displayName();
}

bool MWPageModel::hasSubpages() {
    return object_->hasSubpages();
}

std::string MWPageModel::linkToPageObject(const std::string& objectId) {
    return object_->linkToPageObject(objectId);
}

void MWPageModel::loadMeta() {
    object_->loadMeta();
}

void MWPageModel::saveMeta() {
    object_->saveMeta();
}

void MWPageModel::increaseLevel() {
    object_->increaseLevel();
}

void MWPageModel::decreaseLevel() {
    object_->decreaseLevel();
}
