#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

#include <algorithm>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/Log/PYLogEntry.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

void MWModelLog(int level, const std::string& message, const char* file, const char* function, int line) {
    auto entry = PYLogEntry::newInProjectCalled("PellaryNS_OSX", file, function, static_cast<uint64_t>(line),
                                                level, {}, [message] { return message; });
    PYLogMain::Shared().passEntry(entry);
}

// ---------------------------------------------------------------- DataModel

DataModel::DataModel() : cache_(std::make_shared<HierarchyCache>()) {}

void DataModel::setDelegate(Delegate delegate) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    delegate_ = std::move(delegate);
}

std::vector<std::shared_ptr<MWNotebook>> DataModel::notebooks() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return notebooks_;
}

void DataModel::addNotebook(const std::shared_ptr<MWNotebook>& notebook, bool) {
    if (!notebook) return;
    notebook->checkAndFixGuid();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        notebooks_.push_back(notebook);
    }
    raise("onNotebookAdded", notebook);
    raise("onModelChanged", notebook);
}

void DataModel::removeNotebook(const std::shared_ptr<MWNotebook>& notebook) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    notebooks_.erase(std::remove(notebooks_.begin(), notebooks_.end(), notebook), notebooks_.end());
}

std::shared_ptr<MWNotebook> DataModel::findNotebookWithLocalPath(const std::string& path) const {
    for (const auto& notebook : notebooks())
        if (notebook->path() == path) return notebook;
    return nullptr;
}

void DataModel::raiseSectionGroupChanged(const std::shared_ptr<MWModelObjectBase>& object) {
    raise(std::dynamic_pointer_cast<MWNotebook>(object) ? "onNotebookChanged" : "onSectionGroupChanged",
          object);
}

void DataModel::raise(const std::string& event, const std::shared_ptr<MWModelObjectBase>& object) {
    Delegate delegate;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        delegate = delegate_;
    }
    if (delegate) delegate(event, object);
}

// ---------------------------------------------------------------- alerts

namespace {

std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}
std::vector<MWAlerts::Alert>& alertSink() {
    static std::vector<MWAlerts::Alert> alerts;
    return alerts;
}
std::vector<std::string>& successSink() {
    static std::vector<std::string> shown;
    return shown;
}

}  // namespace

void MWAlerts::showWarningAlert(const std::string& title, const std::string& message) {
    // Never shown from the thread that raised it: the main thread owns the UI.
    Platform::MainQueue::post([title, message] {
        std::lock_guard<std::mutex> guard(sinkLock());
        alertSink().push_back({title, message});
    });
}

std::vector<MWAlerts::Alert> MWAlerts::shown() {
    std::lock_guard<std::mutex> guard(sinkLock());
    return alertSink();
}

void MWAlerts::clear() {
    std::lock_guard<std::mutex> guard(sinkLock());
    alertSink().clear();
}

void NotificationsController::showSuccess(const std::string& text) {
    Platform::MainQueue::post([text] {
        std::lock_guard<std::mutex> guard(sinkLock());
        successSink().push_back(text);
    });
}

std::vector<std::string> NotificationsController::shown() {
    std::lock_guard<std::mutex> guard(sinkLock());
    return successSink();
}

void NotificationsController::clear() {
    std::lock_guard<std::mutex> guard(sinkLock());
    successSink().clear();
}

// ---------------------------------------------------------------- notifications

MWNotificationCenter& MWNotificationCenter::defaultCenter() {
    static MWNotificationCenter center;
    return center;
}

int MWNotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard<std::mutex> guard(lock_);
    const int token = next_++;
    observers_[token] = {name, std::move(observer)};
    return token;
}

void MWNotificationCenter::removeObserver(int token) {
    std::lock_guard<std::mutex> guard(lock_);
    observers_.erase(token);
    objectObservers_.erase(token);
}

void MWNotificationCenter::post(const std::string& name, const UserInfo& userInfo) {
    std::vector<Observer> targets;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [token, observer] : observers_)
            if (observer.first == name) targets.push_back(observer.second);
    }
    for (const auto& observer : targets) {
        try {
            observer(name, userInfo);
        } catch (const std::exception& e) {
            MWModelLog(1, "Notification observer of " + name + " failed: " + e.what());
        } catch (...) {
            MWModelLog(1, "Notification observer of " + name + " failed");
        }
    }
}

// ---------------------------------------------------------------- progress

void MWProgress::showDelayedProgressExecuting(const std::function<void()>& work, const std::string& status,
                                              const std::function<void(const std::exception_ptr&)>& onError) {
    try {
        if (work) work();
    } catch (...) {
        if (onError) {
            onError(std::current_exception());
        } else {
            MWModelLog(1, "Work failed under progress: " + status);
        }
    }
}

// ---------------------------------------------------------------- notifications about one object

int MWNotificationCenter::addObjectObserver(const std::string& name, ObjectObserver observer) {
    std::lock_guard<std::mutex> guard(lock_);
    const int token = next_++;
    objectObservers_[token] = {name, std::move(observer)};
    return token;
}

void MWNotificationCenter::postWithObject(const std::string& name, const std::shared_ptr<void>& object,
                                          const UserInfo& userInfo) {
    post(name, userInfo);
    std::vector<ObjectObserver> targets;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [token, observer] : objectObservers_)
            if (observer.first == name) targets.push_back(observer.second);
    }
    for (const auto& observer : targets) {
        try {
            observer(name, object, userInfo);
        } catch (const std::exception& e) {
            MWModelLog(1, "Notification observer of " + name + " failed: " + e.what());
        } catch (...) {
            MWModelLog(1, "Notification observer of " + name + " failed");
        }
    }
}
