#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <pugixml.hpp>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string joined(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

std::shared_ptr<MWOneNoteTraits> traitsOf(const std::shared_ptr<MWModelFileManager>& manager) {
    if (manager && manager->format()) return manager->format()->traits();
    return MWOneNote::Format()->traits();
}

// The names in a folder, in a stable order; none when it cannot be listed.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::mutex& versionSourceLock() {
    static std::mutex lock;
    return lock;
}

MWOneNoteFileMonitor::ConflictVersionSource& versionSource() {
    static MWOneNoteFileMonitor::ConflictVersionSource source;
    return source;
}

}  // namespace

std::shared_ptr<MWSectionGroup> MWOneNoteFileMonitor::findSectionGroupWithLocalPath(
    const std::string& path) const {
    auto store = store_.lock();
    if (!store) return nullptr;
    for (const auto& notebook : store->notebooks()) {
        if (notebook->path() == path) return notebook;
        if (UtilsNS::pathIsInFolder(path, notebook->path())) return notebook->findSectionGroupByPath(path);
    }
    return nullptr;
}

std::shared_ptr<MWSection> MWOneNoteFileMonitor::findSectionWithLocalPath(const std::string& path) const {
    auto store = store_.lock();
    if (!store) return nullptr;
    for (const auto& notebook : store->notebooks())
        if (auto section = notebook->findSectionByPath(path)) return section;
    return nullptr;
}

