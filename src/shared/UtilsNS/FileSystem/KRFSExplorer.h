#pragma once
// The explorer of the local file system: drafts are file attributes, read
// without following symbolic links (a link to a folder is an item of its
// own, never a way into a cycle). Hidden items (names beginning with ".")
// are left out.

#include <memory>
#include <optional>
#include <string>

#include "platform/FileManager.h"
#include "shared/UtilsNS/Tree/KRTreeBuild.h"

// The base of storage managers that work through a file manager.
class KRFileSystemManager {
public:
    explicit KRFileSystemManager(std::shared_ptr<Platform::FileManager> fileManager)
        : fileManager_(std::move(fileManager)) {}
    virtual ~KRFileSystemManager() = default;
    const std::shared_ptr<Platform::FileManager>& fileManager() const { return fileManager_; }

private:
    std::shared_ptr<Platform::FileManager> fileManager_;
};

class KRFSExplorer : public KRFileSystemManager, public KRTreeExplorer {
public:
    using KRFileSystemManager::KRFileSystemManager;
    static std::shared_ptr<KRFSExplorer> newWithFileManager(
        std::shared_ptr<Platform::FileManager> fileManager) {
        return std::make_shared<KRFSExplorer>(std::move(fileManager));
    }

    // The item's attributes; null when nothing is at the path. The item
    // asked for is followed when it is a link (a tree may be rooted at a
    // linked folder); its children never are.
    KRTreeDraftPtr draftAtPath(const std::string& path) override;
    // Folders get only their type; other items their type, modification
    // time, size, change time and inode. A folder that cannot be listed
    // throws KRException; an entry gone between listing and reading is
    // skipped.
    Drafts childDraftsForNode(const KRTreeNodePtr& node, const std::string& path) override;
    // A KRTreeAttrNode holding the draft itself.
    KRTreeNodePtr nodeFromDraft(const KRTreeDraftPtr& draft) override;
};

// The attributes of the item; a symbolic link is followed only when asked.
// None when nothing is there, and `error` set for any other failure.
std::optional<KRFileAttrs> KRFileAttrsAtPath(const std::string& path, std::error_code& error,
                                             bool followLink = false);
