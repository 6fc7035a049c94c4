#pragma once
// KRFileManager: the object layer's file manager, as far as the engine needs
// it so far. It is a platform file manager, so it can be installed as the
// process's shared one (Platform::FileManager::install), and then every engine
// file operation goes through it:
// - a confirmed removal must be allowed by the removal guard of the shared
//   instance;
// - a copy or move replaces whatever is at the destination, and can be handed
//   to an action callback that performs (or refuses) it;
// - platform errors of these operations are thrown as KRException.

#include <functional>
#include <memory>
#include <string>

#include "platform/FileManager.h"

class KRFileManager : public Platform::FileManager {
public:
    // Receives the full path about to be removed; true allows the removal.
    using RemovalGuard = std::function<bool(const std::string& path)>;
    // One primitive step of an operation.
    using Step = std::function<void()>;
    // Receives each step and must call it, once, for it to happen; a step it
    // does not call counts as failed. It may throw to abort the operation.
    using ActionCallback = std::function<void(const Step& step)>;

    KRFileManager();
    ~KRFileManager() override;

    // The process-wide instance.
    static std::shared_ptr<KRFileManager> Shared();

    // Only the guard set on the shared instance is consulted, whichever
    // instance removes. Without one every removal is allowed.
    void setOnRemovingAllowed(RemovalGuard guard);
    RemovalGuard onRemovingAllowed() const;
    void setOnAction(ActionCallback callback);
    ActionCallback onAction() const;

    // Creates the file with `contents`, replacing an existing one; true when
    // it was created. (Linux keeps no hidden flag to clear.)
    bool createFileAtPath(const std::string& path, const std::string& contents);
    // Confirmed removal. True at once when nothing is at the path; throws
    // KRException "Remove operation not allowed for path: '<path>'" when the
    // guard refuses (the item stays), or the platform error.
    bool removeItemAtPath(const std::string& path);
    // True at once for an existing item copied or moved onto itself;
    // otherwise the destination is replaced. Throws the platform error.
    bool copyItemAtPath(const std::string& from, const std::string& to);
    bool moveItemAtPath(const std::string& from, const std::string& to);

    // The platform operations with the behaviour above; a platform error is
    // stored in `error` and then thrown.
    bool removeItem(const std::string& path, std::error_code& error) override;
    bool moveItem(const std::string& from, const std::string& to, std::error_code& error) override;
    bool copyItem(const std::string& from, const std::string& to, std::error_code& error) override;
    using Platform::FileManager::copyItem;
    using Platform::FileManager::moveItem;
    using Platform::FileManager::removeItem;

private:
    // Runs `step` directly, or through the action callback when one is set;
    // false when the callback did not run it.
    bool perform(const std::function<bool()>& step);

    struct State;
    std::unique_ptr<State> state_;
};
