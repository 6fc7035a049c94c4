// Reading a section-group folder and its table of contents into the tree.

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

namespace fs = std::filesystem;

namespace {

std::string lastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

}  // namespace

bool MWSectionGroup::_isReading() {
    return isReadingFolder();
}

std::string MWSectionGroup::defaultTOC() {
    auto traits = formatTraits();
    return (traits ? traits : MWOneNote::Format()->traits())->fileNameForTOC("Open Notebook");
}

std::string MWSectionGroup::facadePath() {
    return findTocInDir(path());
}

void MWSectionGroup::setIs2007(bool value) {
    if (!value) return;
    is2007_ = true;
    if (auto group = std::dynamic_pointer_cast<MWSectionGroup>(parent())) group->setIs2007(true);
}

bool MWSectionGroup::isReadonly() {
    auto nb = notebook();
    return nb && nb.get() != this ? nb->isReadonly() : false;
}

std::string MWSectionGroup::readonlyReason() {
    auto nb = notebook();
    return nb && nb.get() != this ? nb->readonlyReason() : std::string();
}

std::vector<std::string> MWSectionGroup::setAsideFiles() const {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    return setAside_;
}

// ---------------------------------------------------------------- reading

void MWSectionGroup::readFromFS() {
    if (isNotebook()) recoverLeftoverStages();
    {
        std::lock_guard<std::recursive_mutex> guard(syncRoot_);
        try {
            readRecursiveFromFS();
        } catch (const KRException&) {
            throw;
        } catch (const std::exception& e) {
            throw KRException(e.what());
        }
    }
    if (auto* model = dataModel()) model->raiseSectionGroupChanged(shared_from_this());
    setIsDirty(false);
}

void MWSectionGroup::readFromCache() {
    if (isNotebook()) recoverLeftoverStages();
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    try {
        readRecursiveFromCache();
        readRecursiveFromFS();
    } catch (const KRException&) {
        throw;
    } catch (const std::exception& e) {
        MWModelLog(1, "Unable to read notebook at path: " + path() + " with error: " + e.what());
        return;
    }
    if (auto* model = dataModel()) model->raiseSectionGroupChanged(shared_from_this());
    setIsDirty(false);
}

void MWSectionGroup::readRecursiveFromCache() {
    MWModelLog(2, "Start reading sg from cache: " + lastComponent(path()));
    setIsDirty(false);
    setPropertiesFromTOC(path());
    if (auto cache = cacheManager())
        cache->fillSectionGroup(std::static_pointer_cast<MWSectionGroup>(shared_from_this()));
    try {
        fillStubSections();
    } catch (...) {
    }
    for (const auto& child : sectionGroups()) child->readRecursiveFromCache();
    MWModelLog(2, "Finished Reading sg from cache: " + lastComponent(path()));
}

void MWSectionGroup::readRecursiveFromFS() {
    ReadingFolder pass;
    MWModelLog(2, "Start reading sg from FS: " + lastComponent(path()));
    setIsDirty(false);
    tocMadeByRead_ = false;
    setPropertiesFromTOC(path());
    // A table of contents this read had to make is the model's own, and gets
    // the children's entries at the end of the read.
    const bool createdToc = tocMadeByRead_;

    std::vector<std::string> sectionPaths;
    std::vector<std::string> groupPaths;
    _readPaths(sectionPaths, groupPaths);

    for (const auto& groupPath : groupPaths) {
        const auto children = sectionGroups();
        if (std::any_of(children.begin(), children.end(),
                        [&](const auto& g) { return g->path() == groupPath; }))
            continue;
        MWModelLog(2, "MWSectionGroup.readRecursiveFromFS: Adding SG [" + groupPath + "]");
        auto group = MWSectionGroup::newWithParentAndPath(shared_from_this(), groupPath);
        _sectionGroups_add(group, false);
        group->checkAndFixGuid();
    }

    runGuarded([&] { _addSectionsBasedOnToc(); });

    for (const auto& section : sections())
        if (!section->hasFile() &&
            std::find(sectionPaths.begin(), sectionPaths.end(), section->path()) != sectionPaths.end())
            section->setHasFile(true);

    bool added = false;
    for (const auto& sectionPath : sectionPaths) {
        auto existing = [&]() -> std::shared_ptr<MWSection> {
            for (const auto& s : sections())
                if (s->path() == sectionPath) return s;
            return nullptr;
        }();
        if (existing) {
            if (existing->fileChangedSinceRead()) {
                MWModelLog(2, "!!! MWSectionGroup.readRecursiveFromFS: updating cache for section [" +
                                  sectionPath + "]");
                if (auto cache = cacheManager()) cache->removeSection(sectionPath);
                existing->readCPP();
                existing->onChildsLoadingCompleted();
                if (auto cache = cacheManager()) cache->cacheSectionWithChildren(existing);
            }
            continue;
        }
        runGuarded([&] {
            auto section = MWSection::newWithParentAndPath(shared_from_this(),
                                                           fs::path(path()) / lastComponent(sectionPath));
            MWModelLog(2, "MWSectionGroup.readRecursiveFromFS: found section (absent from toc) [" +
                              section->path() + "]");
            section->setHasFile(true);
            section->read(sectionPath);
            section->readCPP();
            _sections_add(section, false);
            added = true;
        });
    }

    for (const auto& child : sectionGroups()) child->readRecursiveFromFS();

    if (added || createdToc) _rebuildChildOrderUsingToc(createdToc);
    MWModelLog(2, "Finished Reading sg from FS: " + lastComponent(path()));
}

