#include "common/addin/format/MWFormat.h"

#include <algorithm>
#include <filesystem>

#include "common/addin/format/MWPellaryFileManager.h"
#include "common/addin/format/MWStorageIds.h"
#include "common/pellvoir/Facade.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/KRSandbox.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string dropLast(const std::string& text, size_t count) {
    return count > text.size() ? std::string() : text.substr(0, text.size() - count);
}

// The path less its last component ("" for a bare name).
std::string parentOf(const std::string& path) {
    auto end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const auto slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> entriesOf(const std::string& folder) {
    auto entries = KRFileManager::Shared()->contentsOfDirectoryAtPath(folder);
    return entries ? *entries : std::vector<std::string>{};
}

bool isOneNoteNotebook(const std::string& folder) {
    return MWOneNote::isNotebookAtPath(folder, {MWOneNote::Format()});
}

}  // namespace

// ---- traits ----

std::string MWOneNoteTraits::fileNameForSection(const std::string& name) const {
    return name + "." + fileExtensionForSection();
}

std::string MWOneNoteTraits::fileNameForTOC(const std::string& name) const {
    return name + "." + fileExtensionForTOC();
}

std::string MWOneNoteTraits::sectionFromFileName(const std::string& fileName) const {
    return dropLast(fileName, fileExtensionForSection().size() + 1);
}

std::string MWOneNoteTraits::tocFromFileName(const std::string& fileName) const {
    return dropLast(fileName, fileExtensionForTOC().size() + 1);
}

bool MWOneNoteTraits::isPathToSection(const std::string& path) const {
    return endsWith(path, "." + fileExtensionForSection());
}

bool MWOneNoteTraits::isPathToTOC(const std::string& path) const {
    const auto suffix = "." + fileExtensionForTOC();
    return endsWith(path, suffix) || endsWith(path, suffix + ".icloud");
}

bool MWOneNoteTraits::isPathToFile(const std::string& path) const {
    return isPathToSection(path) || isPathToTOC(path);
}

bool MWOneNoteTraits::isPathToGroup(const std::string& path) const {
    return !endsWith(path, "OneNote_RecycleBin");
}

bool MWOneNoteTraits::isPathToNotebook(const std::string& folder) const {
    const auto entries = entriesOf(folder);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return isPathToFile(e); });
}

void MWOneNoteTraits::setOnBeforWriteRevision(RevisionCallback callback) {
    std::lock_guard<std::mutex> guard(lock_);
    before_ = std::move(callback);
}

void MWOneNoteTraits::setOnAfterWriteRevision(RevisionCallback callback) {
    std::lock_guard<std::mutex> guard(lock_);
    after_ = std::move(callback);
}

MWOneNoteTraits::RevisionCallback MWOneNoteTraits::onBeforWriteRevision() const {
    std::lock_guard<std::mutex> guard(lock_);
    return before_;
}

MWOneNoteTraits::RevisionCallback MWOneNoteTraits::onAfterWriteRevision() const {
    std::lock_guard<std::mutex> guard(lock_);
    return after_;
}

std::optional<MWRevisionHooks> MWOneNoteTraits::revisionHooksFor(
    const std::string& path, const std::shared_ptr<KRFileManager>& fileManager) const {
    const auto watching = std::dynamic_pointer_cast<KRDirMonitoringFileManager>(fileManager);
    if (!watching) return std::nullopt;
    auto folder = UtilsNS::normalizeForFileSystem(watching->monitoredPath());
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const auto file = UtilsNS::normalizeForFileSystem(path);
    // Inside means below the folder: "/nb" does not hold "/nb2/S.one".
    const bool inside = file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
                        (folder == "/" || file[folder.size()] == '/');
    if (!inside) return std::nullopt;
    auto self = shared_from_this();
    MWRevisionHooks hooks;
    hooks.before = [self, path, fileManager] {
        if (auto callback = self->onBeforWriteRevision()) callback(path, fileManager);
    };
    hooks.after = [self, path, fileManager] {
        if (auto callback = self->onAfterWriteRevision()) callback(path, fileManager);
    };
    return hooks;
}

std::shared_ptr<Korvanth::MSONE::Facade> MWOneNoteTraits::facadeWithPath_FileManager_AndSecurityContext(
    const std::string& path, const std::shared_ptr<KRFileManager>& fileManager,
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const {
    auto facade = makeFacade(path, fileManager, std::move(context));
    if (auto hooks = revisionHooksFor(path, fileManager)) {
        facade->setOnBeforWriteRevision(hooks->before);
        facade->setOnAfterWriteRevision(hooks->after);
    }
    return facade;
}

std::shared_ptr<Korvanth::MSONE::Facade> MWOneNoteTraits::makeFacade(
    const std::string& path, const std::shared_ptr<KRFileManager>&,
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const {
    return std::make_shared<Korvanth::MSONE::Facade>(
        Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path)), std::move(context));
}

