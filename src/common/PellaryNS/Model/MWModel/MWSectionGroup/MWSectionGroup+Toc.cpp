// Writing a section group's table of contents from the tree, choosing the
// one file of a folder, stub sections and adding sections from the entries.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

namespace fs = std::filesystem;
using Korvanth::MSONESTORE::RevisionManifestNew;
using Korvanth::MSONESTORE::RoleAndContext;
using Korvanth::MSONESTORE::RootReference;

namespace {

std::string lastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

std::shared_ptr<RevisionManifestNew> newRevision() {
    auto revision = std::make_shared<RevisionManifestNew>(Korvanth::UUIDex::Generate());
    revision->SetRoleAndContext(RoleAndContext::Default);
    return revision;
}

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// ---------------------------------------------------------------- choosing the file

std::string MWSectionGroup::findTocInDir(const std::string& folder) {
    auto traits = formatTraits();
    if (!traits) traits = MWOneNote::Format()->traits();
    struct Candidate {
        std::string path;
        fs::file_time_type date;
    };
    std::vector<Candidate> candidates;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!traits->isPathToTOC(name)) continue;
        std::error_code e;
        if (!fs::is_regular_file(it->path(), e)) continue;
        const auto date = fs::last_write_time(it->path(), e);
        if (e) {
            MWModelLog(1, "Unable to date table of contents " + it->path().string() + ": " + e.message());
            continue;
        }
        candidates.push_back({it->path().string(), date});
    }
    const std::string defaultPath = (fs::path(folder) / defaultTOC()).string();
    // Oldest first; among equal dates the default name counts as newest,
    // then the name decides, so the choice never depends on listing order.
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.date != b.date) return a.date < b.date;
        const bool aDefault = a.path == defaultPath;
        const bool bDefault = b.path == defaultPath;
        if (aDefault != bDefault) return bDefault;
        return a.path > b.path;
    });
    std::string chosen;
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    if (!candidates.empty()) {
        chosen = candidates.back().path;
        if (cachedPath_ && std::any_of(candidates.begin(), candidates.end(),
                                       [&](const Candidate& c) { return c.path == *cachedPath_; }))
            chosen = *cachedPath_;
    } else {
        chosen = (fs::path(folder) / (cachedPath_ ? lastComponent(*cachedPath_) : defaultTOC())).string();
    }
    cachedPath_ = chosen;
    return chosen;
}

std::string MWSectionGroup::_findTocOrGetDefault() {
    const std::string found = findTocInDir(path());
    return found.empty() ? (fs::path(path()) / defaultTOC()).string() : found;
}

std::string MWSectionGroup::setAside(const std::string& path, const std::string& why) {
    // The new name no longer ends in the table-of-contents extension, so no
    // reader takes it for one; the user still finds it beside the others.
    const std::string aside = path + ".aside-" + timeStamp();
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) throw std::runtime_error("Unable to set aside " + path + ": " + error.message());
    MWModelLog(1, "Table of contents set aside as " + aside + " (" + why + ")");
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        setAside_.push_back(aside);
    }
    discardTocDataCached();
    return aside;
}

