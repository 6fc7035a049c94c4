#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/KRException.h"

namespace {

MWTocItem::Date modificationDate(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
}

[[noreturn]] void notYet(const char* what) {
    throw KRException(std::string(what) + ": not yet");
}

}  // namespace

MWSection::MWSection(const std::shared_ptr<MWModelObjectBase>& parent) : MWTocItem(parent) {}
MWSection::~MWSection() = default;

std::shared_ptr<MWSection> MWSection::newWithParentAndPath(const std::shared_ptr<MWModelObjectBase>& parent,
                                                           const std::string& path) {
    auto section = std::make_shared<MWSection>(parent);
    section->initWithPath(path);
    return section;
}

std::string MWSection::fileName() const {
    return std::filesystem::path(path()).filename().string();
}

std::shared_ptr<MWSectionGroup> MWSection::sectionGroup() const {
    return std::dynamic_pointer_cast<MWSectionGroup>(parent());
}

void MWSection::readCPP() {
    const MWFileHeaderInfo header = MWReadFileHeader(path());
    setFileIdentityGuid(header.guidFile);
    is2007_ = header.is2007;
    packaged_ = header.isPackaged;
    currentFileRevision_ = header.nFileVersionGeneration;
    setLastModified(modificationDate(path()));
    if (is2007_) {
        if (auto group = sectionGroup()) group->setIs2007(true);
    }
}

bool MWSection::fileChangedSinceRead() {
    return modificationDate(path()) != lastModified();
}

uint64_t MWSection::fileRevision() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return currentFileRevision_;
}

void MWSection::read(const std::string& path) {
    setPath(path);
}
void MWSection::setIsLocked(bool value) {
    locked_ = value;
}
void MWSection::setIsEncrypted(bool value) {
    encrypted_ = value;
}
std::string MWSection::hyperlinkEntityGuidStr() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return hyperlinkEntityGuidStr_;
}
void MWSection::setHyperlinkEntityGuidStr(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    hyperlinkEntityGuidStr_ = value;
}
MWSection::SecurityContextPtr MWSection::securityContext() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return securityContext_;
}
void MWSection::setSecurityContext(SecurityContextPtr context) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    securityContext_ = std::move(context);
}

