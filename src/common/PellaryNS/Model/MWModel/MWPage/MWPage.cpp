#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"

#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "shared/UtilsNS/KRException.h"

namespace {

[[noreturn]] void notYet(const char* what) {
    throw KRException(std::string(what) + ": not yet");
}

}  // namespace

MWPage::MWPage(const std::shared_ptr<MWModelObjectBase>& parent, const KRUUIDex& pageID)
    : MWModelObjectBase(parent), pageID_(pageID) {}
MWPage::~MWPage() = default;

std::shared_ptr<MWPage> MWPage::initWithParent(const std::shared_ptr<MWModelObjectBase>& parent,
                                               const KRUUIDex& pageID) {
    notYet("MWPage.initWithParent");
}
size_t MWPage::page_indexInCollection(const MWPage& page, const std::vector<std::shared_ptr<MWPage>>& pages) {
    notYet("MWPage.page_indexInCollection");
}
std::string MWPage::description() const {
    notYet("MWPage.description");
}
std::string MWPage::pageIDStr() const {
    notYet("MWPage.pageIDStr");
}
KRUUID MWPage::modelObjectId() const {
    notYet("MWPage.modelObjectId");
}
uint32_t MWPage::pageIDHash() {
    notYet("MWPage.pageIDHash");
}
uint32_t MWPage::pagePathHash() {
    notYet("MWPage.pagePathHash");
}
std::shared_ptr<MWSection> MWPage::section() const {
    notYet("MWPage.section");
}
std::shared_ptr<MWNotebook> MWPage::notebook() {
    notYet("MWPage.notebook");
}
std::string MWPage::pagePath() const {
    notYet("MWPage.pagePath");
}
std::string MWPage::facadePath() {
    notYet("MWPage.facadePath");
}
std::string MWPage::link() const {
    notYet("MWPage.link");
}
MWPage::SecurityContextPtr MWPage::securityContext() const {
    notYet("MWPage.securityContext");
}
bool MWPage::isReadonly() const {
    notYet("MWPage.isReadonly");
}
std::string MWPage::readonlyReason() const {
    notYet("MWPage.readonlyReason");
}
std::vector<std::shared_ptr<MWPage>> MWPage::allPages() {
    notYet("MWPage.allPages");
}
std::string MWPage::displayName() const {
    notYet("MWPage.displayName");
}
std::shared_ptr<MWPage> MWPage::pageBefore() const {
    notYet("MWPage.pageBefore");
}
std::shared_ptr<MWPage> MWPage::pageAfter() const {
    notYet("MWPage.pageAfter");
}
void MWPage::setPageBefore(const std::shared_ptr<MWPage>& page) {
    notYet("MWPage.setPageBefore");
}
bool MWPage::hasSubpages() const {
    notYet("MWPage.hasSubpages");
}
bool MWPage::hasChangedFields(const MWPage& other) const {
    notYet("MWPage.hasChangedFields");
}
KRUUID MWPage::writeFile(const std::string& path) {
    notYet("MWPage.writeFile");
}
KRUUIDex MWPage::pageID() const {
    notYet("MWPage.pageID");
}
void MWPage::setPageID(const KRUUIDex& id) {
    notYet("MWPage.setPageID");
}
std::string MWPage::hyperlinkEntityGuidStr() const {
    notYet("MWPage.hyperlinkEntityGuidStr");
}
void MWPage::setHyperlinkEntityGuidStr(const std::string& value) {
    notYet("MWPage.setHyperlinkEntityGuidStr");
}
std::string MWPage::encryptedSearchText() const {
    notYet("MWPage.encryptedSearchText");
}
void MWPage::setEncryptedSearchText(const std::string& value) {
    notYet("MWPage.setEncryptedSearchText");
}
std::string MWPage::encryptedTags() const {
    notYet("MWPage.encryptedTags");
}
void MWPage::setEncryptedTags(const std::string& value) {
    notYet("MWPage.setEncryptedTags");
}
MWPage::Date MWPage::dateLastModified() const {
    notYet("MWPage.dateLastModified");
}
void MWPage::setDateLastModified(Date value) {
    notYet("MWPage.setDateLastModified");
}
MWPage::Date MWPage::dateCreated() const {
    notYet("MWPage.dateCreated");
}
void MWPage::setDateCreated(Date value) {
    notYet("MWPage.setDateCreated");
}
std::string MWPage::authorOriginal() const {
    notYet("MWPage.authorOriginal");
}
void MWPage::setAuthorOriginal(const std::string& value) {
    notYet("MWPage.setAuthorOriginal");
}
std::string MWPage::authorMostRecent() const {
    notYet("MWPage.authorMostRecent");
}
void MWPage::setAuthorMostRecent(const std::string& value) {
    notYet("MWPage.setAuthorMostRecent");
}
MWPage::SpacePtr MWPage::getPageData() {
    notYet("MWPage.getPageData");
}
MWPage::SpacePtr MWPage::getPageDataWithFacade(const FacadePtr& facade) {
    notYet("MWPage.getPageDataWithFacade");
}
void MWPage::setPagePropertiesUsing(Korvanth::MSONE::JcidPageMetaData& meta) {
    notYet("MWPage.setPagePropertiesUsing");
}
void MWPage::_copyDataToPageMeta(Korvanth::MSONE::JcidPageMetaData& meta, bool forSection) const {
    notYet("MWPage._copyDataToPageMeta");
}
bool MWPage::_equalToPageMeta(Korvanth::MSONE::JcidPageMetaData& meta) const {
    notYet("MWPage._equalToPageMeta");
}
bool MWPage::updateExistingPageMeta(Korvanth::MSONE::JcidPageMetaData& meta, bool forSection) const {
    notYet("MWPage.updateExistingPageMeta");
}
void MWPage::writeMetaUpdateInFacade(const FacadePtr& facade) {
    notYet("MWPage.writeMetaUpdateInFacade");
}
bool MWPage::gatherChanges(const SpacePtr& space, const ManifestPtr& changes, bool* titleChanged) {
    notYet("MWPage.gatherChanges");
}
bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged) {
    notYet("MWPage.writeChanges");
}
bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged, const SecurityContextPtr& context) {
    notYet("MWPage.writeChanges");
}
bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged, const FacadePtr& facade) {
    notYet("MWPage.writeChanges");
}
bool MWPage::updateContent(const SpacePtr& space) {
    notYet("MWPage.updateContent");
}
void MWPage::writeNewWithoutLock(const FacadePtr& facade) {
    notYet("MWPage.writeNewWithoutLock");
}
Korvanth::UUIDex MWPage::_writeVersionHistoryRevision(const FacadePtr& facade) {
    notYet("MWPage._writeVersionHistoryRevision");
}
void MWPage::markDeleted() {
    notYet("MWPage.markDeleted");
}
void MWPage::markDeletedWithFacade(const FacadePtr& facade) {
    notYet("MWPage.markDeletedWithFacade");
}
Korvanth::UUID MWPage::uploadFile(const std::string& path) {
    notYet("MWPage.uploadFile");
}
void MWPage::fetchSearchIndex(const FacadePtr& facade) {
    notYet("MWPage.fetchSearchIndex");
}
void MWPage::addPageObserver(const std::shared_ptr<MWPageObserver>& observer) {
    notYet("MWPage.addPageObserver");
}
void MWPage::removePageObserver(const std::shared_ptr<MWPageObserver>& observer) {
    notYet("MWPage.removePageObserver");
}
void MWPage::notifyPageChanged() {
    notYet("MWPage.notifyPageChanged");
}
void MWPage::notifyPageUpdatedProperty(const std::string& property) {
    notYet("MWPage.notifyPageUpdatedProperty");
}
MWPageLoadedState MWPage::_loadedState() const {
    notYet("MWPage._loadedState");
}
void MWPage::_setLoadedState(const MWPageLoadedState& state) {
    notYet("MWPage._setLoadedState");
}
void MWPage::loadPageProperties() {
    notYet("MWPage.loadPageProperties");
}
void MWPage::loadPageProperties(PagePaperStyle* paper, PageTitleStyle* title) {
    notYet("MWPage.loadPageProperties");
}
void MWPage::loadPagePropertiesFromPageNode(Korvanth::MSONE::JcidPageNode* node) {
    notYet("MWPage.loadPagePropertiesFromPageNode");
}
void MWPage::savePageProperties() {
    notYet("MWPage.savePageProperties");
}
PageTitleStyle MWPage::getTitleStyle() {
    notYet("MWPage.getTitleStyle");
}
PageTitleStyle MWPage::getTitleStyleFromPageNode(Korvanth::MSONE::JcidPageNode* node) {
    notYet("MWPage.getTitleStyleFromPageNode");
}
void MWPage::setTitleStyle(const PageTitleStyle& style) {
    notYet("MWPage.setTitleStyle");
}
PagePaperStyle MWPage::getPaperStyle() {
    notYet("MWPage.getPaperStyle");
}
void MWPage::setPaperStyle(const PagePaperStyle& style) {
    notYet("MWPage.setPaperStyle");
}
float MWPage::halfInchToPixel(float value) {
    notYet("MWPage.halfInchToPixel");
}
float MWPage::pixelToHalfInch(float value) {
    notYet("MWPage.pixelToHalfInch");
}
KRUUID MWPage::objectGuid() const {
    notYet("MWPage.objectGuid");
}
void MWPage::setObjectGuid(const KRUUID& guid) {
    notYet("MWPage.setObjectGuid");
}
std::string MWPage::auxId() const {
    notYet("MWPage.auxId");
}
void MWPage::setAuxId(const std::string& text) {
    notYet("MWPage.setAuxId");
}
std::string MWPage::shortDisplayPathWithSeparator(const std::string& separator) const {
    notYet("MWPage.shortDisplayPathWithSeparator");
}
std::shared_ptr<MWNotebook> MWPage::parentNotebook() {
    notYet("MWPage.parentNotebook");
}
std::string MWPage::linkToPageObject(const std::string& objectId) const {
    notYet("MWPage.linkToPageObject");
}
std::pair<std::optional<PagePaperStyle>, std::optional<PageTitleStyle>> MWPage::loadPaperAndTitleStyle() {
    notYet("MWPage.loadPaperAndTitleStyle");
}
void MWPage::increaseLevel() {
    notYet("MWPage.increaseLevel");
}
void MWPage::decreaseLevel() {
    notYet("MWPage.decreaseLevel");
}
