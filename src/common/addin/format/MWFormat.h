#pragma once
// The two notebook folder formats: OneNote's (.one sections beside one
// .onetoc2 table of contents, one sub-folder per section group) and the
// product container's (.pyldoc and .pyltoc, with each section's large
// attachments in a folder beside it named after the section file plus
// "__files"). The traits answer every question about names; the formats,
// their walk strategies and the format manager tell which format a file or
// folder belongs to.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/addin/format/MWImage.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

class KRFileManager;
class MWOneNoteFileManager;

namespace Korvanth::MSONE {
class Facade;
}
namespace Korvanth::MSONESTORE {
class ISecurityContext;
}

// What a document facade calls around each revision it writes to a file of
// a notebook folder.
struct MWRevisionHooks {
    std::function<void()> before;
    std::function<void()> after;
};

class MWOneNoteTraits : public std::enable_shared_from_this<MWOneNoteTraits> {
public:
    using RevisionCallback =
        std::function<void(const std::string& path, const std::shared_ptr<KRFileManager>& fileManager)>;

    virtual ~MWOneNoteTraits() = default;

    virtual std::string fileExtensionForSection() const { return "one"; }
    virtual std::string fileExtensionForTOC() const { return "onetoc2"; }
    // The resource project that holds the format's images.
    virtual std::string resourceProject() const { return "AF_OneNoteNS_OSX"; }

    std::string fileNameForSection(const std::string& name) const;
    std::string fileNameForTOC(const std::string& name) const;
    // The name less its last extension; a name too short to carry one gives "".
    std::string sectionFromFileName(const std::string& fileName) const;
    std::string tocFromFileName(const std::string& fileName) const;

    // Suffix tests on the whole text, case-sensitive; bare names work too.
    bool isPathToSection(const std::string& path) const;
    // Also the iCloud Drive placeholder of a table of contents (".icloud").
    bool isPathToTOC(const std::string& path) const;
    bool isPathToFile(const std::string& path) const;
    virtual bool isPathToGroup(const std::string& path) const;
    // A folder that holds at least one section or table of contents.
    bool isPathToNotebook(const std::string& folder) const;

    // Called around every revision written to a file of a notebook folder
    // (read when the write happens, so they may be set at any time).
    void setOnBeforWriteRevision(RevisionCallback callback);
    void setOnAfterWriteRevision(RevisionCallback callback);
    RevisionCallback onBeforWriteRevision() const;
    RevisionCallback onAfterWriteRevision() const;

    // The hooks for a facade of `path` opened through `fileManager`: none
    // unless the manager watches a notebook folder and the file lies inside
    // it. Each hook keeps the traits, the path and the manager alive and
    // looks the callback up when it fires, so callbacks set later count.
    // The traits must be owned by a shared pointer.
    std::optional<MWRevisionHooks> revisionHooksFor(const std::string& path,
                                                    const std::shared_ptr<KRFileManager>& fileManager) const;

    // The document facade of a section or table-of-contents file of this
    // format, opened through `fileManager` (the shared one when null), with
    // the revision-write hooks installed when the file lies in the folder
    // the manager watches.
    std::shared_ptr<Korvanth::MSONE::Facade> facadeWithPath_FileManager_AndSecurityContext(
        const std::string& path, const std::shared_ptr<KRFileManager>& fileManager,
        std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const;

    // A new file manager of the format watching the folder.
    virtual std::shared_ptr<MWOneNoteFileManager> fileManagerAtMonitoredPath(const std::string& folder) const;

protected:
    virtual std::shared_ptr<Korvanth::MSONE::Facade> makeFacade(
        const std::string& path, const std::shared_ptr<KRFileManager>& fileManager,
        std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const;

private:
    mutable std::mutex lock_;
    RevisionCallback before_;
    RevisionCallback after_;
};

class MWPellaryTraits : public MWOneNoteTraits {
public:
    std::string fileExtensionForSection() const override { return "pyldoc"; }
    std::string fileExtensionForTOC() const override { return "pyltoc"; }
    std::string resourceProject() const override { return "AF_PellaryNS_OSX"; }
    std::string filesSuffix() const { return "__files"; }
    std::string filesSuffixEx() const { return ".pyldoc__files"; }

    // Attachment folders, and the folders directly inside them, are no groups.
    bool isPathToGroup(const std::string& path) const override;
    bool isPathToAttachDir(const std::string& path) const;
    // The path lies directly inside an attachments folder.
    bool isPathToAttach(const std::string& path) const;
    std::string pathToAttachDirForSection(const std::string& sectionPath) const;
    // "" for a folder that is no attachments folder.
    std::string pathToSectionForAttachDir(const std::string& dirPath) const;
    std::shared_ptr<MWOneNoteFileManager> fileManagerAtMonitoredPath(
        const std::string& folder) const override;

protected:
    // The product container's facade.
    std::shared_ptr<Korvanth::MSONE::Facade> makeFacade(
        const std::string& path, const std::shared_ptr<KRFileManager>& fileManager,
        std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) const override;
};

class MWOneNote;
using MWFormatPtr = std::shared_ptr<MWOneNote>;
using MWFormatList = std::shared_ptr<std::vector<MWFormatPtr>>;

class MWOneNote {
public:
    MWOneNote();
    virtual ~MWOneNote() = default;
    MWOneNote(const MWOneNote&) = delete;
    MWOneNote& operator=(const MWOneNote&) = delete;

    static MWFormatPtr Format();

    virtual std::string name() const { return "OneNote"; }
    virtual std::shared_ptr<MWOneNoteTraits> traits() const { return traits_; }
    virtual KRTreeStrategyPtr strategy() const;
    // Loaded from the format's resources at each call; empty when missing.
    MWImage logo() const;
    MWImage icon() const;
    // The identifiers of the storages a notebook of this format may live on.
    virtual std::set<std::string> supportedStorages() const;

    static bool isFileAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats);
    static bool isSectionAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats);
    static bool isTOCAtPath(const std::string& path, const std::vector<MWFormatPtr>& formats);
    // A folder that holds a table of contents of one of the formats (a folder
    // of sections alone does not count here).
    static bool isNotebookAtPath(const std::string& folder, const std::vector<MWFormatPtr>& formats);

