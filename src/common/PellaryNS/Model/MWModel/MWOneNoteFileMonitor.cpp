#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"

#include <algorithm>
#include <filesystem>
#include <pugixml.hpp>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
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

void MWOneNoteFileMonitor::afterAddSectionFrom(const std::optional<std::string>& from,
                                               const std::string& to) {
    auto group = findSectionGroupWithLocalPath(folderOf(to));
    if (!group) return;
    if (!group->fileIdentityGuid().isZero())
        MWStampFileHeader(*group->facadeWithPath(to), std::nullopt, group->fileIdentityGuid());
    group->addSectionAtPath(to);
    (void)from;
}

void MWOneNoteFileMonitor::afterAddSectionFrom(const std::optional<std::string>&, const std::string& to,
                                               const std::optional<std::string>& afterPath) {
    auto group = findSectionGroupWithLocalPath(folderOf(to));
    if (!group) return;
    if (!group->fileIdentityGuid().isZero())
        MWStampFileHeader(*group->facadeWithPath(to), std::nullopt, group->fileIdentityGuid());
    group->addSectionAtPath(to, afterPath);
}

void MWOneNoteFileMonitor::afterRemoveSectionFrom(const std::string& path) {
    auto section = findSectionWithLocalPath(path);
    if (!section || section->isPendingDelete()) return;
    auto group = section->sectionGroup();
    if (!group) return;
    group->_sections_remove(section);
    group->removeSectionEntryFromOneToc(section);
    if (auto cache = group->cacheManager()) cache->removeSection(path);
    section->setDeleted();
}
