#pragma once
// One folder of a OneNote notebook: its section files, its sub-folders
// (nested section groups) and its one table of contents. The group keeps its
// children in display order (sections by their place in the table of
// contents, groups by name), reads the folder into the tree, and writes the
// table of contents from the tree.
//
// Reading never destroys: a table of contents that cannot be read is set
// aside under a backup name (and reported), a spare one is left where it is,
// and an existing file is only rewritten when the model changes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/MWTocItem.h"

namespace Korvanth::MSONE {
class TocObjectSpace;
class JcidPersistablePropertyContainerForTOCGenerated;
}  // namespace Korvanth::MSONE
namespace Korvanth::MSONESTORE {
class RevisionManifestNew;
}

class MWSection;
class DataModel;

class MWSectionGroup : public MWTocItem {
public:
    using Root = Korvanth::MSONE::JcidPersistablePropertyContainerForTOCGenerated;
    static constexpr uint64_t kLargeToc = 512000;
    static constexpr int kMaxNumberedName = 999;
    static constexpr int kMaxCopySuffixes = 99;

    explicit MWSectionGroup(const std::shared_ptr<MWModelObjectBase>& parent);
    // Takes the path and the folder's whole name.
    static std::shared_ptr<MWSectionGroup> newWithParentAndPath(
        const std::shared_ptr<MWModelObjectBase>& parent, const std::string& path);
    void initGroupWithPath(const std::string& path);

    // ------------------------------------------------------------ children
    std::vector<std::shared_ptr<MWSection>> sections() const;
    std::vector<std::shared_ptr<MWSectionGroup>> sectionGroups() const;
    std::vector<std::shared_ptr<MWSection>> stubSections() const { return stubs_; }
    void _sections_add(const std::shared_ptr<MWSection>& section, bool raiseEvent = true);
    void _sections_insert(const std::shared_ptr<MWSection>& section, size_t index);
    void _sections_remove(const std::shared_ptr<MWSection>& section);
    void _sections_set(std::vector<std::shared_ptr<MWSection>> sections);
    void _sections_add_unsafe(const std::shared_ptr<MWSection>& section);
    void _sectionGroups_add_unsafe(const std::shared_ptr<MWSectionGroup>& group);
    void _stubSections_add(const std::shared_ptr<MWSection>& section);
    void _stubSections_remove(const std::shared_ptr<MWSection>& section);
    void _sectionGroups_add(const std::shared_ptr<MWSectionGroup>& group, bool raiseEvent = true);
    void _sectionGroups_remove(const std::shared_ptr<MWSectionGroup>& group);
    void _sort_children();
    void onChildsLoadingCompleted() override;

    // ------------------------------------------------------------ lookups
    std::shared_ptr<MWSectionGroup> findSectionGroupByShortName(const std::string& name) const;
    std::shared_ptr<MWSection> findSectionByShortName(const std::string& name) const;
    // Paths are compared on whole components: "/nb/A" never matches "/nb/AB".
    std::shared_ptr<MWSectionGroup> findSectionGroupByPath(const std::string& path) const;
    std::shared_ptr<MWSection> findSectionByPath(const std::string& path) const;
    std::shared_ptr<MWSection> firstSection() const;
    std::shared_ptr<MWSection> lastSection() const;
    std::shared_ptr<MWSection> sectionBefore(const std::shared_ptr<MWSection>& section) const;
    std::shared_ptr<MWSection> sectionAfter(const std::shared_ptr<MWSection>& section) const;
    std::string getPathInNotebook() const;
    std::shared_ptr<MWSection> getSectionByOrderingId(uint32_t id) const;
    std::vector<std::shared_ptr<MWSection>> allSections() const;
    std::vector<std::shared_ptr<MWSectionGroup>> allSectionGroups() const;
    bool isEmpty() const;
    virtual bool isNotebook() const { return false; }

    // ------------------------------------------------------------ attaching
    void _addSectionBasedOnTocAtPath(const std::string& path, uint32_t position, const KRUUID& fileGuid);
    void addSectionAtPath(const std::string& path);
    void addSectionAtPath(const std::string& path, const std::optional<std::string>& afterPath);