std::string MWSection::link() const {
    return {};
}
std::string MWSection::description() const {
    notYet("MWSection.description");
}
bool MWSection::isReadonly() const {
    notYet("MWSection.isReadonly");
}
std::string MWSection::readonlyReason() const {
    notYet("MWSection.readonlyReason");
}
void MWSection::_readCPP() {
    notYet("MWSection._readCPP");
}
void MWSection::readTocSectionCPP(
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) {
    notYet("MWSection.readTocSectionCPP");
}
void MWSection::readFileType(int* type, int* version) {
    notYet("MWSection.readFileType");
}
void MWSection::_loadPageList(Korvanth::MSONE::JcidSectionNode* node) {
    notYet("MWSection._loadPageList");
}
void MWSection::_setPagesFromFile(const PageList& pages, bool raiseEvents) {
    notYet("MWSection._setPagesFromFile");
}
void MWSection::onChildsLoadingCompleted() {
    if (isTempCopy()) return;
    if (auto store = modelRoot())
        if (auto* model = store->dataModel()) model->raiseSectionChanged(shared_from_this());
}
MWSection::PageList MWSection::pages() const {
    notYet("MWSection.pages");
}
void MWSection::_addPage(const PagePtr& page) {
    notYet("MWSection._addPage");
}
void MWSection::_addPage(const PagePtr& page, uint32_t index) {
    notYet("MWSection._addPage");
}
void MWSection::_resetPages() {
    notYet("MWSection._resetPages");
}
bool MWSection::_isSettingPagesInProgress() const {
    notYet("MWSection._isSettingPagesInProgress");
}
bool MWSection::wasUpdatedSinceLastWrite() {
    notYet("MWSection.wasUpdatedSinceLastWrite");
}
void MWSection::updateLastRevToCurrent() {
    notYet("MWSection.updateLastRevToCurrent");
}
void MWSection::updateLastRevToUndefined() {
    notYet("MWSection.updateLastRevToUndefined");
}
uint64_t MWSection::touchFile() {
    notYet("MWSection.touchFile");
}
uint64_t MWSection::fileSize() {
    notYet("MWSection.fileSize");
}
uint64_t MWSection::lastModificationDate() {
    notYet("MWSection.lastModificationDate");
}
void MWSection::cleanCacheAndTmpFolders() {
    notYet("MWSection.cleanCacheAndTmpFolders");
}
void MWSection::cacheSecurityContext(const SecurityContextPtr& context, const std::string& path) {
    notYet("MWSection.cacheSecurityContext");
}
MWSection::SecurityContextPtr MWSection::GetCachedSecurityContextForPath(const std::string& path) {
    notYet("MWSection.GetCachedSecurityContextForPath");
}
void MWSection::removeCachedSecurityContextForPath(const std::string& path) {
    notYet("MWSection.removeCachedSecurityContextForPath");
}
void MWSection::setFileIdentityGuid(const KRUUID& value) {
    MWTocItem::setFileIdentityGuid(value);
}
void MWSection::checkAndFixGuid() {
    MWTocItem::checkAndFixGuid();
}
void MWSection::ensureHyperlinkGuidUnique() {
    notYet("MWSection.ensureHyperlinkGuidUnique");
}
void MWSection::_copyDataFromSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta) {
    notYet("MWSection._copyDataFromSectionMetaRoot");
}
void MWSection::_copyDataToSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta) const {
    notYet("MWSection._copyDataToSectionMetaRoot");
}
bool MWSection::_equalToSectionMetaRoot(Korvanth::MSONE::JcidSectionMetaData& meta) const {
    notYet("MWSection._equalToSectionMetaRoot");
}
void MWSection::write() {
    notYet("MWSection.write");
}
void MWSection::writeWithoutLock() {
    notYet("MWSection.writeWithoutLock");
}
void MWSection::writeWithoutLockUsingFacade(const FacadePtr& facade) {
    notYet("MWSection.writeWithoutLockUsingFacade");
}
bool MWSection::_writeWithoutLockWithExtra(const Done& extra, FacadePtr facade, bool updatePages) {
    notYet("MWSection._writeWithoutLockWithExtra");
}
void MWSection::_writeStateAsync(const BoolCompletion& completion) {
    notYet("MWSection._writeStateAsync");
}
void MWSection::saveWithCompletion(const BoolCompletion& completion) {
    notYet("MWSection.saveWithCompletion");
}
std::shared_ptr<MWSection> MWSection::createTempCopy() {
    notYet("MWSection.createTempCopy");
}
void MWSection::restoreFromCopy(const std::shared_ptr<MWSection>& copy) {
    notYet("MWSection.restoreFromCopy");
}
void MWSection::repairWithCompletion(const BoolCompletion& completion) {
    notYet("MWSection.repairWithCompletion");
}
void MWSection::compressWithCompletion(const Done& completion) {
    notYet("MWSection.compressWithCompletion");
}
Korvanth::UUID MWSection::embedFileAtPath(const std::string& path) {
    notYet("MWSection.embedFileAtPath");
}
Korvanth::UUID MWSection::embedFileAtPath(const std::string& path, const Korvanth::UUID& guid) {
    notYet("MWSection.embedFileAtPath");
}
KRUUID MWSection::writeFile(const std::string& path) {
    notYet("MWSection.writeFile");
}
void MWSection::extractFileWithGuid(const Korvanth::UUID& guid, const std::string& toPath) {
    notYet("MWSection.extractFileWithGuid");
}
std::vector<uint8_t> MWSection::extractFileWithGuid(const Korvanth::UUID& guid) {
    notYet("MWSection.extractFileWithGuid");
}
bool MWSection::hasEmbeddedFileWithGuid(const Korvanth::UUID& guid) {
    notYet("MWSection.hasEmbeddedFileWithGuid");
}
void MWSection::createPageAt(uint32_t index, bool resetIndent, const UserInfo& userInfo,
                             const PageCompletion& completion) {
    notYet("MWSection.createPageAt");
}
void MWSection::createPageAt(uint32_t index, const UserInfo& userInfo, const PageCompletion& completion) {
    notYet("MWSection.createPageAt");
}
void MWSection::createPageWithUserInfo(const UserInfo& userInfo) {
    notYet("MWSection.createPageWithUserInfo");
}
void MWSection::createPageWithName(const std::string& name, const PageCompletion& completion) {
    notYet("MWSection.createPageWithName");
}
void MWSection::createPageWithCompletion(const PageCompletion& completion) {
    notYet("MWSection.createPageWithCompletion");
}
void MWSection::createPageWithName(const std::string& name, uint32_t index, uint64_t level,
                                   const PageCompletion& completion) {
    notYet("MWSection.createPageWithName");
}
void MWSection::createFirstPageSilentWithUserInfo(const UserInfo& userInfo, bool* success) {
    notYet("MWSection.createFirstPageSilentWithUserInfo");
}
MWSection::PagePtr MWSection::_createPageWithName(const std::string& name, uint32_t index, uint64_t level,
                                                  bool skipWrite, bool skipEvents, const UserInfo& userInfo,
                                                  const PageCompletion& completion, bool* success) {
    notYet("MWSection._createPageWithName");
}
void MWSection::deletePageAsync(const PagePtr& page) {
    notYet("MWSection.deletePageAsync");
}
void MWSection::_deletePage(const PagePtr& page) {
    notYet("MWSection._deletePage");
}
void MWSection::_deletePagesWithChildrenForCollapsedPages(const PageList& pages,
                                                          const BoolCompletion& completion) {
    notYet("MWSection._deletePagesWithChildrenForCollapsedPages");
}
void MWSection::deletePages(const PageList& pages, const BoolCompletion& completion) {
    notYet("MWSection.deletePages");
}
void MWSection::_deletePages(const PageList& pages) {
    notYet("MWSection._deletePages");
}
void MWSection::_deletePages(const PageList& pages, const BoolCompletion& completion, bool isAsync) {
    notYet("MWSection._deletePages");
}
void MWSection::_checkFirstPageLevelIn(const PageList& pages) {
    notYet("MWSection._checkFirstPageLevelIn");
}
void MWSection::setLevelWithoutWrite(uint64_t level, const PagePtr& page) {
    notYet("MWSection.setLevelWithoutWrite");
}
void MWSection::setLevel(uint64_t level, const PagePtr& page, const Done& done) {
    notYet("MWSection.setLevel");
}
void MWSection::increasePageLevel(const PagePtr& page, const Done& done) {
    notYet("MWSection.increasePageLevel");
}
void MWSection::decreasePageLevel(const PagePtr& page, const Done& done) {
    notYet("MWSection.decreasePageLevel");
}
void MWSection::increasePagesLevel(const PageList& pages, const Done& done) {
    notYet("MWSection.increasePagesLevel");
}
void MWSection::decreasePagesLevel(const PageList& pages, const Done& done) {
    notYet("MWSection.decreasePagesLevel");
}
void MWSection::writeAfterLevelChange(const Done& done) {
    notYet("MWSection.writeAfterLevelChange");
}
MWSection::PagePtr MWSection::findPageByShortName(const std::string& name) const {
    notYet("MWSection.findPageByShortName");
}
MWSection::PagePtr MWSection::pageBefore(const MWPage& page) const {
    notYet("MWSection.pageBefore");
}
MWSection::PagePtr MWSection::pageAfter(const MWPage& page) const {
    notYet("MWSection.pageAfter");
}
MWSection::PagePtr MWSection::topLevelPageBefore(const MWPage& page) const {
    notYet("MWSection.topLevelPageBefore");
}
MWSection::PagePtr MWSection::topLevelPageAfter(const MWPage& page) const {
    notYet("MWSection.topLevelPageAfter");
}
std::shared_ptr<MWSection> MWSection::sectionBefore() {
    notYet("MWSection.sectionBefore");
}
std::shared_ptr<MWSection> MWSection::sectionAfter() {
    notYet("MWSection.sectionAfter");
}
bool MWSection::isDescendandOfSectionGroup(const std::shared_ptr<MWSectionGroup>& group) const {
    notYet("MWSection.isDescendandOfSectionGroup");
}
uint64_t MWSection::_getTargetIdentLevel(uint64_t index) const {
    notYet("MWSection._getTargetIdentLevel");
}
uint64_t MWSection::_getIndexAfterPositioningPage(const PagePtr& page) const {
    notYet("MWSection._getIndexAfterPositioningPage");
}
std::optional<size_t> MWSection::indexOfPage(const MWPage& page) const {
    notYet("MWSection.indexOfPage");
}
void MWSection::_debugPrintPageList(const PageList& pages, const std::string& label) const {
    notYet("MWSection._debugPrintPageList");
}
KRUUID MWSection::objectGuid() const {
    const std::string link = hyperlinkEntityGuidStr();
    if (!link.empty()) {
        const KRUUID parsed = KRUUID::newWithString(link);
        if (!parsed.isZero()) return parsed;
    }
    const KRUUID file = fileIdentityGuid();
    if (!file.isZero()) return file;
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (fallbackObjectGuid_.isZero()) fallbackObjectGuid_ = KRUUID();
    return fallbackObjectGuid_;
}
void MWSection::setObjectGuid(const KRUUID& guid) {
    setHyperlinkEntityGuidStr(guid.osgstring());
}
std::string MWSection::auxId() const {
    const KRUUID file = fileIdentityGuid();
    return file.isZero() ? std::string() : file.osgstring();
}
void MWSection::setAuxId(const std::string& text) {
    setFileIdentityGuid(KRUUID::newWithString(text));
}
std::string MWSection::externalPath() {
    notYet("MWSection.externalPath");
}
std::string MWSection::shortDisplayPathWithSeparator(const std::string& separator) const {
    std::string parentPath;
    if (auto p = parent()) parentPath = p->shortDisplayPathWithSeparator(separator);
    return parentPath.empty() ? name() : parentPath + separator + name();
}
std::optional<KRError> MWSection::validateRenameToName(const std::string& name) {
    notYet("MWSection.validateRenameToName");
}
void MWSection::save() {
    notYet("MWSection.save");
}
void MWSection::saveWithCompletionHandler(const Done& handler) {
    notYet("MWSection.saveWithCompletionHandler");
}
MWSection::PagePtr MWSection::initPageWithAuxId(const std::string& auxId) {
    notYet("MWSection.initPageWithAuxId");
}
void MWSection::addPageUnsafe(const PagePtr& page) {
    notYet("MWSection.addPageUnsafe");
}
bool MWSection::shouldSkipPageReload() {
    notYet("MWSection.shouldSkipPageReload");
}
void MWSection::setShouldSkipPageReload(bool value) {
    notYet("MWSection.setShouldSkipPageReload");
}
void MWSection::createPageWithName(const std::string& name, int64_t index, const PageCompletion& handler) {
    notYet("MWSection.createPageWithName");
}
void MWSection::createPageWithName(const std::string& name, int64_t index, int64_t level,
                                   const PageCompletion& handler) {
    notYet("MWSection.createPageWithName");
}
void MWSection::createPageWithName(const std::string& name, int64_t index, bool resetIndent,
                                   const PageCompletion& handler) {
    notYet("MWSection.createPageWithName");
}
void MWSection::deletePage(const std::shared_ptr<MWModelObjectBase>& page) {
    notYet("MWSection.deletePage");
}
void MWSection::deletePagesCompletionHandler(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects,
                                             const BoolCompletion& handler) {
    notYet("MWSection.deletePagesCompletionHandler");
}
