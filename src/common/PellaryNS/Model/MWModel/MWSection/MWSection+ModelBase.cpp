// The section as the application's features see it: identity with its
// fallbacks, display paths, and the page operations in the shapes the
// section protocol uses.

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageModel.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroupModel/MWSectionGroupModel.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace {

constexpr char kSkipPageReload[] = "SkipPageReload";

MWSection::PageList pagesAmong(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects) {
    MWSection::PageList result;
    for (const auto& object : objects)
        if (auto page = std::dynamic_pointer_cast<MWPage>(object)) result.push_back(page);
    return result;
}

MWSection::PageList pagesAmong(const SectionModelBase::ObjectList& objects) {
    MWSection::PageList result;
    for (const auto& object : objects)
        if (auto page = MWPageModel::pageIn(object)) result.push_back(page);
    return result;
}

SectionModelBase::PageList modelsOf(const MWSection::PageList& pages) {
    SectionModelBase::PageList result;
    result.reserve(pages.size());
    for (const auto& page : pages) result.push_back(MWPageModel::of(page));
    return result;
}

MWSection::PageCompletion pageHandler(SectionModelBase::PageHandler handler) {
    if (!handler) return nullptr;
    return [handler](const MWSection::PagePtr& page) { handler(MWPageModel::of(page)); };
}

MWSection::MoveCompletion pagesHandler(SectionModelBase::PagesHandler handler) {
    if (!handler) return nullptr;
    return [handler](bool done, const MWSection::PageList& pages) { handler(done, modelsOf(pages)); };
}

}  // namespace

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
    MWTocItem::setFileIdentityGuid(KRUUID::newWithString(text));
}

std::string MWSection::externalPath() {
    auto notebook = this->notebook();
    if (!notebook) return path();
    return (std::filesystem::path(notebook->externalPath()) / pathInNotebook()).string();
}

std::string MWSection::shortDisplayPathWithSeparator(const std::string& separator) const {
    std::string parentPath;
    if (auto p = parent()) parentPath = p->shortDisplayPathWithSeparator(separator);
    return parentPath.empty() ? name() : parentPath + separator + name();
}

std::optional<KRError> MWSection::validateRenameToName(const std::string& name) {
    auto group = sectionGroup();
    if (!group) return std::nullopt;
    return MWModelObjectBase::validateChildName(name, "Section");
}

void MWSection::save() {
    saveWithCompletionHandler(nullptr);
}

void MWSection::saveWithCompletionHandler(const Done& handler) {
    // A name changed in the model reaches the file's name once the content
    // is saved; the handler runs after that rename, whether or not it could
    // be made.
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    saveWithCompletion([self, handler](bool) {
        auto group = self->sectionGroup();
        if (!group) {
            if (handler) handler();
            return;
        }
        group->updateSection(self, [handler](bool) {
            if (handler) handler();
        });
    });
}

MWSection::PagePtr MWSection::initPageWithAuxId(const std::string& auxId) {
    return MWPage::initWithParent(shared_from_this(), KRUUIDex::newWithString(auxId));
}

void MWSection::addPageUnsafe(const PagePtr& page) {
    _addPage(page);
}

bool MWSection::shouldSkipPageReload() {
    return userInfo().count(kSkipPageReload) != 0;
}

void MWSection::setShouldSkipPageReload(bool value) {
    if (value)
        userInfo()[kSkipPageReload] = "true";
    else
        userInfo().erase(kSkipPageReload);
}

void MWSection::createPageWithNameAtIndex(const std::string& name, int64_t index,
                                          const PageCompletion& handler) {
    createPageWithName(name, static_cast<uint32_t>(index), uint64_t{1}, handler);
}

void MWSection::createPageWithNameAtIndexLevel(const std::string& name, int64_t index, int64_t level,
                                               const PageCompletion& handler) {
    createPageWithName(name, static_cast<uint32_t>(index), static_cast<uint64_t>(level), handler);
}

void MWSection::createPageWithNameAtIndexResetIndent(const std::string& /*name*/, int64_t index,
                                                     bool resetIndent, const PageCompletion& handler) {
    createPageAt(static_cast<uint32_t>(index), resetIndent, {}, handler);
}

void MWSection::deletePage(const std::shared_ptr<MWModelObjectBase>& page) {
    if (auto typed = std::dynamic_pointer_cast<MWPage>(page)) deletePageAsync(typed);
}

