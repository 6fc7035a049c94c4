#include "shared/UtilsNS/KRFileManager.h"

#include <execinfo.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/utils/FSManager.h"

namespace fs = std::filesystem;

struct KRFileManager::State {
    mutable std::mutex lock;
    RemovalGuard guard;
    ActionCallback action;
    bool nopAsError = false;
};

namespace {

constexpr char kProject[] = "UtilsNS_OSX";
// How many frames of the remover's stack the removal log keeps at most.
constexpr int kMaxStackFrames = 64;

std::error_code errnoCode(int number) {
    return std::error_code(number, std::generic_category());
}

bool lexists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

// The name the removal log filters stack lines by: the running program's
// file name.
const std::string& applicationName() {
    static const std::string name = [] {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        return error ? std::string() : self.filename().string();
    }();
    return name;
}

struct StackCapture {
    void* frames[kMaxStackFrames];
    int count = 0;
};

// The remover's stack lines that belong to the program itself (library
// frames are left out), from the caller of the removal on.
std::string stackLines(const StackCapture& stack) {
    std::string text = "(\n";
    char** symbols = ::backtrace_symbols(stack.frames, stack.count);
    if (!symbols) return "()";
    const std::string& app = applicationName();
    for (int i = 0; i < stack.count; ++i) {
        const std::string line = symbols[i];
        if (!app.empty() && line.find(app) == std::string::npos) continue;
        text += "    \"" + line + "\",\n";
    }
    ::free(symbols);
    if (text.size() > 2) text.erase(text.size() - 2, 1);
    return text + ")";
}

void logRemoval(std::string message, bool withStack) {
    auto stack = std::make_shared<StackCapture>();
    // The addresses are taken now, on the remover's thread; turning them
    // into text waits until a pipe writes the entry.
    if (withStack) stack->count = ::backtrace(stack->frames, kMaxStackFrames);
    PYLogContext context{{PYLOG_cFILEMARK, std::string("Remv")},
                         {PYLOG_cFILEPATH, KRFileManager::pathToRemoveLog()}};
    PYLogMain::Shared().passEntry(
        PYLogEntry::newInProjectCalled(kProject, __FILE__, __PRETTY_FUNCTION__, __LINE__, 1,
                                       std::move(context), [message = std::move(message), stack, withStack] {
                                           return withStack ? message + "\n" + stackLines(*stack) : message;
                                       }));
}

void logError(const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        kProject, __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [message] { return message; }));
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Path as the removal log shows it: without the home folder in front.
std::string displayPath(const std::string& path) {
    const std::string home = MWPathConst::toData();
    if (home.size() > 1 && startsWithFolder(path, home)) return path.substr(home.size());
    return path;
}

std::string logPath(const std::string& folder) {
    return join(folder, MWPathConst::timestamp() + ".log");
}

// File systems whose data lives on another machine.
bool isNetworkFileSystem(long type) {
    switch (static_cast<unsigned long>(type)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case CODA_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case 0x00C36400UL:  // Ceph
        case 0x01021997UL:  // 9p
            return true;
        default:
            return false;
    }
}

// Whether the block device behind the path says it is removable; none when
// the path has no block device of its own (tmpfs, overlay, network).
std::optional<bool> removableDevice(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::error_code error;
    fs::path node = fs::canonical(device, error);
    if (error) return std::nullopt;
    // A partition keeps the flag on its disk, one folder up.
    for (int up = 0; up < 2 && !node.empty(); ++up, node = node.parent_path()) {
        std::ifstream flag(node / "removable");
        int value = 0;
        if (flag >> value) return value != 0;
    }
    return std::nullopt;
}

}  // namespace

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

bool KRFileManager::nopAsError() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->nopAsError;
}

void KRFileManager::setNopAsError(bool value) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->nopAsError = value;
}

std::string KRFileManager::pathToRemoveLog() {
    static const std::string path = logPath(MWPathConst::toRemvLogs());
    return path;
}