    // False when the file's folder is a OneNote notebook.
    static bool checkParentIsNotNotebook(const std::string& path);
    // False when the folder or one of its ancestors (up to, not including,
    // "/") is a OneNote notebook.
    static bool checkNoAncestorIsNotebook(const std::string& path);
    // False when a folder below, at any depth, is a OneNote notebook; hidden
    // entries are skipped.
    static bool checkNoSubFolderIsNotebook(const std::string& path);

protected:
    explicit MWOneNote(std::shared_ptr<MWOneNoteTraits> traits);

private:
    std::shared_ptr<MWOneNoteTraits> traits_;
    mutable std::once_flag strategyOnce_;
    mutable KRTreeStrategyPtr strategy_;
};

class MWPellary : public MWOneNote {
public:
    MWPellary();
    static MWFormatPtr Format();

    std::string name() const override { return "Pellary"; }
    KRTreeStrategyPtr strategy() const override;
    std::set<std::string> supportedStorages() const override;

    // The product container when its traits accept the folder (or file),
    // else OneNote.
    static MWFormatPtr formatForDirAtPath(const std::string& folder);
    static MWFormatPtr formatForFileAtPath(const std::string& path);

private:
    mutable std::once_flag strategyOnce_;
    mutable KRTreeStrategyPtr strategy_;
};

// Which files and folders a walk over a notebook folder visits.
class MWOneNoteStrategy : public KRTreeStrategy {
public:
    virtual MWFormatPtr format() const { return MWOneNote::Format(); }
    virtual bool shouldProcessDir(bool isDir, const std::string& path, bool whenSync) const;
    bool shouldProcessIter(const KRTreeIter& iter) const;
    bool shouldGoDownWithIter(const KRTreeIter& iter) const override;
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

class MWPellaryStrategy : public MWOneNoteStrategy {
public:
    MWFormatPtr format() const override { return MWPellary::Format(); }
    // A sync also visits what the OneNote rule refuses, except what lies
    // directly inside an attachments folder; the files there it does visit.
    bool shouldProcessDir(bool isDir, const std::string& path, bool whenSync) const override;
};

class MWFormatManager {
public:
    // Keeps the caller's list (shared, not copied) and registers the product
    // container and then OneNote when they are missing.
    explicit MWFormatManager(MWFormatList formats);
    static std::shared_ptr<MWFormatManager> newWithFormats(MWFormatList formats);

    const MWFormatList& formats() const { return formats_; }
    // OneNote when no format accepts the path.
    MWFormatPtr formatForFileAtPath(const std::string& path) const;
    MWFormatPtr formatForNotebookAtPath(const std::string& folder) const;

    bool isFileAtPath(const std::string& path) const;
    bool isSectionAtPath(const std::string& path) const;
    bool isTOCAtPath(const std::string& path) const;
    bool isNotebookAtPath(const std::string& folder) const;

private:
    MWFormatList formats_;
};

// Links of the "onenote" scheme name a web address behind the scheme. The
// storages reached through such links (MWOneNoteStorage) strip them with this.
namespace MWOneNoteLink {
// The address less the first of "onenote:///", "onenote://", "onenote:/",
// "onenote:" it starts with; unchanged when none.
std::string stripOneNoteURL(const std::string& url);
bool canOpenURL(const std::string& url);
}  // namespace MWOneNoteLink
