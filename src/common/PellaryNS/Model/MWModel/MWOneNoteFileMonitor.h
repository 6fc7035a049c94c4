#pragma once
// Keeps the model in step with file operations that bypass it (a sync
// delivering sections and tables of contents, copies into a notebook,
// removals): each hook turns one reported change into model changes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWModelFileManager;
class MWStore;
class MWSection;
class MWSectionGroup;

class MWOneNoteFileMonitor {
public:
    explicit MWOneNoteFileMonitor(const std::shared_ptr<MWStore>& store) : store_(store) {}

    // A table of contents is about to arrive at `to` from `from`: the
    // section headers delivered beside it ("<from>__headers") give the file
    // GUIDs that "FileList.xml" records for its folder.
    void beforeAddTocFrom(const std::optional<std::string>& from, const std::string& to);
    void beforeUpdateTocFrom(const std::optional<std::string>& from, const std::string& to) {
        beforeAddTocFrom(from, to);
    }
    // A table of contents arrived: a GUID another item already uses is
    // replaced, then the announced sections become stubs.
    void afterAddTocFrom(const std::optional<std::string>& from, const std::string& to);
    void afterUpdateTocFrom(const std::optional<std::string>& from, const std::string& to);
    void afterRemoveTocFrom(const std::string& path);
    // A section file arrived: it is linked to its group and attached.
    void afterAddSectionFrom(const std::optional<std::string>& from, const std::string& to);
    void afterAddSectionFrom(const std::optional<std::string>& from, const std::string& to,
                             const std::optional<std::string>& afterPath);
    // A section file went away without the model asking for it.
    void afterRemoveSectionFrom(const std::string& path);

    // The hooks below name the file manager that performs the operation
    // first; without one the OneNote format's rules apply.
    using Manager = std::shared_ptr<MWModelFileManager>;
    using Source = std::optional<std::string>;

    // A section-group folder is about to be made at `path` (copied from
    // `from` when given): the groups of the whole tree exist in the model
    // before any of its files arrives.
    void beforeCreateSectionGroupAt(const Manager& manager, const std::string& path, const Source& from);
    // The folder is in place: the group's identity is checked and the
    // section files that came with it are attached.
    void afterCreateSectionGroupAt(const Manager& manager, const std::string& path, const Source& from);
    // A section-group folder goes: the cache forgets it, the model drops the
    // group (or, for a notebook's own folder, the notebook).
    void beforeRemoveSectionGroupAt(const Manager& manager, const std::string& path);
    void afterRemoveSectionGroupAt(const Manager& manager, const std::string& path);
    // A section file is about to be replaced: unresolved conflict versions
    // are kept as numbered sibling copies, and a section whose file really
    // changes waits for its re-read.
    void beforeUpdateSectionFrom(const Manager& manager, const Source& from, const std::string& to);
    // The file was replaced: the section is read again.
    void afterUpdateSectionFrom(const Manager& manager, const Source& from, const std::string& to);
    // A section file was renamed within its folder (`newName` with its
    // extension).
    void afterRenameSection(const Manager& manager, const std::string& path, const std::string& newName);

    // An unresolved version of a file that a cloud service kept beside it.
    struct ConflictVersion {
        // Writes the version's contents to the path.
        std::function<void(const std::string& path)> copyTo;
        // Marks the version resolved (and removes it).
        std::function<void()> resolve;
    };
    // The platform's file-version service: the unresolved versions of a
    // file. None is installed here; this platform keeps no such versions.
    using ConflictVersionSource = std::function<std::vector<ConflictVersion>(const std::string& path)>;
    static void setConflictVersionSource(ConflictVersionSource source);
    // Keeps every unresolved version of `path` as "<name> <n>.<ext>" beside
    // it (n from 1, past names already taken); throws what failed.
    static void _keepConflictVersions(const std::string& path, const std::vector<ConflictVersion>& versions);

    std::shared_ptr<MWSectionGroup> findSectionGroupWithLocalPath(const std::string& path) const;
    std::shared_ptr<MWSection> findSectionWithLocalPath(const std::string& path) const;

private:
    std::weak_ptr<MWStore> store_;
};
