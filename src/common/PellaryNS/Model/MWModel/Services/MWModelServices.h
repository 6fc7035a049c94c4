#pragma once
// What the notebook model needs of the application around it: the data model
// of open notebooks with its events, the hierarchy cache, alerts, in-app
// notifications, the notification bus and the progress runner. These are the
// smallest forms that let the model run headless; the application's own
// subsystems replace them behind the same calls.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MWModelObjectBase;
class MWNotebook;
class MWSection;
class MWSectionGroup;
class MWStore;

// The local mirror of the notebook hierarchy. The model never depends on an
// answer from it; this base keeps nothing.
class HierarchyCache {
public:
    virtual ~HierarchyCache() = default;
    virtual void cacheSection(const std::shared_ptr<MWSection>&) {}
    virtual void cacheSectionWithChildren(const std::shared_ptr<MWSection>&) {}
    virtual void cachePage(const std::shared_ptr<MWModelObjectBase>& /*page*/, uint64_t /*index*/) {}
    virtual void removePage(const std::shared_ptr<MWModelObjectBase>& /*page*/) {}
    virtual void updateSectionLastModifiedDate(const std::shared_ptr<MWSection>&) {}
    virtual void cacheSectionGroup(const std::shared_ptr<MWSectionGroup>&) {}
    virtual void removeSection(const std::string& /*path*/) {}
    virtual void removeSectionGroup(const std::string& /*path*/) {}
    virtual void changeSectionFullNameCascade(const std::string& /*from*/, const std::string& /*to*/,
                                              const std::string& /*guid*/) {}
    virtual void fillSectionGroup(const std::shared_ptr<MWSectionGroup>&) {}
    virtual void updateNotebookLastModified(const std::string& /*path*/) {}
    virtual void cacheImportedNotebookAsLocal(const std::string& /*path*/) {}
    virtual void removeImportedNotebook(const std::string& /*path*/) {}
    // The stored search text of the page, or of one object on it (named by
    // its extended GUID text), is stale.
    virtual void invalidateIndexoraFor(const std::shared_ptr<MWModelObjectBase>& /*page*/) {}
    virtual void invalidateIndexoraForPageObjectId(const std::shared_ptr<MWModelObjectBase>& /*page*/,
                                                   const std::string& /*pageObjectId*/) {}
};

// The data model of open notebooks: the ordered notebook list and the events
// the model raises after each in-memory change. Each event goes to the
// delegate, when one is set, with its name ("onSectionAdded", ...).
class DataModel {
public:
    using Delegate =
        std::function<void(const std::string& event, const std::shared_ptr<MWModelObjectBase>& object)>;

    DataModel();
    virtual ~DataModel() = default;

    void setDelegate(Delegate delegate);
    std::vector<std::shared_ptr<MWNotebook>> notebooks() const;
    std::shared_ptr<HierarchyCache> cacheManager() const { return cache_; }
    void setCacheManager(std::shared_ptr<HierarchyCache> cache) { cache_ = std::move(cache); }

    // Repairs the notebook's file identity first, then appends it.
    void addNotebook(const std::shared_ptr<MWNotebook>& notebook, bool skipCache);
    void removeNotebook(const std::shared_ptr<MWNotebook>& notebook);
    std::shared_ptr<MWNotebook> findNotebookWithLocalPath(const std::string& path) const;