void MWSectionGroup::tidySpareTocs(const std::string& keep) {
    auto traits = formatTraits();
    if (!traits) traits = MWOneNote::Format()->traits();
    std::vector<std::string> spare;
    std::error_code error;
    for (fs::directory_iterator it(path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (traits->isPathToTOC(name) && fs::is_regular_file(it->path(), e) && it->path().string() != keep)
            spare.push_back(it->path().string());
    }
    if (spare.empty()) return;
    std::string kept = keep;
    const std::string defaultPath = (fs::path(path()) / defaultTOC()).string();
    if (kept != defaultPath && std::find(spare.begin(), spare.end(), defaultPath) != spare.end()) {
        // The one in use takes the default name; the older file of that name
        // is kept aside first, never overwritten.
        setAside(defaultPath, "replaced by the newer " + lastComponent(kept));
        spare.erase(std::find(spare.begin(), spare.end(), defaultPath));
        fs::rename(kept, defaultPath);
        kept = defaultPath;
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        cachedPath_ = kept;
    }
    for (const auto& other : spare) setAside(other, "a second table of contents in the folder");
}

// ---------------------------------------------------------------- the file

std::shared_ptr<Korvanth::MSONE::TocObjectSpace> MWSectionGroup::nWriteTocFileIfNeeded() {
    std::error_code error;
    const bool existed = fs::is_directory(path(), error);
    if (!existed) fs::create_directories(path(), error);
    const std::string toc = findTocInDir(path());
    if (existed && fs::is_regular_file(toc, error)) {
        try {
            if (auto space = getTocDataCached()) {
                if (space->PropertyContainerForTOC()) return space;
            }
        } catch (const std::exception& e) {
            MWModelLog(1, e.what());
        }
        // Never written over: an unreadable file is set aside first.
        if (MWReadFileHeader(toc).isPackaged)
            throw std::runtime_error("Table of contents in online packaging cannot be written: " + toc);
        setAside(toc, "unreadable when about to write");
    }
    std::string target;
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        target = (fs::path(path()) / (cachedPath_ ? lastComponent(*cachedPath_) : defaultTOC())).string();
    }
    if (fileIdentityGuid().isZero()) setFileIdentityGuid(KRUUID());
    const Korvanth::UUIDex osid = Korvanth::UUIDex::Generate();
    auto factory = std::make_shared<Korvanth::MSONE::FormatObjectFactory>(
        osid, nullptr, std::vector<Korvanth::MSONESTORE::RootReference>{});
    auto space = std::make_shared<Korvanth::MSONE::TocObjectSpace>(osid, factory, nullptr);
    auto root = space->PropertyContainerForTOC();
    root->SetEnableHistory(true);
    setEnableHistory(true);
    _copyDataToContainerRoot(*root);
    auto revision = newRevision();
    revision->AddObject(root->GetObjectSpaceObject());
    revision->AddRootReference(RootReference(root->GetOid(), 1));
    auto traits = formatTraits();
    if (!traits) throw KRException("No format traits!");
    MWCreateTocFile(*traits, *facadeWithPath(target), ancestorGuid(), fileIdentityGuid(), osid, revision);
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        cachedPath_ = target;
    }
    discardTocDataCached();
    // Read back, so that later revisions build on what the file holds.
    return getTocDataCached();
}

// ---------------------------------------------------------------- writing

void MWSectionGroup::writeWithEvents(bool events, bool force) {
    if (isReadonly()) {
        MWModelLog(2, "MWSectionGroup.write skipped: " + readonlyReason());
        return;
    }
    if (!path().empty() && !folderWritable()) {
        MWModelLog(2, "MWSectionGroup.write skipped: folder is not writable [" + path() + "]");
        return;
    }
    doExecAndLogError([this, events, force] { _writeWithEvents(events, force); });
}

int64_t MWSectionGroup::_notebookElementOrderingIdForItem(const MWTocItem& item, Root& root) const {
    const KRUUID guid = item.fileIdentityGuid();
    if (guid.isZero()) return -1;
    const std::wstring fileName = copyXX(item.fileName());
    if (auto* entries = root.GetChildElements())
        for (auto* entry : *entries)
            if (KRUUID(entry->GetFileIdentityGuid()).sameGuid(guid) &&
                entry->GetFolderChildFilename() == fileName)
                return entry->GetNotebookElementOrderingId();
    return -1;
}

