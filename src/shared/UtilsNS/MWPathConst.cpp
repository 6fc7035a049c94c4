#include "shared/UtilsNS/MWPathConst.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

namespace {

struct Paths {
    std::mutex lock;
    std::optional<std::string> store, logs, logSession;
};

Paths& paths() {
    static Paths instance;
    return instance;
}

std::string join(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

// Only an absolute XDG_DATA_HOME counts; a relative one is ignored, as the
// XDG base directory rules ask.
std::string defaultStoreFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && data[0] == '/' ? std::string(data) : join(homeFolder(), ".local/share");
    return join(base, "Pellary");
}

const std::string& storeFolder(Paths& p) {
    if (!p.store) p.store = defaultStoreFolder();
    return *p.store;
}

}  // namespace

std::string MWPathConst::toLogs() {
    Paths& p = paths();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.logs) p.logs = join(storeFolder(p), "Logs");
    return *p.logs;
}

std::string MWPathConst::toLogSession() {
    const std::string logs = toLogs();
    Paths& p = paths();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.logSession) p.logSession = join(logs, "SESSION");
    return *p.logSession;
}

void MWPathConst::setStoreFolderForTesting(const std::string& folder) {
    Paths& p = paths();
    std::lock_guard<std::mutex> guard(p.lock);
    if (folder.empty())
        p.store.reset();
    else
        p.store = folder;
    p.logs.reset();
    p.logSession.reset();
}
