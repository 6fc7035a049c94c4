#include "shared/UtilsNS/KRFileManager.h"

#include <mutex>

#include "shared/UtilsNS/KRException.h"

struct KRFileManager::State {
    mutable std::mutex lock;
    RemovalGuard guard;
    ActionCallback action;
};

KRFileManager::KRFileManager() : state_(std::make_unique<State>()) {}

KRFileManager::~KRFileManager() = default;

std::shared_ptr<KRFileManager> KRFileManager::Shared() {
    static const std::shared_ptr<KRFileManager> shared = std::make_shared<KRFileManager>();
    return shared;
}

void KRFileManager::setOnRemovingAllowed(RemovalGuard guard) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->guard = std::move(guard);
}

KRFileManager::RemovalGuard KRFileManager::onRemovingAllowed() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->guard;
}

void KRFileManager::setOnAction(ActionCallback callback) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->action = std::move(callback);
}

KRFileManager::ActionCallback KRFileManager::onAction() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->action;
}

bool KRFileManager::perform(const std::function<bool()>& step) {
    const ActionCallback action = onAction();
    if (!action) return step();
    bool ran = false;
    bool result = false;
    action([&] {
        if (ran) return;
        ran = true;
        result = step();
    });
    return ran && result;
}

bool KRFileManager::createFileAtPath(const std::string& path, const std::string& contents) {
    return createFile(path, contents);
}

bool KRFileManager::removeItemAtPath(const std::string& path) {
    std::error_code error;
    return removeItem(path, error);
}

bool KRFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
    std::error_code error;
    return copyItem(from, to, error);
}

bool KRFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
    std::error_code error;
    return moveItem(from, to, error);
}

bool KRFileManager::removeItem(const std::string& path, std::error_code& error) {
    // A dangling link is an item too: ask for the item itself, not its target.
    std::error_code absent;
    if (!attributes(path, absent)) return true;
    const RemovalGuard guard = Shared()->onRemovingAllowed();
    if (guard && !guard(path)) throw KRException("Remove operation not allowed for path: '" + path + "'");
    if (!Platform::FileManager::removeItem(path, error)) throw KRException(error);
    return true;
}

bool KRFileManager::copyItem(const std::string& from, const std::string& to, std::error_code& error) {
    if (from == to && exists(from)) return true;
    const bool done = perform([&] { return Platform::FileManager::copyItem(from, to, error); });
    if (error) throw KRException(error);
    return done;
}

bool KRFileManager::moveItem(const std::string& from, const std::string& to, std::error_code& error) {
    if (from == to && exists(from)) return true;
    const bool done = perform([&] { return Platform::FileManager::moveItem(from, to, error); });
    if (error) throw KRException(error);
    return done;
}