void MWSection::deletePagesCompletionHandler(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects,
                                             const BoolCompletion& handler) {
    deletePages(pagesAmong(objects), handler);
}

bool MWSection::changePassword(const std::string& oldPassword, const std::string& newPassword,
                               bool /*reencrypt*/) {
    if (!verifyPassword(oldPassword)) {
        MWModelLog(2, "MWSection.changePassword: old password verification failed");
        return false;
    }
    return setPassword(newPassword);
}

// ---------------------------------------------------------------- the protocol object

MWSectionModel::MWSectionModel(std::shared_ptr<MWSection> section) : MWModelAdapter(std::move(section)) {}

std::shared_ptr<SectionModelBase> MWSectionModel::of(const std::shared_ptr<MWSection>& section) {
    return section ? std::make_shared<MWSectionModel>(section) : nullptr;
}

std::shared_ptr<MWSection> MWSectionModel::sectionIn(const std::shared_ptr<ModelObjectBase>& object) {
    return object ? std::dynamic_pointer_cast<MWSection>(object->oneNoteObject()) : nullptr;
}

void MWSectionModel::setObjectGuid(const KRUUID& value) {
    object_->setObjectGuid(value);
}

std::string MWSectionModel::auxId() const {
    return object_->auxId();
}

void MWSectionModel::setAuxId(const std::string& value) {
    object_->setAuxId(value);
}

std::optional<uint32_t> MWSectionModel::color() const {
    const uint32_t stored = object_->KRColor();
    return stored ? std::optional<uint32_t>(stored) : std::nullopt;
}

std::optional<std::string> MWSectionModel::colorHex() const {
    return object_->colorHex();
}

void MWSectionModel::setColorHex(const std::optional<std::string>& value) {
    object_->setColorHex(value);
}

ModelObjectBase::Date MWSectionModel::dateLastModified() const {
    return object_->lastModified();
}

void MWSectionModel::setDateLastModified(Date value) {
    object_->setLastModified(value);
}

std::string MWSectionModel::path() const {
    return object_->path();
}

std::string MWSectionModel::externalPath() {
    return object_->externalPath();
}

std::string MWSectionModel::shortDisplayPathWithSeparator(const std::string& separator) const {
    return object_->shortDisplayPathWithSeparator(separator);
}

bool MWSectionModel::isLocked() {
    return object_->isLocked();
}

bool MWSectionModel::isEncrypted() {
    return object_->isEncrypted();
}

bool MWSectionModel::isTempCopy() {
    return object_->isTempCopy();
}

bool MWSectionModel::encryptionInProgress() {
    return object_->encryptionInProgress();
}

int64_t MWSectionModel::orderInParent() const {
    return object_->orderInParent();
}

void MWSectionModel::setOrderInParent(int64_t value) {
    object_->setOrderInParent(value);
}

bool MWSectionModel::canRename() {
    return object_->canRename();
}

void MWSectionModel::renameTo(const std::string& name) {
    object_->renameTo(name);
}

std::optional<KRError> MWSectionModel::validateRenameToName(const std::string& name) {
    return object_->validateRenameToName(name);
}

std::shared_ptr<SectionGroupModelBase> MWSectionModel::parentNotebook() {
    return MWSectionGroupModel::of(object_->parentNotebook());
}

std::shared_ptr<SectionGroupModelBase> MWSectionModel::parentSectionGroup() {
    return MWSectionGroupModel::of(object_->parentSectionGroup());
}

bool MWSectionModel::isDataAvailable() {
    return object_->isDataAvailable();
}

void MWSectionModel::setIsDataAvailable(bool value) {
    object_->setIsDataAvailable(value);
}

void MWSectionModel::load() {
    object_->load();
}

void MWSectionModel::save() {
    object_->save();
}

void MWSectionModel::saveWithCompletionHandler(Done handler) {
    object_->saveWithCompletionHandler(handler);
}

bool MWSectionModel::shouldSkipPageReload() {
    return object_->shouldSkipPageReload();
}

void MWSectionModel::setShouldSkipPageReload(bool value) {
    object_->setShouldSkipPageReload(value);
}

SectionModelBase::PageList MWSectionModel::pages() {
    return modelsOf(object_->pages());
}

