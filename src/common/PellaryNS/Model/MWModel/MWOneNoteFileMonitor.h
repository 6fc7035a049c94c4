#pragma once
// Keeps the model in step with file operations that bypass it (a sync
// delivering sections and tables of contents, copies into a notebook,
// removals): each hook turns one reported change into model changes.

#include <memory>
#include <optional>
#include <string>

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

    std::shared_ptr<MWSectionGroup> findSectionGroupWithLocalPath(const std::string& path) const;
    std::shared_ptr<MWSection> findSectionWithLocalPath(const std::string& path) const;

private:
    std::weak_ptr<MWStore> store_;
};