    void raiseSectionAdded(const std::shared_ptr<MWModelObjectBase>& o) { raise("onSectionAdded", o); }
    void raiseSectionRemoved(const std::shared_ptr<MWModelObjectBase>& o) { raise("onSectionRemoved", o); }
    void raiseSectionAddingComplete(const std::shared_ptr<MWModelObjectBase>& o) {
        raise("onSectionAddingComplete", o);
    }
    void raiseSectionChanged(const std::shared_ptr<MWModelObjectBase>& o) { raise("onSectionChanged", o); }
    void raiseSectionPagesReloaded(const std::shared_ptr<MWModelObjectBase>& o) {
        raise("onSectionPagesReloaded", o);
    }
    void raiseSectionGUIDChanged(const std::shared_ptr<MWModelObjectBase>& o, const std::string&,
                                 const std::string&) {
        raise("onSectionGUIDChanged", o);
    }
    void raisePageAdded(const std::shared_ptr<MWModelObjectBase>& o) { raise("onPageAdded", o); }
    void raisePageRemoved(const std::shared_ptr<MWModelObjectBase>& o) { raise("onPageRemoved", o); }
    void raisePageChanged(const std::shared_ptr<MWModelObjectBase>& o) { raise("onPageChanged", o); }
    void raiseSectionGroupAdded(const std::shared_ptr<MWModelObjectBase>& o) {
        raise("onSectionGroupAdded", o);
    }
    void raiseSectionGroupRemoved(const std::shared_ptr<MWModelObjectBase>& o) {
        raise("onSectionGroupRemoved", o);
    }
    // A notebook's change goes out as onNotebookChanged.
    void raiseSectionGroupChanged(const std::shared_ptr<MWModelObjectBase>& o);
    void raiseEvent(const std::string& event, const std::shared_ptr<MWModelObjectBase>& o) {
        raise(event, o);
    }

private:
    void raise(const std::string& event, const std::shared_ptr<MWModelObjectBase>& object);

    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<MWNotebook>> notebooks_;
    Delegate delegate_;
    std::shared_ptr<HierarchyCache> cache_;
};

// Warning alerts. The model may raise one on any thread; it is always handed
// to the main-thread scheduler, which shows it (headless: records it).
class MWAlerts {
public:
    struct Alert {
        std::string title;
        std::string message;
    };
    static void showWarningAlert(const std::string& title, const std::string& message);
    // What the headless sink received, oldest first.
    static std::vector<Alert> shown();
    static void clear();
};

// The in-process notification bus: names and user-info keys as the model
// posts them ("NotebookReadonlyChanged", "NotebookGuidChanged" with "oldGuid").
class MWNotificationCenter {
public:
    using UserInfo = std::map<std::string, std::string>;
    using Observer = std::function<void(const std::string& name, const UserInfo& userInfo)>;

    static MWNotificationCenter& defaultCenter();
    // Returns a token for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    void removeObserver(int token);
    void post(const std::string& name, const UserInfo& userInfo = {});

    // Notifications about one object ("NotebookReadonlyChanged" names its
    // notebook) carry it along; observers of the name alone hear them too.
    using ObjectObserver = std::function<void(const std::string& name, const std::shared_ptr<void>& object,
                                              const UserInfo& userInfo)>;
    int addObjectObserver(const std::string& name, ObjectObserver observer);
    void postWithObject(const std::string& name, const std::shared_ptr<void>& object,
                        const UserInfo& userInfo = {});

private:
    std::mutex lock_;
    int next_ = 1;
    std::map<int, std::pair<std::string, Observer>> observers_;
    std::map<int, std::pair<std::string, ObjectObserver>> objectObservers_;
};

// In-application success notifications (headless: recorded).
class NotificationsController {
public:
    static void showSuccess(const std::string& text);
    static std::vector<std::string> shown();
    static void clear();
};

// Long work with a delayed progress overlay. The work always runs, at once,
// on the calling thread, whether or not there is a window to show progress
// in; an exception it throws goes to `onError` (or is logged without one).
class MWProgress {
public:
    static void showDelayedProgressExecuting(const std::function<void()>& work, const std::string& status,
                                             const std::function<void(const std::exception_ptr&)>& onError);
};

// One log line of the model (project "PellaryNS_OSX"); level 1 for failures,
// 2 for progress and detail.
void MWModelLog(int level, const std::string& message, const char* file = __builtin_FILE(),
                const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());
