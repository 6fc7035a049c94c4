#pragma once
// What the storage browser needs of the subsystems around it, as interfaces:
// the application shell (navigation, alerts, dialogs), the sync service (the
// open notebooks of a storage, starting a notebook's sync), the notebook
// model (reserved and already open names), the folder picker that asks for a
// folder, and where work runs (main thread, background, after a delay).
// The application installs the real ones; tests install their own.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/addin/format/MWFormat.h"
class MWStorage;

// A page of the user interface, as the browser's logic sees it.
class MWViewController : public std::enable_shared_from_this<MWViewController> {
public:
    virtual ~MWViewController() = default;
    std::function<void()> closeHandler;
};
using MWViewControllerPtr = std::shared_ptr<MWViewController>;

class MWBrowserShell {
public:
    virtual ~MWBrowserShell() = default;
    virtual bool hasNavigationStack() const = 0;
    virtual std::vector<MWViewControllerPtr> navigationStack() const = 0;
    virtual void push(const MWViewControllerPtr& page, bool animated) = 0;
    // Makes the page the stack's only one.
    virtual void setOnly(const MWViewControllerPtr& page, bool animated) = 0;
    // Pops every page above `page`.
    virtual void popTo(const MWViewControllerPtr& page, bool animated) = 0;
    virtual void pop(bool animated) = 0;
    // Hands pages to whatever shows them when there is no stack.
    virtual void showVCs(const std::vector<MWViewControllerPtr>& pages) = 0;
    virtual void showWarning(const std::string& title, const std::string& message) = 0;
    // Closes the dialog the page belongs to.
    virtual void closeDialog(const MWViewControllerPtr& page) = 0;
};

class MWSyncService {
public:
    virtual ~MWSyncService() = default;
    // Storage paths to the open notebooks stored there (by name).
    virtual std::map<std::string, std::string> getNotebooksForStorage(
        const std::shared_ptr<MWStorage>& storage) = 0;
    virtual void startSyncAt(const std::string& path, const std::string& sid, bool isFolder,
                             const std::string& notebookName, const MWFormatPtr& handler) = 0;
};

class MWNotebookModel {
public:
    virtual ~MWNotebookModel() = default;
    // False for a name the store keeps for itself ("Inbox"); the store shows
    // its own alert.
    virtual bool checkOpenSystemReserved(const std::string& name) = 0;
    virtual bool findNotebookWithShortName(const std::string& name) = 0;
};

class MWFolderSelectorDelegate {
public:
    virtual ~MWFolderSelectorDelegate() = default;
    virtual void didSelectStorageFolder(const std::string& path) = 0;
    virtual void didErrorOccurred(const std::string& description) = 0;
};

class MWBrowserScheduler {
public:
    using Task = std::function<void()>;
    virtual ~MWBrowserScheduler() = default;
    virtual void main(Task task) = 0;
    virtual void mainAfter(double seconds, Task task) = 0;
    virtual void background(Task task) = 0;
    virtual void backgroundAfter(double seconds, Task task) = 0;
    // The application's: the main queue (Platform::MainQueue) and detached
    // worker threads that catch everything.
    static std::shared_ptr<MWBrowserScheduler> standard();
};

struct MWBrowserEnvironment {
    // Held weakly: the shell holds the pages, which hold the environment.
    std::weak_ptr<MWBrowserShell> shell;
    std::shared_ptr<MWSyncService> syncService;
    std::shared_ptr<MWNotebookModel> model;
    std::shared_ptr<MWBrowserScheduler> scheduler;
};