void MWOneNoteFileMonitor::beforeAddTocFrom(const std::optional<std::string>& from, const std::string& to) {
    if (!from) return;
    const std::string headers = *from + "__headers";
    auto traits = MWOneNote::Format()->traits();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(headers, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (traits->isPathToSection(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    pugi::xml_document doc;
    auto plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    auto dict = plist.append_child("dict");
    for (const auto& name : names) {
        try {
            const KRUUID guid = MWReadFileHeader((fs::path(headers) / name).string()).guidFile;
            if (guid.isZero()) continue;
            dict.append_child("key").text() = name.c_str();
            dict.append_child("string").text() = guid.osgstring().c_str();
        } catch (const std::exception& e) {
            MWModelLog(2, "FileList.xml: no GUID for " + name + ": " + e.what());
        }
    }
    // Written whole beside its place and renamed over it; a failure leaves
    // the earlier list and is not the file operation's concern.
    const std::string target = (fs::path(folderOf(to)) / "FileList.xml").string();
    const std::string temp = target + ".new-" + UtilsNS::newGuidString();
    if (doc.save_file(temp.c_str(), "\t", pugi::format_default, pugi::encoding_utf8)) {
        fs::rename(temp, target, error);
        if (error) fs::remove(temp, error);
    } else {
        fs::remove(temp, error);
    }
}

void MWOneNoteFileMonitor::afterAddTocFrom(const std::optional<std::string>&, const std::string& to) {
    auto store = store_.lock();
    if (!store) return;
    const KRUUID guid = MWReadFileHeader(to).guidFile;
    const std::string folder = folderOf(to);
    for (const auto& item : store->allTocItems()) {
        if (!item->fileIdentityGuid().sameGuid(guid)) continue;
        // A copied folder brings the identity of its original along.
        if (item->path() != folder) store->regenFileGuidForOneFileAtPath(to);
        break;
    }
    if (auto group = findSectionGroupWithLocalPath(folder)) {
        group->discardTocDataCached();
        group->fillStubSections();
    }
}

void MWOneNoteFileMonitor::afterUpdateTocFrom(const std::optional<std::string>&, const std::string& to) {
    auto group = findSectionGroupWithLocalPath(folderOf(to));
    if (!group || !group->wasUpdatedSinceLastWrite()) return;
    group->discardTocDataCached();
    group->fillStubSections();
    group->_rebuildChildOrderUsingTocAndWrite();
}

void MWOneNoteFileMonitor::afterRemoveTocFrom(const std::string& path) {
    if (auto group = findSectionGroupWithLocalPath(folderOf(path))) group->fillStubSections();
}

void MWOneNoteFileMonitor::afterAddSectionFrom(const std::optional<std::string>&, const std::string& to) {
    auto group = findSectionGroupWithLocalPath(folderOf(to));
    if (!group) return;
    group->_updateGuidAncestorForOneFileAtPath(to);
    group->addSectionAtPath(to);
}

void MWOneNoteFileMonitor::afterAddSectionFrom(const std::optional<std::string>&, const std::string& to,
                                               const std::optional<std::string>& afterPath) {
    auto group = findSectionGroupWithLocalPath(folderOf(to));
    if (!group) return;
    group->_updateGuidAncestorForOneFileAtPath(to);
    group->addSectionAtPath(to, afterPath);
}

void MWOneNoteFileMonitor::afterRemoveSectionFrom(const std::string& path) {
    auto section = findSectionWithLocalPath(path);
    // The model's own removals are marked before the file goes.
    if (!section || section->isPendingDelete()) return;
    auto group = section->sectionGroup();
    if (!group) return;
    section->setIsPendingDelete(true);
    group->doExecAndLogError([&] { group->_deleteSectionWithoutDeletingFromFileSystem(section); });
}

// ---------------------------------------------------------------- section groups

void MWOneNoteFileMonitor::beforeCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                                      const Source& from) {
    auto traits = traitsOf(manager);
    auto parent = findSectionGroupWithLocalPath(folderOf(path));
    const std::string name = fs::path(path).filename().string();
    if (parent && !findSectionGroupWithLocalPath(path) && traits->isPathToGroup(path) &&
        !MWSectionGroup::isStageName(name)) {
        auto group = MWSectionGroup::newWithParentAndPath(parent, path);
        parent->_sectionGroups_add(group);
    }
    if (!from) return;
    for (const auto& child : namesIn(*from)) {
        const std::string source = joined(*from, child);
        if (traits->isPathToSection(source)) continue;  // nothing to do before a section arrives
        if (isDirectory(source) && traits->isPathToGroup(source))
            beforeCreateSectionGroupAt(manager, joined(path, child), source);
    }
}

void MWOneNoteFileMonitor::afterCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                                     const Source& from) {
    auto store = store_.lock();
    if (!store) return;
    auto traits = traitsOf(manager);
    if (auto parent = findSectionGroupWithLocalPath(folderOf(path)))
        if (auto* model = store->dataModel()) model->raiseSectionGroupChanged(parent);
    if (auto group = findSectionGroupWithLocalPath(path)) {
        // Asked of the new group itself, so that the parent keeps the file
        // it writes to.
        if (fileExists(group->findTocInDir(path))) {
            group->checkAndFixGuid();
            store->validateModel();
        }
    }
    if (!from) return;
    for (const auto& child : namesIn(path)) {
        const std::string source = joined(*from, child);
        const std::string target = joined(path, child);
        if (traits->isPathToSection(source))
            afterAddSectionFrom(source, target);
        else if (isDirectory(target) && traits->isPathToGroup(source))
            afterCreateSectionGroupAt(manager, target, source);
    }
}

void MWOneNoteFileMonitor::beforeRemoveSectionGroupAt(const Manager&, const std::string& path) {
    auto store = store_.lock();
    if (!store) return;
    if (auto cache = store->cacheManager()) cache->removeSectionGroup(path);
    if (store->dataModel() && store->dataModel()->findNotebookWithLocalPath(path)) return;
    auto group = findSectionGroupWithLocalPath(path);
    if (!group) return;
    if (auto parent = std::dynamic_pointer_cast<MWSectionGroup>(group->parent()))
        parent->_sectionGroups_remove(group);
}

void MWOneNoteFileMonitor::afterRemoveSectionGroupAt(const Manager&, const std::string& path) {
    auto store = store_.lock();
    if (!store || !store->dataModel()) return;
    if (auto notebook = store->dataModel()->findNotebookWithLocalPath(path)) {
        store->dataModel()->removeNotebook(notebook);
        return;
    }
    if (auto parent = findSectionGroupWithLocalPath(folderOf(path)))
        store->dataModel()->raiseSectionGroupChanged(parent);
}

// ---------------------------------------------------------------- replaced and renamed sections

void MWOneNoteFileMonitor::setConflictVersionSource(ConflictVersionSource source) {
    std::lock_guard<std::mutex> guard(versionSourceLock());
    versionSource() = std::move(source);
}

void MWOneNoteFileMonitor::_keepConflictVersions(const std::string& path,
                                                 const std::vector<ConflictVersion>& versions) {
    const fs::path file(path);
    const std::string stem = (file.parent_path() / file.stem()).string();
    const std::string extension = file.extension().string();
    int n = 1;
    for (const auto& version : versions) {
        std::string copy = stem + " " + std::to_string(n) + extension;
        while (fileExists(copy)) copy = stem + " " + std::to_string(++n) + extension;
        ++n;
        const std::string temp = joined(MWPathConst::toTemp(),
                                        fs::path(copy).filename().string() + "." + UtilsNS::newGuidString());
        try {
            std::error_code error;
            fs::create_directories(MWPathConst::toTemp(), error);
            version.copyTo(temp);
            fs::permissions(temp, static_cast<fs::perms>(0644));
            // Never over a file that appeared meanwhile.
            if (fileExists(copy)) throw KRException("A file is already there: " + copy);
            fs::rename(temp, copy, error);
            if (error) {
                // The temporary folder may lie on another file system.
                fs::copy_file(temp, copy);
                fs::remove(temp, error);
            }
            version.resolve();
        } catch (const KRException&) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw;
        } catch (const std::exception& e) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw KRException(e.what());
        }
    }
}