std::shared_ptr<MWOneNoteFileManager> MWOneNoteTraits::fileManagerAtMonitoredPath(
    const std::string& folder) const {
    return MWOneNoteFileManager::newWithMonitoredPath(std::optional<std::string>(folder));
}

std::shared_ptr<MWOneNoteFileManager> MWPellaryTraits::fileManagerAtMonitoredPath(
    const std::string& folder) const {
    return MWPellaryFileManager::newWithMonitoredPath(std::optional<std::string>(folder));
}

std::shared_ptr<Korvanth::MSONE::Facade> MWPellaryTraits::makeFacade(
    const std::string& path, const std::shared_ptr<KRFileManager>& fileManager,
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const {
    return std::make_shared<Korvanth::Pellvoir::Facade>(
        fileManager ? fileManager->copyXX() : nullptr,
        Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path)), std::move(context));
}

bool MWPellaryTraits::isPathToGroup(const std::string& path) const {
    return MWOneNoteTraits::isPathToGroup(path) && !isPathToAttachDir(path) && !isPathToAttach(path);
}

bool MWPellaryTraits::isPathToAttachDir(const std::string& path) const {
    return endsWith(path, filesSuffixEx());
}

bool MWPellaryTraits::isPathToAttach(const std::string& path) const {
    return isPathToAttachDir(parentOf(path));
}

std::string MWPellaryTraits::pathToAttachDirForSection(const std::string& sectionPath) const {
    return sectionPath + filesSuffix();
}

std::string MWPellaryTraits::pathToSectionForAttachDir(const std::string& dirPath) const {
    // Only a real attachments folder has a section beside it; cutting blindly
    // would name an unrelated file.
    return endsWith(dirPath, filesSuffix()) ? dropLast(dirPath, filesSuffix().size()) : std::string();
}

// ---- formats ----

MWOneNote::MWOneNote() : MWOneNote(std::make_shared<MWOneNoteTraits>()) {}

MWOneNote::MWOneNote(std::shared_ptr<MWOneNoteTraits> traits) : traits_(std::move(traits)) {}

MWFormatPtr MWOneNote::Format() {
    static const MWFormatPtr shared = std::make_shared<MWOneNote>();
    return shared;
}

KRTreeStrategyPtr MWOneNote::strategy() const {
    std::call_once(strategyOnce_, [this] { strategy_ = std::make_shared<MWOneNoteStrategy>(); });
    return strategy_;
}

MWImage MWOneNote::logo() const {
    return MWResources::imageNamed(traits()->resourceProject(), "pic_logo");
}

MWImage MWOneNote::icon() const {
    return MWResources::imageNamed(traits()->resourceProject(), "ico_bar");
}

std::set<std::string> MWOneNote::supportedStorages() const {
    return {MWStorageId::AppleCloud, MWStorageId::WebDAV,    MWStorageId::SkyDrive,
            MWStorageId::SharePoint, MWStorageId::Office365, MWStorageId::OnlineSP};
}

MWPellary::MWPellary() : MWOneNote(std::make_shared<MWPellaryTraits>()) {}

MWFormatPtr MWPellary::Format() {
    static const MWFormatPtr shared = std::make_shared<MWPellary>();
    return shared;
}

KRTreeStrategyPtr MWPellary::strategy() const {
    std::call_once(strategyOnce_, [this] { strategy_ = std::make_shared<MWPellaryStrategy>(); });
    return strategy_;
}

std::set<std::string> MWPellary::supportedStorages() const {
    return {MWStorageId::AppleCloud, MWStorageId::WebDAV};
}

MWFormatPtr MWPellary::formatForDirAtPath(const std::string& folder) {
    return Format()->traits()->isPathToNotebook(folder) ? Format() : MWOneNote::Format();
}

MWFormatPtr MWPellary::formatForFileAtPath(const std::string& path) {
    return Format()->traits()->isPathToFile(path) ? Format() : MWOneNote::Format();
}

bool MWOneNote::isFileAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats) {
    return std::any_of(formats.begin(), formats.end(),
                       [&](const auto& f) { return f->traits()->isPathToFile(path); });
}

bool MWOneNote::isSectionAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats) {
    return std::any_of(formats.begin(), formats.end(),
                       [&](const auto& f) { return f->traits()->isPathToSection(path); });
}

bool MWOneNote::isTOCAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats) {
    return std::any_of(formats.begin(), formats.end(),
                       [&](const auto& f) { return f->traits()->isPathToTOC(path); });
}