    // ------------------------------------------------------------ section operations
    // A new empty section file in the folder, after the last section (its
    // ordering id 20 past the last one's; the first one in a group gets 20),
    // added to the group and entered in the table of contents. Throws for a
    // name the rules refuse or a read-only notebook.
    std::shared_ptr<MWSection> createSectionWithName(const std::string& name, uint32_t color);
    // The same under the next free "New Section <n>".
    std::shared_ptr<MWSection> createSection(uint32_t color);
    static uint32_t nextOrderingIdAfter(uint32_t last);
    std::optional<KRError> validateChildName(const std::string& name) const override;

    // ------------------------------------------------------------ names
    void updateChildrenPathsCascade();
    template <typename T>
    static std::string _getNextTocItemName(const std::string& base,
                                           const std::vector<std::shared_ptr<T>>& list);
    template <typename T>
    static std::string _getUniqueTocItemName(const std::string& name,
                                             const std::vector<std::shared_ptr<T>>& list);
    std::string getUniqueSectionName(const std::string& name) const;
    std::string getUniqueSectionGroupName(const std::string& name) const;
    // The folder's "FileList.xml": the GUID recorded for a section file
    // name, and whether it has an entry. A file that is missing, unreadable
    // or not a dictionary names nothing (and is left alone).
    KRUUID _guidFromXMLFor(const std::string& fileName) const;
    bool _checkXMLExistance(const std::string& fileName) const;

    // ------------------------------------------------------------ reading
    std::string shortID() const override { return name(); }
    std::string link() const override;
    std::string defaultTOC();
    std::string facadePath() override;
    bool is2007() const { return is2007_; }
    void setIs2007(bool value);
    virtual bool isReadonly();
    virtual std::string readonlyReason();
    bool enableHistory() const { return enableHistory_; }
    void setEnableHistory(bool value) { enableHistory_ = value; }
    bool isDirty() const { return dirty_; }
    void setIsDirty(bool value) { dirty_ = value; }

    void readFromFS();
    void readFromCache();
    void readRecursiveFromFS();
    void readRecursiveFromCache();
    bool setPropertiesFromTOC(const std::string& folder);
    std::shared_ptr<Root> _readOneTocCPPAndSetProperties(const std::string& folder);
    std::shared_ptr<Root> _readOneTocCPP(const std::string& folder);
    // Brings section ordering ids in line with the table of contents and
    // sorts; writes the table of contents when asked (never while reading).
    void _rebuildChildOrderUsingToc(bool write);
    void _rebuildChildOrderUsingTocAndWrite() { _rebuildChildOrderUsingToc(true); }
    void _readPaths(std::vector<std::string>& sectionPaths, std::vector<std::string>& groupPaths);
    std::shared_ptr<Korvanth::MSONE::TocObjectSpace> getTocDataCached();
    void discardTocDataCached();
    bool wasUpdatedSinceLastWrite();
    void updateLastRevToCurrent();
    uint32_t getFirstSectionOrderingIdByToc();
    // Files set aside while reading (damaged tables of contents), for the
    // caller to report.
    std::vector<std::string> setAsideFiles() const;