bool MWSectionGroup::setPropertiesFromTOC(const std::string& folder) {
    return _readOneTocCPPAndSetProperties(folder) != nullptr;
}

std::shared_ptr<MWSectionGroup::Root> MWSectionGroup::_readOneTocCPPAndSetProperties(
    const std::string& folder) {
    std::shared_ptr<Root> root;
    try {
        root = _readOneTocCPP(folder);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Failed to read section group! Reason: [") + e.what() + "]");
        return nullptr;
    } catch (...) {
        MWModelLog(1, "Failed to read section group!");
        return nullptr;
    }
    if (!root) return nullptr;
    setEnableHistory(root->GetEnableHistory());
    setKRColor(root->GetNotebookColor());
    setFileIdentityGuid(KRUUID(root->GetFileIdentityGuid()));
    return root;
}

std::shared_ptr<MWSectionGroup::Root> MWSectionGroup::_readOneTocCPP(const std::string& folder) {
    setName(lastComponent(folder));
    setPath(folder);
    std::optional<std::string> toc;
    runGuarded([&] {
        const std::string found = findTocInDir(folder);
        std::error_code error;
        if (fs::is_regular_file(found, error)) toc = found;
    });
    if (toc) {
        MWFileHeaderInfo header;
        bool headerRead = false;
        runGuarded([&] {
            header = MWReadFileHeader(*toc);
            headerRead = true;
        });
        if (headerRead && header.isPackaged) {
            // Readable by nothing here, and not damaged: left as it is. The
            // notebook becomes read-only so that nothing is written over it.
            MWModelLog(1, "Table of contents in online packaging left as it is: " + *toc);
            if (auto nb = notebook()) nb->noteUnwritableFile(*toc);
            return nullptr;
        }
        std::shared_ptr<Korvanth::MSONE::TocObjectSpace> space;
        std::string failure;
        try {
            space = getTocDataCached();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (space && space->PropertyContainerForTOC()) return space->PropertyContainerForTOC();
        // Unreadable (often half-synced): kept under a backup name for the
        // user, and a new one is made from the model.
        if (!folderWritable() || isReadonly()) {
            MWModelLog(1, "Unreadable table of contents on a folder that cannot be changed: " + *toc);
            return nullptr;
        }
        setAside(*toc, failure.empty() ? "no table of contents in it" : failure);
    } else if (!folderWritable() || isReadonly()) {
        return nullptr;
    } else {
        std::error_code error;
        const bool hasChildren = !sections().empty() || !sectionGroups().empty() || [&] {
            std::vector<std::string> s, g;
            _readPaths(s, g);
            return !s.empty() || !g.empty();
        }();
        (void)error;
        if (!hasChildren && !isNotebook()) return nullptr;
    }
    tocMadeByRead_ = true;
    write();
    const std::string made = findTocInDir(folder);
    std::error_code error;
    if (!fs::is_regular_file(made, error)) return nullptr;
    // The entries of the root live in its object space: the group keeps that
    // alive as its cached contents, as for a file that was already there.
    discardTocDataCached();
    auto space = getTocDataCached();
    return space ? space->PropertyContainerForTOC() : nullptr;
}

void MWSectionGroup::_rebuildChildOrderUsingToc(bool write) {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    {
        auto groups = sectionGroups();
        if (!groups.empty()) _sort_children();
    }
    if (sections().empty()) {
        if (write) this->write();
        return;
    }
    std::shared_ptr<Root> root;
    try {
        root = _readOneTocCPPAndSetProperties(path());
    } catch (const std::exception& e) {
        MWModelLog(1, e.what());
    }
    if (!root) {
        MWModelLog(2, "Unable to read toc at path [" + path() + "]");
        return;
    }
    MWModelLog(2, "Validating sections order in SG " + name());
    bool missing = false;
    for (const auto& section : sections()) {
        if (!section->hasFile()) continue;
        Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated* found = nullptr;
        if (auto* entries = root->GetChildElements()) {
            for (auto* entry : *entries)
                if (KRUUID(entry->GetFileIdentityGuid()).sameGuid(section->fileIdentityGuid())) {
                    found = entry;
                    break;
                }
            if (!found)
                for (auto* entry : *entries)
                    if (MWLocalizedStandardCompare(entry->GetFolderChildFilename().utf8(),
                                                   section->fileName()) == 0) {
                        found = entry;
                        break;
                    }
        }
        if (!found) {
            missing = true;
            continue;
        }
        MWModelLog(2, "Found TOC Element for [" + section->name() + "] with order [" +
                          std::to_string(section->notebookElementOrderingId()) + "]. checking order in TOC");
        section->setOidInParentOneStore(KRUUIDex(found->GetOid()));
        if (section->notebookElementOrderingId() != found->GetNotebookElementOrderingId()) {
            MWModelLog(2, "Setting orderingId from toc for section '" + section->name() + "'  (" +
                              std::to_string(section->notebookElementOrderingId()) + ") -> (" +
                              std::to_string(found->GetNotebookElementOrderingId()) + ")");
            section->setNotebookElementOrderingId(found->GetNotebookElementOrderingId());
        }
    }
    _sort_children();
    if (write) {
        this->write();
    } else if (missing) {
        // The table of contents lacks a child: the next change writes it.
        setIsDirty(true);
    }
    MWModelLog(2, "Finished sections order validation in SG " + name());
}

void MWSectionGroup::_readPaths(std::vector<std::string>& sectionPaths,
                                std::vector<std::string>& groupPaths) {
    auto traits = formatTraits();
    if (!traits) traits = MWOneNote::Format()->traits();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(path(), error), end; !error && it != end; it.increment(error))
        names.push_back(normalizeByDefault(it->path().filename().string()));
    // A stable order, whatever order the file system lists in.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (name == "OneNote_RecycleBin" || isStageName(name)) continue;
        const std::string full = (fs::path(path()) / name).string();
        std::error_code e;
        if (fs::is_directory(full, e)) {
            if (traits->isPathToGroup(full)) groupPaths.push_back(full);
        } else if (traits->isPathToSection(full)) {
            sectionPaths.push_back(full);
        }
    }
}