std::string KRFileManager::pathToDefaultLog() {
    static const std::string path = logPath(MWPathConst::toDefaultLogs());
    return path;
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

bool KRFileManager::hasItem(const std::string& path) {
    // A dangling link is an item too: ask for the item itself, not its target.
    std::error_code absent;
    return attributes(path, absent).has_value();
}

bool KRFileManager::createDirectoryAtPath(const std::string& path, bool intermediate,
                                          std::error_code& error) {
    if (!nopAsError() && isFolder(path)) return true;
    if (lexists(path) && !isFolder(path)) {
        // Something else is in the way: refused, and it stays.
        error = errnoCode(EEXIST);
        throw KRException(error);
    }
    if (intermediate) {
        if (!Platform::FileManager::createDirectory(path, error)) throw KRException(error);
        return true;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
        error = errnoCode(errno);
        throw KRException(error);
    }
    return true;
}

bool KRFileManager::createFileAtPath(const std::string& path, const std::string& contents) {
    return createFile(path, contents);
}

bool KRFileManager::removeItemAtPath(const std::string& path) {
    std::error_code error;
    return removeWithConfirm(path, true, error);
}

bool KRFileManager::removeItemAtPath_WithConfirm(const std::string& path, bool confirm) {
    std::error_code error;
    return removeWithConfirm(path, confirm, error);
}

bool KRFileManager::removeItem(const std::string& path, std::error_code& error) {
    return removeWithConfirm(path, true, error);
}

bool KRFileManager::removeWithConfirm(const std::string& path, bool confirm, std::error_code& error) {
    if (!nopAsError() && !hasItem(path)) return true;
    const std::string shown = displayPath(path);
    if (confirm) {
        const RemovalGuard guard = Shared()->onRemovingAllowed();
        if (guard && !guard(path)) {
            logRemoval("Suppressed for path: " + shown, true);
            throw KRException("Remove operation not allowed for path: '" + path + "'");
        }
    }
    // What lives in the caches and temporary folders is made again when
    // needed: its removal needs no stack to explain it.
    const bool regenerable =
        startsWithFolder(path, MWPathConst::toCaches()) || startsWithFolder(path, MWPathConst::toTemp());
    logRemoval("Performed for path: " + shown, !regenerable);
    if (!hasItem(path) && !nopAsError()) return true;
    if (!Platform::FileManager::removeItem(path, error)) throw KRException(error);
    return true;
}

bool KRFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
    std::error_code error;
    return copyItem(from, to, error);
}

bool KRFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
    std::error_code error;
    return moveItem(from, to, error);
}

bool KRFileManager::copyItem(const std::string& from, const std::string& to, std::error_code& error) {
    if (!nopAsError() && from == to && hasItem(from)) return true;
    // A folder goes item by item through the action callback; a single file
    // is one step. The platform copy writes beside the destination and
    // renames over it only when complete, so the old destination survives a
    // failed copy.
    bool done;
    if (onAction() && isFolder(from) && !lexists(to)) {
        done = copyDirAtPath_ToDirAtPath(from, to, error);
    } else {
        done = perform([&] { return Platform::FileManager::copyItem(from, to, error); });
    }
    if (error) throw KRException(error);
    return done;
}

bool KRFileManager::moveItem(const std::string& from, const std::string& to, std::error_code& error) {
    if (!nopAsError() && from == to && hasItem(from)) return true;
    // rename(2) replaces the destination in one step; nothing is removed
    // beforehand.
    const bool done = perform([&] { return Platform::FileManager::moveItem(from, to, error); });
    if (error) throw KRException(error);
    return done;
}

bool KRFileManager::copyDirAtPath_ToDirAtPath(const std::string& from, const std::string& to) {
    std::error_code error;
    return copyDirAtPath_ToDirAtPath(from, to, error);
}

bool KRFileManager::copyDirAtPath_ToDirAtPath(const std::string& from, const std::string& to,
                                              std::error_code& error) {
    const bool created = perform([&] { return createDirectoryAtPath(to, true, error); });
    if (error) throw KRException(error);
    if (!created) return false;
    const auto names = Platform::FileManager::contentsOfDirectory(from, error);
    if (!names) throw KRException(error);
    for (const std::string& name : *names) {
        const std::string source = join(from, name);
        const std::string target = join(to, name);
        bool ok;
        if (!isFolder(source)) {
            // A file already at the destination fails this step, without an
            // error: nothing there is overwritten.
            ok = perform([&] {
                if (lexists(target)) return false;
                std::error_code ignored;
                return Platform::FileManager::copyItem(source, target, ignored);
            });
        } else {
            ok = copyDirAtPath_ToDirAtPath(source, target, error);
        }
        if (error) throw KRException(error);
        if (!ok) return false;
    }
    return true;
}

Platform::FileAttributes KRFileManager::attributesOfItemAtPath(const std::string& path) {
    std::error_code error;
    const auto found = attributes(path, error);
    if (!found) throw KRException(error);
    return *found;
}

bool KRFileManager::createDirectoryAtPath_WithError(const std::string& path) {
    std::error_code error;
    return createDirectoryAtPath(path, true, error);
}

std::optional<std::vector<std::string>> KRFileManager::contentsOfDirectoryAtPath(const std::string& path) {
    std::error_code error;
    return contentsOfDirectory(path, error);
}

bool KRFileManager::dirExistsAtPath(const std::string& path) {
    return isFolder(path);
}