    // ------------------------------------------------------------ writing
    void write() { writeWithEvents(true, false); }
    void writeWithEvents(bool events, bool force);
    void _writeWithEvents(bool events, bool force);
    std::shared_ptr<Korvanth::MSONE::TocObjectSpace> nWriteTocFileIfNeeded();
    // The table of contents of the folder: the one used last, else the
    // newest; spare candidates are only tidied by a write (set aside, never
    // deleted).
    std::string findTocInDir(const std::string& folder);
    std::string _findTocOrGetDefault();
    int64_t _notebookElementOrderingIdForItem(const MWTocItem& item, Root& root) const;
    void removeSectionEntryFromOneToc(const std::shared_ptr<MWSection>& section);
    std::shared_ptr<MWSection> findStubWithPath(const std::string& path);
    void fillStubSections();
    void _addSectionsBasedOnToc();
    // A section file that arrived in the folder is linked to this group: its
    // header's ancestor GUID becomes the group's identity.
    void _updateGuidAncestorForOneFileAtPath(const std::string& path);
    // Writes a copy of the section at `source` to `destination` with every
    // identifier renewed and a new file GUID, so that the copy and the
    // original never meet as one file; linked to the table of contents
    // `ancestor` when one is given. The copy is made beside the destination
    // and renamed into place; an existing destination is refused.
    void _rebuildIdsInSectionAtPath(const std::string& source, const std::string& destination,
                                    const std::shared_ptr<MWModelFileManager>& fileManager,
                                    const std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>& context,
                                    const std::optional<KRUUID>& ancestor = std::nullopt);
    // Logs the table of contents beside the sections the model holds, for
    // diagnosis. Reads only: a missing file is reported, not made.
    void _printTocWithMessage(const std::string& message);

    // ============================================================ changes to sections and groups
    // File steps run on the store thread through the notebook's file
    // manager; each operation either completes or puts files and model back
    // as they were (see MWSectionGroup+Section.cpp and +Group.cpp).
    using Done = std::function<void(bool)>;
    using DoneWithSection = std::function<void(bool, std::shared_ptr<MWSection>)>;
    using DoneWithGroup = std::function<void(bool, std::shared_ptr<MWSectionGroup>)>;
    // Asked before anything is deleted for good (no trash there); no
    // handler, or a "no", keeps the item.
    using Confirm = std::function<bool(const std::string& question)>;
    static void setConfirmHandler(Confirm handler);
    static bool confirm(const std::string& question);

    // The hidden folder of a notebook where copies and cross-volume moves
    // are assembled before they appear under their final name; never read
    // as a group.
    static constexpr char kStageFolder[] = ".pellary-stage";
    static bool isStageName(const std::string& name);
    std::string stageFolder();
    // Puts back or clears what an interrupted operation left in the stage
    // folder of this notebook; nothing on a folder that cannot be changed.
    void recoverLeftoverStages();

    std::optional<KRError> validateSection(const std::shared_ptr<MWSection>& section,
                                           const std::string& name) const;
    // The section's name already holds the new one: the file follows it.
    void updateSection(const std::shared_ptr<MWSection>& section, Done completion = nullptr);
    // A rename that already happened on disk (the section holds the new name).
    void renameSectionInModel(const std::shared_ptr<MWSection>& section);
    void deleteSection(const std::shared_ptr<MWSection>& section, Done completion = nullptr);
    void deleteSectionWithoutDeletingFromFileSystem(const std::shared_ptr<MWSection>& section,
                                                    Done completion = nullptr);
    void _deleteSectionFromFileSystem(const std::shared_ptr<MWSection>& section);
    void _deleteSectionWithoutDeletingFromFileSystem(const std::shared_ptr<MWSection>& section);
    bool _reorderSection(const std::shared_ptr<MWSection>& section, const std::shared_ptr<MWSection>& after);
    void reorderSectionFrom(uint64_t from, uint64_t to, Done completion = nullptr);
    std::shared_ptr<MWSection> _moveExternalSection(const std::shared_ptr<MWSection>& section,
                                                    const std::optional<std::string>& newSectionName,
                                                    const std::shared_ptr<MWSection>& after);

    void moveSection(const std::shared_ptr<MWSection>& section, Done completion);
    void moveSection(const std::shared_ptr<MWSection>& section, bool showProgress, Done completion);
    void moveSection(const std::shared_ptr<MWSection>& section, const std::shared_ptr<MWSection>& after,
                     Done completion);
    void moveSection(const std::shared_ptr<MWSection>& section, const std::shared_ptr<MWSection>& after,
                     bool showProgress, Done completion);
    void moveSection(const std::shared_ptr<MWSection>& section,
                     const std::optional<std::string>& newSectionName,
                     const std::shared_ptr<MWSection>& after, bool showProgress, Done completion);
    void moveSectionAndKeepBoth(const std::shared_ptr<MWSection>& section, bool showProgress,
                                DoneWithSection completion);
    void moveSectionAndKeepBoth(const std::shared_ptr<MWSection>& section,
                                const std::shared_ptr<MWSection>& after, bool showProgress,
                                DoneWithSection completion);
    void moveSectionAndReplace(const std::shared_ptr<MWSection>& section,
                               const std::shared_ptr<MWSection>& after, bool showProgress, Done completion);

