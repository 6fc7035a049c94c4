#include "common/PellaryNS/Model/MWModel/MWNotebook.h"

#include <algorithm>
#include <limits>

#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "platform/MainQueue.h"

MWNotebook::MWNotebook(const std::shared_ptr<MWModelObjectBase>& parent,
                       std::shared_ptr<MWModelFileManager> fileManager)
    : MWSectionGroup(parent), fileManager_(std::move(fileManager)) {}

std::shared_ptr<MWNotebook> MWNotebook::newWithParentAndFileManager(
    const std::shared_ptr<MWModelObjectBase>& parent, std::shared_ptr<MWModelFileManager> fileManager) {
    const std::string folder = fileManager ? fileManager->monitoredPath() : std::string();
    auto notebook = std::make_shared<MWNotebook>(parent, std::move(fileManager));
    notebook->initGroupWithPath(folder);
    return notebook;
}

std::shared_ptr<MWModelFileManager> MWNotebook::fileManager() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return fileManager_;
}

void MWNotebook::setFileManager(std::shared_ptr<MWModelFileManager> manager) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    fileManager_ = std::move(manager);
}

MWFormatPtr MWNotebook::format() const {
    auto manager = fileManager();
    return manager ? manager->format() : nullptr;
}

void MWNotebook::setFileIdentityGuid(const KRUUID& value) {
    const KRUUID old = fileIdentityGuid();
    MWSectionGroup::setFileIdentityGuid(value);
    if (!old.isZero() && !old.sameGuid(value)) {
        std::weak_ptr<MWModelObjectBase> self = weak_from_this();
        const std::string oldText = old.osgstring();
        Platform::MainQueue::post([self, oldText] {
            if (self.lock())
                MWNotificationCenter::defaultCenter().post("NotebookGuidChanged", {{"oldGuid", oldText}});
        });
    }
}

bool MWNotebook::is2007() const {
    const auto own = sections();
    return std::any_of(own.begin(), own.end(), [](const auto& s) { return s->is2007(); });
}

bool MWNotebook::effectiveReadonly() {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return readonly_ || is2007() || closing_ || syncQueued_ || !unwritable_.empty();
}

bool MWNotebook::isReadonly() {
    return effectiveReadonly();
}

std::string MWNotebook::readonlyReason() {
    std::string word;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        if (readonly_)
            word = "read-only";
        else if (closing_)
            word = "syncing before close";
        else if (syncQueued_)
            word = "waiting for sync";
        else if (is2007())
            word = "read-only (legacy format)";
        else if (!unwritable_.empty())
            word = "read-only (online packaging)";
    }
    return word.empty() ? std::string() : "\"" + name() + "\" notebook is " + word;
}

void MWNotebook::changeFlag(bool& flag, bool value) {
    bool before = false;
    bool after = false;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        before = effectiveReadonly();
        flag = value;
        after = effectiveReadonly();
        if (before != after) announced_ = after;
    }
    if (before != after) MWNotificationCenter::defaultCenter().post("NotebookReadonlyChanged", {});
}

void MWNotebook::setIsReadonly(bool value) {
    changeFlag(readonly_, value);
}
void MWNotebook::setIsClosing(bool value) {
    changeFlag(closing_, value);
}
void MWNotebook::setIsSyncQueued(bool value) {
    changeFlag(syncQueued_, value);
}

void MWNotebook::noteUnwritableFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    unwritable_.insert(path);
}

void MWNotebook::announceReadonlyState() {
    bool post = false;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        const bool now = effectiveReadonly();
        post = announced_.value_or(false) != now;
        announced_ = now;
    }
    if (post) MWNotificationCenter::defaultCenter().post("NotebookReadonlyChanged", {});
}

std::string MWNotebook::storageType() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return storageType_;
}

void MWNotebook::setStorageType(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    storageType_ = value;
}

std::string MWNotebook::externalPath() {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    if (externalPath_.empty()) externalPath_ = path();
    return externalPath_;
}

void MWNotebook::setExternalPath(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    externalPath_ = value;
}

std::string MWNotebook::positioningSectionPath() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return positioningSectionPath_;
}

void MWNotebook::setPositioningSectionPath(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    positioningSectionPath_ = value;
}

int64_t MWNotebook::order() {
    auto store = modelRoot();
    if (!store || !store->dataModel()) return std::numeric_limits<int64_t>::max();
    const auto list = store->dataModel()->notebooks();
    auto it = std::find(list.begin(), list.end(), std::static_pointer_cast<MWNotebook>(shared_from_this()));
    return it == list.end() ? std::numeric_limits<int64_t>::max() : it - list.begin();
}