void MWSectionGroup::_writeWithEvents(bool events, bool force) {
    MWModelLog(2, "MWSectionGroup.writeWithEvents [" + name() + "] events:" + (events ? "Y" : "N") +
                      " force:" + (force ? "Y" : "N"));
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    std::error_code error;
    if (!fs::is_directory(path(), error)) {
        fs::create_directories(normalizeForFileSystem(path()), error);
        MWModelLog(2, "Section Group/Notebook created " + path() + " with error " +
                          (error ? error.message() : std::string("(null)")));
    }
    auto space = nWriteTocFileIfNeeded();
    if (!space || !space->PropertyContainerForTOC())
        throw std::runtime_error("No table of contents at " + path());
    // What the new revision builds on, taken before a spare file is set
    // aside (which lets go of the cached contents).
    const MWRevisionBase base = tocDataBase_;
    Root& root = *space->PropertyContainerForTOC();
    tidySpareTocs(findTocInDir(path()));

    auto revision = newRevision();
    bool rootChanged = !_equalToTocContainerRoot(root);
    if (rootChanged) _copyDataToContainerRoot(root);

    std::vector<std::shared_ptr<MWTocItem>> children;
    for (const auto& g : sectionGroups()) children.push_back(g);
    for (const auto& s : sections()) children.push_back(s);
    bool orderChanged = false;
    std::vector<std::pair<int64_t, size_t>> keyed;
    for (size_t i = 0; i < children.size(); ++i) {
        const int64_t id = _notebookElementOrderingIdForItem(*children[i], root);
        if (id < 0) orderChanged = true;
        keyed.emplace_back(id, i);
    }
    auto sorted = keyed;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t entryCount = root.GetChildElements() ? root.GetChildElements()->size() : 0;
    // Entries of children that left the group count as a change too.
    if (entryCount != children.size()) orderChanged = true;
    if (!orderChanged && sorted == keyed) {
        MWModelLog(2, "MWSectionGroup.writeWithEvents: order has not changed");
    } else {
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->setNotebookElementOrderingId(static_cast<uint32_t>(i + 1));
            if (_addOrUpdateTocModelItem(*children[i], root, *revision)) rootChanged = true;
        }
        // Prune entries that no child owns any more.
        if (auto* entries = root.GetChildElements()) {
            std::vector<Korvanth::UUIDex> owned;
            for (const auto& child : children) owned.push_back(child->oidInParentOneStore().copyXX());
            const size_t before = entries->size();
            entries->remove_if([&](auto* entry) {
                return std::find(owned.begin(), owned.end(), entry->GetOid()) == owned.end();
            });
            if (entries->size() != before) {
                root.MarkChildElements();
                rootChanged = true;
            }
        }
    }
    if (rootChanged) revision->AddObject(root.GetObjectSpaceObject());
    if (revision->HasObjects()) {
        const std::string target = _findTocOrGetDefault();
        MWModelLog(2, "MWSectionGroup.writeWithEvents: writing revision to file " + target);
        MWWriteTocRevision(*facadeWithPath(target), base, ancestorGuid(), fileIdentityGuid(), revision);
        discardTocDataCached();
    } else {
        MWModelLog(2, "MWSectionGroup.writeWithEvents: nothing to write");
    }
    if (revision->HasObjects() || force) {
        if (auto cache = cacheManager())
            for (const auto& section : sections()) cache->cacheSection(section);
    }
    if (events) {
        if (auto* model = dataModel()) model->raiseSectionGroupChanged(shared_from_this());
    }
    setIsDirty(false);
    updateLastRevToCurrent();
}

void MWSectionGroup::removeSectionEntryFromOneToc(const std::shared_ptr<MWSection>& section) {
    if (!section) return;
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    _stubSections_remove(section);
    try {
        const std::string toc = findTocInDir(path());
        auto space = getTocDataCached();
        if (!space || !space->PropertyContainerForTOC()) return;
        Root& root = *space->PropertyContainerForTOC();
        auto* entries = root.GetChildElements();
        if (!entries) return;
        const KRUUID guid = section->fileIdentityGuid();
        const std::wstring fileName = copyXX(section->fileName());
        const size_t before = entries->size();
        entries->remove_if([&](auto* entry) {
            return (!guid.isZero() && KRUUID(entry->GetFileIdentityGuid()).sameGuid(guid)) ||
                   entry->GetFolderChildFilename() == fileName;
        });
        if (entries->size() == before) return;
        root.MarkChildElements();
        auto revision = newRevision();
        revision->AddObject(root.GetObjectSpaceObject());
        MWWriteTocRevision(*facadeWithPath(toc), tocDataBase_, ancestorGuid(), fileIdentityGuid(), revision);
        discardTocDataCached();
    } catch (...) {
        MWModelLog(1, "removeSectionEntryFromOneToc: failed to prune TOC for '" + section->fileName() +
                          "' (delete still completed)");
    }
}

std::shared_ptr<MWSection> MWSectionGroup::findStubWithPath(const std::string& path) {
    const std::string name = lastComponent(path);
    for (auto it = stubs_.rbegin(); it != stubs_.rend(); ++it) {
        if ((*it)->fileName() == name) {
            auto stub = *it;
            stubs_.erase(std::next(it).base());
            return stub;
        }
    }
    return nullptr;
}