void MWOneNoteFileMonitor::beforeUpdateSectionFrom(const Manager& manager, const Source& from,
                                                   const std::string& to) {
    auto store = store_.lock();
    if (!store) return;
    if (auto hook = store->onBeforeSectionUpdate()) hook(to, manager);

    ConflictVersionSource source;
    {
        std::lock_guard<std::mutex> guard(versionSourceLock());
        source = versionSource();
    }
    // Cloud conflicts only exist in the cloud documents folder, where there
    // is one; a source installed on a platform without it decides itself.
    const auto cloud = MWPathConst::toiCloudDocuments();
    if (source && (!cloud || UtilsNS::pathIsInFolder(to, *cloud))) _keepConflictVersions(to, source(to));

    auto section = findSectionWithLocalPath(to);
    if (!section) {
        MWModelLog(2, "MWOneNoteFileMonitor: beforeUpdateSection for unregistered section file [" + to +
                          "] (from [" + from.value_or("(null)") + "]) \u2014 skipping");
        return;
    }
    bool changed = !from || *from != to;
    if (!changed) {
        try {
            changed = section->wasUpdatedSinceLastWrite();
        } catch (const std::exception&) {
            // Not known: the file's revision against the one last read.
            try {
                changed = MWReadFileHeader(to).nFileVersionGeneration != section->fileRevision();
            } catch (const std::exception&) {
                changed = true;
            }
        }
    }
    if (!changed) return;
    section->setHasFile(false);
    section->setIsPendingReload(true);
    store->performAndWait([&] {
        if (auto cache = store->cacheManager()) cache->removeSection(to);
    });
}

void MWOneNoteFileMonitor::afterUpdateSectionFrom(const Manager&, const Source&, const std::string& to) {
    auto store = store_.lock();
    if (!store) return;
    auto section = findSectionWithLocalPath(to);
    if (!section) return;
    section->setHasFile(true);
    section->readCPP();
    store->performAndWait([&] {
        if (auto cache = store->cacheManager()) cache->cacheSectionWithChildren(section);
    });
    if (!section->isLocked()) {
        try {
            section->updateLastRevToCurrent();
        } catch (const std::exception& e) {
            MWModelLog(1, e.what());
        }
    }
    section->onChildsLoadingCompleted();
    section->setIsPendingReload(false);
}

void MWOneNoteFileMonitor::afterRenameSection(const Manager&, const std::string& path,
                                              const std::string& newName) {
    auto section = findSectionWithLocalPath(path);
    if (!section) return;
    auto group = section->sectionGroup();
    if (!group) return;
    // A rename stays within the folder: a name with a path in it is no rename.
    if (newName.empty() || newName.find('/') != std::string::npos) return;
    section->setName(fs::path(newName).stem().string());
    group->renameSectionInModel(section);
}