bool MWOneNote::isNotebookAtPath(const std::string& folder, const std::vector<MWFormatPtr>& formats) {
    auto files = KRFileManager::Shared();
    if (files->shouldAccessSecurityScopedResourceForPath(folder))
        KRSandbox::Shared().requestPermissionsToURL(folder);
    for (const auto& entry : entriesOf(folder))
        for (const auto& format : formats)
            if (format->traits()->isPathToTOC(entry)) return true;
    return false;
}

bool MWOneNote::checkParentIsNotNotebook(const std::string& path) {
    return !isOneNoteNotebook(parentOf(path));
}

bool MWOneNote::checkNoAncestorIsNotebook(const std::string& path) {
    for (auto folder = path; folder.size() >= 2; folder = parentOf(folder))
        if (isOneNoteNotebook(folder)) return false;
    return true;
}

bool MWOneNote::checkNoSubFolderIsNotebook(const std::string& path) {
    std::error_code error;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const auto name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code typeError;
        // A link to a folder is not followed: it is not a folder below this one.
        if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
        if (isOneNoteNotebook(it->path().string())) return false;
    }
    return true;
}

// ---- strategies ----

bool MWOneNoteStrategy::shouldProcessDir(bool isDir, const std::string& path, bool whenSync) const {
    (void)whenSync;
    const auto traits = format()->traits();
    return isDir ? traits->isPathToGroup(path) : traits->isPathToFile(path);
}

bool MWOneNoteStrategy::shouldProcessIter(const KRTreeIter& iter) const {
    const auto* named = dynamic_cast<const KRTreePathIterator*>(iter.get());
    if (!named) return false;
    const auto node = iter->node();
    return shouldProcessDir(node && node->isDir() != 0, named->path(), false);
}

bool MWOneNoteStrategy::shouldGoDownWithIter(const KRTreeIter& iter) const {
    return KRTreeStrategy::shouldGoDownWithIter(iter) && shouldProcessIter(iter);
}

bool MWOneNoteStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    return KRTreeStrategy::shouldProcessIter(iter, stage) && shouldProcessIter(iter);
}

bool MWPellaryStrategy::shouldProcessDir(bool isDir, const std::string& path, bool whenSync) const {
    if (MWOneNoteStrategy::shouldProcessDir(isDir, path, whenSync)) return true;
    if (!whenSync) return false;
    const auto traits = std::static_pointer_cast<MWPellaryTraits>(format()->traits());
    return traits->isPathToAttach(path) != isDir;
}

// ---- manager ----

MWFormatManager::MWFormatManager(MWFormatList formats) : formats_(std::move(formats)) {
    if (!formats_) formats_ = std::make_shared<std::vector<MWFormatPtr>>();
    for (const auto& format : {MWPellary::Format(), MWOneNote::Format()})
        if (std::find(formats_->begin(), formats_->end(), format) == formats_->end())
            formats_->push_back(format);
}

std::shared_ptr<MWFormatManager> MWFormatManager::newWithFormats(MWFormatList formats) {
    return std::make_shared<MWFormatManager>(std::move(formats));
}

MWFormatPtr MWFormatManager::formatForFileAtPath(const std::string& path) const {
    for (const auto& format : *formats_)
        if (format->traits()->isPathToSection(path) || format->traits()->isPathToTOC(path)) return format;
    return MWOneNote::Format();
}

MWFormatPtr MWFormatManager::formatForNotebookAtPath(const std::string& folder) const {
    for (const auto& format : *formats_)
        if (format->traits()->isPathToNotebook(folder)) return format;
    return MWOneNote::Format();
}

bool MWFormatManager::isFileAtPath(const std::string& path) const {
    return MWOneNote::isFileAtPath(path, *formats_);
}

bool MWFormatManager::isSectionAtPath(const std::string& path) const {
    return MWOneNote::isSectionAtPath(path, *formats_);
}

bool MWFormatManager::isTOCAtPath(const std::string& path) const {
    return MWOneNote::isTOCAtPath(path, *formats_);
}

bool MWFormatManager::isNotebookAtPath(const std::string& folder) const {
    return MWOneNote::isNotebookAtPath(folder, *formats_);
}

// ---- links ----

std::string MWOneNoteLink::stripOneNoteURL(const std::string& url) {
    for (const char* prefix : {"onenote:///", "onenote://", "onenote:/", "onenote:"}) {
        const std::string p(prefix);
        if (url.compare(0, p.size(), p) == 0) return url.substr(p.size());
    }
    return url;
}

bool MWOneNoteLink::canOpenURL(const std::string& url) {
    return stripOneNoteURL(url) != url;
}