void MWSectionGroup::fillStubSections() {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    auto root = _readOneTocCPPAndSetProperties(path());
    if (!root) {
        MWModelLog(2, "Unable to read toc at path [" + path() + "]");
        return;
    }
    auto traits = formatTraits();
    if (!traits) traits = MWOneNote::Format()->traits();
    std::vector<Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated*> entries;
    if (root->GetChildElements())
        entries.assign(root->GetChildElements()->begin(), root->GetChildElements()->end());
    for (auto* entry : entries) {
        const std::string name = normalizeByDefault(entry->GetFolderChildFilename().utf8());
        // An entry names a file of this folder, nothing elsewhere.
        if (!traits->isPathToSection(name) || name.find('/') != std::string::npos) continue;
        const std::string file = (fs::path(path()) / name).string();
        std::error_code error;
        if (fs::exists(file, error)) continue;
        if (!_checkXMLExistance(name)) {
            for (auto it = stubs_.begin(); it != stubs_.end(); ++it)
                if ((*it)->path() == file) {
                    stubs_.erase(it);
                    break;
                }
            continue;
        }
        const auto current = sections();
        if (std::any_of(current.begin(), current.end(), [&](const auto& s) { return s->path() == file; }) ||
            std::any_of(stubs_.begin(), stubs_.end(), [&](const auto& s) { return s->path() == file; }))
            continue;
        auto stub = MWSection::newWithParentAndPath(shared_from_this(), file);
        stub->setHasFile(false);
        stub->setKRColor(entry->GetNotebookColor());
        const KRUUID guid = _guidFromXMLFor(name);
        if (!guid.isZero()) {
            stub->setFileIdentityGuid(guid);
            if (auto* toc =
                    dynamic_cast<Korvanth::MSONE::JcidPersistablePropertyContainerForTOC*>(root.get()))
                stub->setNotebookElementOrderingId(toc->NotebookElementOrderingIdForGUID(guid.copyXX()));
        }
        _sections_add(stub, true);
        _stubSections_add(stub);
        MWModelLog(2, "MWSectionGroup.fillStubSections for [" + path() + "], added [" + stub->name() + "]");
    }
}

void MWSectionGroup::_addSectionsBasedOnToc() {
    auto root = _readOneTocCPPAndSetProperties(path());
    if (!root) {
        MWModelLog(2, "Unable to read toc at path [" + path() + "]");
        return;
    }
    MWModelLog(2, "MWSectionGroup.addSectionsBasedOnToc for [" + path() + "]");
    auto traits = formatTraits();
    if (!traits) traits = MWOneNote::Format()->traits();
    std::vector<Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated*> entries;
    if (root->GetChildElements())
        entries.assign(root->GetChildElements()->begin(), root->GetChildElements()->end());
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) {
        return a->GetNotebookElementOrderingId() < b->GetNotebookElementOrderingId();
    });
    for (auto* entry : entries) {
        const std::string name = normalizeByDefault(entry->GetFolderChildFilename().utf8());
        if (name.empty() || !traits->isPathToSection(name) || name.find('/') != std::string::npos) continue;
        const std::string file = (fs::path(path()) / name).string();
        const auto current = sections();
        if (std::any_of(current.begin(), current.end(), [&](const auto& s) { return s->path() == file; })) {
            MWModelLog(2, "MWSectionGroup.addSectionsBasedOnToc for [" + file +
                              "] - Section with the same Path already exists in the model, skipping");
            continue;
        }
        _addSectionBasedOnTocAtPath(file, entry->GetNotebookElementOrderingId(),
                                    KRUUID(entry->GetFileIdentityGuid()));
    }
    _rebuildChildOrderUsingToc(!_isReading());
}

// ---------------------------------------------------------------- file services

void MWSectionGroup::_updateGuidAncestorForOneFileAtPath(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return;
    const KRUUID own = fileIdentityGuid();
    // A group without an identity has nothing to link the file to yet; the
    // link is made when the group gets one and writes.
    if (own.isZero()) return;
    if (isReadonly()) {
        MWModelLog(2, "MWSectionGroup.updateGuidAncestor skipped: " + readonlyReason());
        return;
    }
    if (MWReadFileHeader(path).guidAncestor.osgstring() == own.osgstring()) return;
    MWStampFileHeader(*facadeWithPath(path), std::nullopt, own);
}