    void copySection(const std::shared_ptr<MWSection>& section, bool showProgress,
                     DoneWithSection completion);
    void copySection(const std::shared_ptr<MWSection>& section, const std::shared_ptr<MWSection>& after,
                     bool showProgress, DoneWithSection completion);
    void copySection(const std::shared_ptr<MWSection>& section,
                     const std::optional<std::string>& newSectionName,
                     const std::shared_ptr<MWSection>& after, bool showProgress, Done completion);
    void copySectionAndKeepBoth(const std::shared_ptr<MWSection>& section, bool showProgress,
                                DoneWithSection completion);
    void copySectionAndKeepBoth(const std::shared_ptr<MWSection>& section,
                                const std::shared_ptr<MWSection>& after, bool showProgress,
                                DoneWithSection completion);
    void copySectionAndReplace(const std::shared_ptr<MWSection>& section,
                               const std::shared_ptr<MWSection>& after, bool showProgress, Done completion);

    // ------------------------------------------------------------ section groups
    std::shared_ptr<MWSectionGroup> createSectionGroupSilently();
    std::shared_ptr<MWSectionGroup> createSectionGroupWithName(const std::string& name);
    void renameSectionGroupTo(const std::string& name, Done completion = nullptr);
    void renameSectionGroup(const std::shared_ptr<MWSectionGroup>& group, const std::string& name,
                            Done completion);
    void deleteSectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion = nullptr);
    std::optional<KRError> validateSectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                                                const std::string& name) const;
    bool _checkCopyOrMoveIntoSelf(const std::shared_ptr<MWSectionGroup>& group) const;
    bool canCopyOrMoveIntoSelf(const std::shared_ptr<MWSectionGroup>& group) const {
        return !_checkCopyOrMoveIntoSelf(group);
    }
    bool _checkReplaceIntoParent(const std::shared_ptr<MWSectionGroup>& group) const;
    bool _checkLockedSections(const std::shared_ptr<MWSectionGroup>& group) const;

    void moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion);
    void moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group, bool showProgress, Done completion);
    void moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                          const std::optional<std::string>& newSectionGroupName, bool showProgress,
                          Done completion);
    void moveSectionGroupAndKeepBoth(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                     DoneWithGroup completion);
    void moveSectionGroupAndReplace(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                    Done completion);
    void copySectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion);
    void copySectionGroup(const std::shared_ptr<MWSectionGroup>& group, bool showProgress, Done completion);
    void copySectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                          const std::optional<std::string>& newSectionGroupName, bool showProgress,
                          Done completion);
    void copySectionGroupAndKeepBoth(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                     DoneWithGroup completion);
    void copySectionGroupAndReplace(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                    Done completion);
    // Gives the new group's sections (and its groups' sections, below) the
    // order their namesakes have in the source group.
    void _sortSectionsBasedOnRecursive(const std::shared_ptr<MWSectionGroup>& source);
    // Builds a copy of the group's folder at `dir` in which every file has
    // new identifiers; `ancestor` is the identity of the table of contents
    // that will list the copy.
    void _copySGToTmpRecursive(const std::shared_ptr<MWSectionGroup>& group, const std::string& dir,
                               const KRUUID& ancestor);