std::shared_ptr<Korvanth::MSONE::TocObjectSpace> MWSectionGroup::getTocDataCached() {
    auto store = modelRoot();
    if (tocDataCached_ && store && store->tocCachingEnabled()) return tocDataCached_;
    const std::string toc = findTocInDir(path());
    std::error_code error;
    if (fs::is_regular_file(toc, error)) {
        const auto header = MWReadFileHeader(toc);
        if (header.isPackaged) return nullptr;
        if (!header.isToc) throw std::runtime_error("Not a table of contents: " + toc);
        // The revision is taken from the same open store as the contents.
        auto facade = facadeWithPath(toc);
        auto space = facade->GetTocData();
        tocDataBase_ = {};
        if (space) tocDataBase_ = {space->GetOSID(), facade->GetPageLatestRevisionID(space->GetOSID())};
        tocDataCached_ = space;
    }
    return tocDataCached_;
}

void MWSectionGroup::discardTocDataCached() {
    tocDataCached_.reset();
}

bool MWSectionGroup::wasUpdatedSinceLastWrite() {
    return MWReadFileHeader(facadePath()).nFileVersionGeneration != currentFileRevision_;
}

void MWSectionGroup::updateLastRevToCurrent() {
    runGuarded([&] { currentFileRevision_ = MWReadFileHeader(facadePath()).nFileVersionGeneration; });
}

uint32_t MWSectionGroup::getFirstSectionOrderingIdByToc() {
    auto root = _readOneTocCPPAndSetProperties(path());
    if (!root) {
        MWModelLog(2, "Unable to read toc at path [" + path() + "]");
        return 0;
    }
    auto* entries = root->GetChildElements();
    if (!entries) return 0;
    uint32_t lowest = 0xFFFFFFFF;
    for (auto* entry : *entries) lowest = std::min(lowest, entry->GetNotebookElementOrderingId());
    return lowest;
}

bool MWSectionGroup::folderWritable() const {
    const std::string folder = path();
    std::error_code error;
    if (!fs::is_directory(folder, error)) return true;  // made when written
    return ::access(folder.c_str(), W_OK) == 0;
}