void MWSectionGroup::_rebuildIdsInSectionAtPath(
    const std::string& source, const std::string& destination,
    const std::shared_ptr<MWModelFileManager>& fileManager,
    const std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>& context,
    const std::optional<KRUUID>& ancestor) {
    const MWFormatPtr format = MWPellary::formatForFileAtPath(source);
    auto to = Korvanth::Store::facade(destination, fileManager, context);
    if (!format || !format->traits()->isPathToFile(source) || !to)
        throw KRException("Not a section file: " + (to ? source : destination));
    auto traits = format->traits();
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error)))
        throw KRException("A file is already there: " + destination);
    // Built whole under a name no reader takes for a section, then renamed
    // into place inside one write of the destination.
    const std::string temp = destination + ".new-" + newGuidString();
    try {
        {
            // Without a file manager: neither file is a notebook's, so no
            // write hook hears of them.
            auto from = traits->facadeWithPath_FileManager_AndSecurityContext(source, nullptr, context);
            auto staging = traits->facadeWithPath_FileManager_AndSecurityContext(temp, nullptr, context);
            auto input = Korvanth::MSONE::stream_inp(*from);
            auto output = Korvanth::MSONE::stream_new(*staging);
            if (!input || !output) throw KRException("Unable to open " + source);
            Korvanth::MSONESTORE::ids_rebuild_on_write(*output, Korvanth::MSONE::ids_src_section(*input));
            Korvanth::MSONE::copy_regen_all_nmeg_and_compress(*input, *output);
        }
        to->WriteThroughCallbacks([&] {
            if (fs::exists(fs::symlink_status(destination, error)))
                throw KRException("A file appeared meanwhile: " + destination);
            fs::rename(temp, destination);
        });
    } catch (const KRException&) {
        fs::remove(temp, error);
        throw;
    } catch (const std::exception& e) {
        fs::remove(temp, error);
        throw KRException(e.what());
    } catch (...) {
        fs::remove(temp, error);
        throw;
    }
    // The copy must not share the original's file identity; linked to its
    // new table of contents when one is named.
    if (ancestor && !ancestor->isZero())
        MWStampFileHeader(*to, KRUUID(), *ancestor);
    else if (auto store = modelRoot())
        store->regenFileGuidForOneFileAtPath(destination);
    else
        MWStampFileHeader(*to, KRUUID(), std::nullopt);
}

void MWSectionGroup::_printTocWithMessage(const std::string& message) {
    std::shared_ptr<Korvanth::MSONE::TocObjectSpace> space;
    try {
        space = getTocDataCached();
    } catch (const std::exception& e) {
        MWModelLog(2,
                   "------------------" + message + "---------------------------- unreadable: " + e.what());
        return;
    }
    Root* root = space ? space->PropertyContainerForTOC().get() : nullptr;
    MWModelLog(2, "------------------" + message + "----------------------------");
    if (!root) {
        MWModelLog(2, "No table of contents at " + path());
    } else {
        MWModelLog(2, "FileIdentityGuid: " + KRUUID(root->GetFileIdentityGuid()).osgstring());
        MWModelLog(2, "NotebookColor: " + std::to_string(root->GetNotebookColor()));
        const auto* entries = root->GetChildElements();
        MWModelLog(2, "-----Children-(" + std::to_string(entries ? entries->size() : 0) +
                          ")---------------------------");
        if (entries)
            for (auto* entry : *entries) {
                MWModelLog(2, "   FolderChildFilename: " + entry->GetFolderChildFilename().utf8());
                MWModelLog(2, "   FileIdentityGuid: " + KRUUID(entry->GetFileIdentityGuid()).osgstring());
                MWModelLog(2, "   SectionColor: " + std::to_string(entry->GetNotebookColor()));
                MWModelLog(2, "   NotebookElementOrderingId: " +
                                  std::to_string(entry->GetNotebookElementOrderingId()));
                MWModelLog(2, "----------------------");
            }
    }
    const auto own = sections();
    MWModelLog(
        2, "----Sections in model-(" + std::to_string(own.size()) + ")----------------------------------");
    for (const auto& section : own) {
        MWModelLog(2, "   Name: [" + section->name() + "]");
        MWModelLog(2, "   FileIdentityGuid: " + section->fileIdentityGuid().osgstring());
        MWModelLog(2, "   SectionColor: " + std::to_string(section->KRColor()));
        MWModelLog(2,
                   "   NotebookElementOrderingId: " + std::to_string(section->notebookElementOrderingId()));
        MWModelLog(2, "----------------------");
    }
    MWModelLog(2, "----------------------------------------------------------");
}
