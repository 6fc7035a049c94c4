#pragma once
// The section group at the root of a notebook folder: it owns the folder's
// file manager, knows where the notebook lives for the user and on which
// storage, and whether (and why) it is read-only.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"

class MWNotebook : public MWSectionGroup {
public:
    MWNotebook(const std::shared_ptr<MWModelObjectBase>& parent,
               std::shared_ptr<MWModelFileManager> fileManager);
    static std::shared_ptr<MWNotebook> newWithParentAndFileManager(
        const std::shared_ptr<MWModelObjectBase>& parent, std::shared_ptr<MWModelFileManager> fileManager);

    std::shared_ptr<MWModelFileManager> fileManager() const;
    void setFileManager(std::shared_ptr<MWModelFileManager> manager);
    std::shared_ptr<MWModelFileManager> fi1eManager() override { return fileManager(); }
    MWFormatPtr format() const;

    bool isNotebook() const override { return true; }
    std::string pathInNotebook() const override { return {}; }
    std::string shortDisplayPathWithSeparator(const std::string&) const override { return shortName(); }
    void setFileIdentityGuid(const KRUUID& value) override;

    // ------------------------------------------------------------ read-only
    bool is2007() const;
    bool isReadonly() override;
    std::string readonlyReason() override;
    void setIsReadonly(bool value);
    void setIsClosing(bool value);
    void setIsSyncQueued(bool value);
    // A file of the notebook that nothing here can write (online
    // packaging): the notebook stays read-only so nothing is written over it.
    void noteUnwritableFile(const std::string& path);
    // Posts "NotebookReadonlyChanged" when the effective state differs from
    // the one last announced (after a read found a legacy section, say).
    void announceReadonlyState();

    std::string storageType() const;
    void setStorageType(const std::string& value);
    std::string externalPath();
    void setExternalPath(const std::string& value);
    std::string positioningSectionPath() const;
    void setPositioningSectionPath(const std::string& value);
    // Index in the open notebooks, or the largest value when not listed.
    int64_t order();

    void save() { write(); }

private:
    bool effectiveReadonly();
    void changeFlag(bool& flag, bool value);

    mutable std::recursive_mutex notebookLock_;
    std::shared_ptr<MWModelFileManager> fileManager_;
    bool readonly_ = false;
    bool closing_ = false;
    bool syncQueued_ = false;
    std::optional<bool> announced_;
    std::set<std::string> unwritable_;
    std::string storageType_;
    std::string externalPath_;
    std::string positioningSectionPath_;
};
