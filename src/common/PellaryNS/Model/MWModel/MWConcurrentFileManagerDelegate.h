#pragma once
// What a notebook tells the part of the model that keeps the tree in step
// with its folder: one call per kind of item (section group folder, section
// file, table of contents) and per step (before/after adding, removing,
// replacing or renaming). The notebook has already filtered and classified
// the report; every call names the notebook's file manager first. Calls
// arrive on the store thread.

#include <memory>
#include <optional>
#include <string>

class MWOneNoteFileManager;
using MWModelFileManager = MWOneNoteFileManager;
class MWOneNoteFileMonitor;

class MWConcurrentFileManagerDelegate {
public:
    using Manager = std::shared_ptr<MWModelFileManager>;
    using Source = std::optional<std::string>;

    virtual ~MWConcurrentFileManagerDelegate() = default;

    virtual void beforeCreateSectionGroupAt(const Manager&, const std::string& /*path*/,
                                            const Source& /*from*/) {}
    virtual void afterCreateSectionGroupAt(const Manager&, const std::string& /*path*/,
                                           const Source& /*from*/) {}
    virtual void beforeRemoveSectionGroupAt(const Manager&, const std::string& /*path*/) {}
    virtual void afterRemoveSectionGroupAt(const Manager&, const std::string& /*path*/) {}

    virtual void beforeAddSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    // The next section file added goes after the section at `afterPath`
    // (first when no section has that path).
    virtual void beforeAddSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/,
                                      const std::string& /*afterPath*/) {}
    virtual void afterAddSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void afterAddSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/,
                                     const std::string& /*afterPath*/) {}
    virtual void beforeRemoveSectionFrom(const Manager&, const std::string& /*path*/) {}
    virtual void afterRemoveSectionFrom(const Manager&, const std::string& /*path*/) {}
    virtual void beforeUpdateSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void afterUpdateSectionFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void beforeRenameSection(const Manager&, const std::string& /*path*/,
                                     const std::string& /*newName*/) {}
    virtual void afterRenameSection(const Manager&, const std::string& /*path*/,
                                    const std::string& /*newName*/) {}

    virtual void beforeAddTocFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void afterAddTocFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void beforeRemoveTocFrom(const Manager&, const std::string& /*path*/) {}
    virtual void afterRemoveTocFrom(const Manager&, const std::string& /*path*/) {}
    virtual void beforeUpdateTocFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
    virtual void afterUpdateTocFrom(const Manager&, const Source& /*from*/, const std::string& /*to*/) {}
};

// Hands the notebook's reports to the store's file-operation monitor, for
// the steps the monitor reacts to.
class MWFileMonitorDelegate : public MWConcurrentFileManagerDelegate {
public:
    explicit MWFileMonitorDelegate(std::shared_ptr<MWOneNoteFileMonitor> monitor)
        : monitor_(std::move(monitor)) {}

    void beforeAddTocFrom(const Manager&, const Source& from, const std::string& to) override;
    void beforeUpdateTocFrom(const Manager&, const Source& from, const std::string& to) override;
    void afterAddTocFrom(const Manager&, const Source& from, const std::string& to) override;
    void afterUpdateTocFrom(const Manager&, const Source& from, const std::string& to) override;
    void afterRemoveTocFrom(const Manager&, const std::string& path) override;
    void afterAddSectionFrom(const Manager&, const Source& from, const std::string& to) override;
    void afterAddSectionFrom(const Manager&, const Source& from, const std::string& to,
                             const std::string& afterPath) override;
    void afterRemoveSectionFrom(const Manager&, const std::string& path) override;
    void beforeCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                    const Source& from) override;
    void afterCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                   const Source& from) override;
    void beforeRemoveSectionGroupAt(const Manager& manager, const std::string& path) override;
    void afterRemoveSectionGroupAt(const Manager& manager, const std::string& path) override;
    void beforeUpdateSectionFrom(const Manager& manager, const Source& from, const std::string& to) override;
    void afterUpdateSectionFrom(const Manager& manager, const Source& from, const std::string& to) override;
    void afterRenameSection(const Manager& manager, const std::string& path,
                            const std::string& newName) override;

private:
    std::shared_ptr<MWOneNoteFileMonitor> monitor_;
};