SectionModelBase::PagePtr MWSectionModel::findPageByShortName(const std::string& name) {
    return MWPageModel::of(object_->findPageByShortName(name));
}

SectionModelBase::PagePtr MWSectionModel::initPageWithAuxId(const std::string& auxId) {
    return MWPageModel::of(object_->initPageWithAuxId(auxId));
}

void MWSectionModel::createPageWithName(const std::string& name, PageHandler handler) {
    object_->createPageWithName(name, pageHandler(std::move(handler)));
}

void MWSectionModel::createPageWithName(const std::string& name, int64_t index, PageHandler handler) {
    object_->createPageWithNameAtIndex(name, index, pageHandler(std::move(handler)));
}

void MWSectionModel::createPageWithName(const std::string& name, int64_t index, int64_t level,
                                        PageHandler handler) {
    object_->createPageWithNameAtIndexLevel(name, index, level, pageHandler(std::move(handler)));
}

void MWSectionModel::createPageWithNameResetIndent(const std::string& name, int64_t index, bool resetIndent,
                                                   PageHandler handler) {
    object_->createPageWithNameAtIndexResetIndent(name, index, resetIndent, pageHandler(std::move(handler)));
}

void MWSectionModel::deletePage(const std::shared_ptr<ModelObjectBase>& page) {
    if (auto typed = MWPageModel::pageIn(page)) object_->deletePage(typed);
}

void MWSectionModel::deletePages(const ObjectList& pages, DoneHandler handler) {
    object_->deletePages(pagesAmong(pages), handler);
}

void MWSectionModel::increasePagesLevel(const ObjectList& pages) {
    object_->increasePagesLevel(pagesAmong(pages), [] {});
}

void MWSectionModel::decreasePagesLevel(const ObjectList& pages) {
    object_->decreasePagesLevel(pagesAmong(pages), [] {});
}

void MWSectionModel::movePages(const ObjectList& pages, bool showProgress, PagesHandler handler) {
    object_->movePages(pagesAmong(pages), showProgress, pagesHandler(std::move(handler)));
}

void MWSectionModel::movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                               bool showProgress, PagesHandler handler) {
    object_->movePages(pagesAmong(pages), MWPageModel::pageIn(after), showProgress,
                       pagesHandler(std::move(handler)));
}

void MWSectionModel::movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                               int64_t level, bool showProgress, PagesHandler handler) {
    object_->movePages(pagesAmong(pages), MWPageModel::pageIn(after), static_cast<uint64_t>(level),
                       showProgress, pagesHandler(std::move(handler)));
}

void MWSectionModel::copyPages(const ObjectList& pages, bool showProgress, PagesHandler handler) {
    object_->copyPages(pagesAmong(pages), showProgress, pagesHandler(std::move(handler)));
}

void MWSectionModel::copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                               bool showProgress, PagesHandler handler) {
    object_->copyPages(pagesAmong(pages), MWPageModel::pageIn(after), showProgress,
                       pagesHandler(std::move(handler)));
}

void MWSectionModel::copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after,
                               int64_t level, bool showProgress, PagesHandler handler) {
    object_->copyPages(pagesAmong(pages), MWPageModel::pageIn(after), static_cast<uint64_t>(level),
                       showProgress, pagesHandler(std::move(handler)));
}

bool MWSectionModel::verifyPassword(const std::string& password) {
    return object_->verifyPassword(password);
}

bool MWSectionModel::unlock(const std::string& password) {
    return object_->unlock(password);
}

void MWSectionModel::lock() {
    object_->lock();
}

bool MWSectionModel::setPassword(const std::string& password) {
    return object_->setPassword(password);
}

bool MWSectionModel::removePassword() {
    return object_->removePassword();
}

bool MWSectionModel::changePassword(const std::string& oldPassword, const std::string& newPassword,
                                    bool reencrypt) {
    return object_->changePassword(oldPassword, newPassword, reencrypt);
}

void MWSectionModel::stopEncrypting() {
    object_->stopEncrypting();
}

void MWSectionModel::refreshLockTimeCounter() {
    object_->refreshLockTimeCounter();
}

void MWSectionModel::freezeLockTimeCounter() {
    object_->freezeLockTimeCounter();
}

bool MWSectionModel::lockIfNeeded() {
    return object_->lockIfNeeded();
}