int KRFileManager::dirNotExistsAtPath(const std::string& path) {
    if (isFolder(path)) return 0;
    return lexists(path) ? -1 : 1;
}

bool KRFileManager::createDirectoryIfNotExistsAtPath_WithError(const std::string& path) {
    switch (dirNotExistsAtPath(path)) {
        case 0:
            return true;
        case -1:
            throw KRException(errnoCode(EEXIST));
        default:
            return createDirectoryAtPath_WithError(path);
    }
}

void KRFileManager::truncateFileAtPath_ToLength(const std::string& path, uint64_t length) {
    std::error_code error;
    const auto found = Platform::FileManager::shared()->attributes(path, error);
    if (!found || found->size <= length) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        const int number = errno;
        ::close(fd);
        throw KRException(errnoCode(number));
    }
    ::close(fd);
}

void KRFileManager::enumerateItemsAtPath(const std::string& path, const std::vector<std::string>& options,
                                         std::error_code& error,
                                         const std::function<void(const std::string&)>& block) {
    bool recursive = false;
    for (const auto& option : options) recursive = recursive || option == kEnumerationRecursive;
    // An explicit stack rather than recursion: a deep folder tree cannot
    // exhaust the thread's stack. Each folder's entries go in front, so the
    // order is the depth-first order of a recursive walk.
    std::vector<std::vector<std::string>> pending;
    auto list = [&](const std::string& folder) -> bool {
        const auto names = Platform::FileManager::contentsOfDirectory(folder, error);
        if (!names) return false;
        std::vector<std::string> paths;
        for (auto it = names->rbegin(); it != names->rend(); ++it) paths.push_back(join(folder, *it));
        pending.push_back(std::move(paths));
        return true;
    };
    if (!list(path)) return;
    while (!pending.empty()) {
        if (pending.back().empty()) {
            pending.pop_back();
            continue;
        }
        const std::string item = pending.back().back();
        pending.back().pop_back();
        block(item);
        struct stat info {};
        if (recursive && ::lstat(item.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !list(item)) return;
    }
}

bool KRFileManager::isLocalPath(const std::string& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) return false;
    return !isNetworkFileSystem(info.f_type);
}

bool KRFileManager::isInternalVolumeAtPath(const std::string& path) {
    if (!isLocalPath(path)) return false;
    return !removableDevice(path).value_or(false);
}

bool KRFileManager::isConnectedRemovableVolumeAtPath(const std::string& path) {
    return isLocalPath(path) && !isInternalVolumeAtPath(path);
}

bool KRFileManager::isExternalVolumeAtPath(const std::string& path) {
    return lexists(path) && !isInternalVolumeAtPath(path);
}

bool KRFileManager::shouldAccessSecurityScopedResourceForPath(const std::string& path) {
    (void)path;
    return false;
}

void KRFileManager::unlockAll() {
    const std::string library = MWPathConst::toAppLibrary();
    const std::string file = join(library, "locks.json");
    std::set<std::string> locks;
    try {
        const auto json = nlohmann::json::parse(UtilsNS::readFromFile(file));
        if (json.is_object()) {
            for (const auto& [key, value] : json.items()) {
                (void)value;
                // Paths inside the application Library folder are kept with
                // the word "Library" in place of that folder.
                if (key.rfind("Library", 0) == 0)
                    locks.insert(library + key.substr(7));
                else
                    locks.insert(key);
            }
        }
    } catch (const std::exception&) {
        return;  // no registry, or none readable: nothing recorded
    }
    const size_t before = locks.size();
    for (const std::string& path : std::set<std::string>(locks)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Nothing there any more: nothing left to unlock.
            if (errno == ENOENT) locks.erase(path);
            continue;
        }
        int flags = 0;
        bool released = true;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
                logError(std::error_code(errno, std::generic_category()).message());
                released = false;
            }
        }
        ::close(fd);
        if (released) locks.erase(path);
    }
    if (locks.size() == before) return;
    if (locks.empty()) {
        std::error_code ignored;
        fs::remove(file, ignored);
        return;
    }
    nlohmann::json json = nlohmann::json::object();
    for (const std::string& path : locks) {
        const bool inside = startsWithFolder(path, library);
        json[inside ? "Library" + path.substr(library.size()) : path] = nullptr;
    }
    UtilsNS::writeToFile(json.dump(4), file);
}

std::shared_ptr<Korvanth::FSManager> KRFileManager::copyXX() {
    std::shared_ptr<KRFileManager> self = weak_from_this().lock();
    // A manager that is not held by a shared pointer is lent: its owner keeps
    // it alive while the engine manager is in use.
    if (!self) self = std::shared_ptr<KRFileManager>(this, [](KRFileManager*) {});
    return std::make_shared<Korvanth::FSManager>(self);
}