protected:
    // Runs an operation's work on the store thread with the progress
    // overlay when asked; failures go to `onError`.
    void runOperation(bool showProgress, const std::string& status, const std::function<void()>& work,
                      const std::function<void(const std::exception_ptr&)>& onError);
    // Queues an operation on the store thread and runs it as runOperation
    // does. `work` answers whether it did its job; `completion` hears that
    // answer (false after a failure), and `success` is announced when true.
    void queueOperation(bool showProgress, const std::string& status, std::function<bool()> work,
                        std::function<void(const std::exception_ptr&)> onError, const std::string& success,
                        Done completion);
    // Takes a section file that arrived at `path` into the group, after
    // `after` (first when none); its header is linked to this group.
    std::shared_ptr<MWSection> _attachArrivedSection(const std::string& path,
                                                     const std::shared_ptr<MWSection>& after);
    // Takes a group folder that arrived at `path` into the tree.
    std::shared_ptr<MWSectionGroup> _attachArrivedGroup(const std::string& path);
    // A fresh folder in the notebook's stage folder for one operation.
    std::string _newStageFor(const std::string& operation);
    // What an operation needs to put this group back byte for byte: a copy
    // of its table of contents (in the stage folder) and its children's
    // ordering ids.
    struct TocSnapshot {
        std::string toc;
        std::string saved;
        bool existed = false;
        // Other tables of contents of the folder, which a write sets aside.
        std::vector<std::string> spares;
        // Files of the folder at that time, to tell what a write added.
        std::vector<std::string> files;
        std::vector<std::pair<std::shared_ptr<MWTocItem>, uint32_t>> ids;
    };
    TocSnapshot _snapshotToc();
    void _restoreToc(const TocSnapshot& snapshot);
    void _dropSnapshot(const TocSnapshot& snapshot);
    // The table of contents of this group, written now; throws when it
    // cannot be (the plain write only logs).
    void _writeOrThrow();

public:
    void _copyDataToContainerRoot(Root& root) const;
    bool _equalToTocContainerRoot(Root& root) const;
    bool _addOrUpdateTocModelItem(MWTocItem& item, Root& root,
                                  Korvanth::MSONESTORE::RevisionManifestNew& changes);

protected:
    // A read of a folder is running on this thread: nothing that is already
    // on disk gets rewritten meanwhile.
    static bool _isReading();
    DataModel* dataModel();
    bool folderWritable() const;
    // Moves a table-of-contents file out of the way under a backup name that
    // no reader takes for a table of contents; returns the new path.
    std::string setAside(const std::string& path, const std::string& why);
    void tidySpareTocs(const std::string& keep);

    mutable std::recursive_mutex syncRoot_;

private:
    uint64_t currentFileRevision_ = 0;
    std::optional<std::string> cachedPath_;
    bool is2007_ = false;
    bool enableHistory_ = false;
    bool dirty_ = false;
    bool tocMadeByRead_ = false;
    std::vector<std::shared_ptr<MWSection>> stubs_;
    std::vector<std::shared_ptr<MWSection>> sections_;
    std::vector<std::shared_ptr<MWSectionGroup>> groups_;
    std::shared_ptr<Korvanth::MSONE::TocObjectSpace> tocDataCached_;
    // The revision the cached contents were read at.
    MWRevisionBase tocDataBase_;
    std::vector<std::string> setAside_;
};

template <typename T>
std::string MWSectionGroup::_getNextTocItemName(const std::string& base,
                                                const std::vector<std::shared_ptr<T>>& list) {
    for (int i = 1; i <= kMaxNumberedName; ++i) {
        const std::string candidate = base + " " + std::to_string(i);
        bool taken = false;
        for (const auto& item : list)
            if (item && MWNamesEqualCaseInsensitive(item->name(), candidate)) taken = true;
        if (!taken) return candidate;
    }
    return base;
}

template <typename T>
std::string MWSectionGroup::_getUniqueTocItemName(const std::string& name,
                                                  const std::vector<std::shared_ptr<T>>& list) {
    auto taken = [&](const std::string& candidate) {
        for (const auto& item : list)
            if (item && MWNamesEqualCaseInsensitive(item->name(), candidate)) return true;
        return false;
    };
    std::string candidate = name;
    for (int i = 0; i < kMaxCopySuffixes && taken(candidate); ++i) candidate += " copy";
    return candidate;
}
