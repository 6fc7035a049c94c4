#include "shared/UtilsNS/Log/PYLogEntry.h"

#include <fmt/format.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/Bundle.h"
#include "platform/Thread.h"

namespace {

constexpr std::string_view kSourceRoot = "/src/";
constexpr size_t kPackLength = 6;

// Records of one source file share its derived names; computing them once
// per file keeps a log statement from scanning its path every time.
struct NameCaches {
    std::mutex lock;
    std::unordered_map<const char*, std::string> filePaths;
    std::unordered_map<std::string, std::string> packNames;
};

NameCaches& caches() {
    static NameCaches instance;
    return instance;
}

// A path without "/src/" is kept whole.
std::string deriveFilePath(const char* rawPath) {
    const std::string_view path(rawPath);
    const size_t at = path.rfind(kSourceRoot);
    return std::string(at == std::string_view::npos ? path : path.substr(at));
}

// filePath begins with "/src/" unless the source path held none; a path
// relative to the source tree ("src/common/...") names its package too.
std::string derivePackName(const std::string& filePath) {
    std::string_view rest;
    if (filePath.compare(0, kSourceRoot.size(), kSourceRoot) == 0)
        rest = std::string_view(filePath).substr(kSourceRoot.size());
    else if (filePath.compare(0, kSourceRoot.size() - 1, kSourceRoot.substr(1)) == 0)
        rest = std::string_view(filePath).substr(kSourceRoot.size() - 1);
    return std::string(rest.substr(0, kPackLength));
}

}  // namespace

const std::string* PYLogContextText(const PYLogContext& context, const std::string& key) {
    const auto it = context.find(key);
    if (it == context.end()) return nullptr;
    return std::get_if<std::string>(&it->second);
}

bool PYLogContextFlag(const PYLogContext& context, const std::string& key) {
    const auto it = context.find(key);
    if (it == context.end()) return false;
    const bool* flag = std::get_if<bool>(&it->second);
    return flag && *flag;
}

PYLogThread PYLogThread::current() {
    PYLogThread thread;
    thread.id = std::this_thread::get_id();
    thread.name = Platform::currentThreadName();
    thread.isMain = Platform::isMainThread();
    thread.number = Platform::currentThreadNumber();
    return thread;
}

std::string PYLogThreadLabel(const PYLogThread& thread) {
    std::string prefix = Platform::bundleIdentifier();
    if (prefix.empty()) prefix = "app";
    if (thread.name.compare(0, prefix.size(), prefix) == 0)
        return thread.name.size() > prefix.size() + 1 ? thread.name.substr(prefix.size() + 1) : std::string();
    if (!thread.name.empty()) return thread.name;
    if (thread.isMain) return "main";
    return fmt::format("{:08X}", thread.number);
}

std::shared_ptr<PYLogEntry> PYLogEntry::newInProjectCalled(std::string project, const char* filePath,
                                                           const char* function, uint64_t line,
                                                           PYLogLevel level, PYLogContext context,
                                                           MessageBlock message) {
    return std::make_shared<PYLogEntry>(std::move(project), filePath, function, line, level,
                                        std::move(context), std::move(message));
}

PYLogEntry::PYLogEntry(std::string project, const char* filePath, const char* function, uint64_t line,
                       PYLogLevel level, PYLogContext context, MessageBlock message)
    : project_(std::move(project)),
      rawPath_(filePath),
      rawFunction_(function),
      block_(std::move(message)),
      line_(line),
      level_(level),
      timestamp_(std::chrono::system_clock::now()),
      thread_(PYLogThread::current()),
      context_(std::move(context)) {}

const std::string& PYLogEntry::projName() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!projName_) {
        // Every project name of the system ends in a platform suffix such as
        // "_osx"; a name without one is used as it is.
        const size_t n = project_.size();
        projName_ = n >= 4 && project_[n - 4] == '_' ? project_.substr(0, n - 4) : project_;
    }
    return *projName_;
}

const std::string& PYLogEntry::filePath() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!filePath_) {
        if (!rawPath_) {
            filePath_.emplace();
        } else {
            auto& shared = caches();
            std::lock_guard<std::mutex> cacheGuard(shared.lock);
            auto it = shared.filePaths.find(rawPath_);
            if (it == shared.filePaths.end())
                it = shared.filePaths.emplace(rawPath_, deriveFilePath(rawPath_)).first;
            filePath_ = it->second;
        }
    }
    return *filePath_;
}

const std::string& PYLogEntry::packName() const {
    const std::string& path = filePath();
    std::lock_guard<std::mutex> guard(lock_);
    if (!packName_) {
        auto& shared = caches();
        std::lock_guard<std::mutex> cacheGuard(shared.lock);
        auto it = shared.packNames.find(path);
        if (it == shared.packNames.end()) it = shared.packNames.emplace(path, derivePackName(path)).first;
        packName_ = it->second;
    }
    return *packName_;
}

const std::string& PYLogEntry::funcName() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!funcName_) funcName_ = rawFunction_ ? std::string(rawFunction_) : std::string();
    return *funcName_;
}

const std::string& PYLogEntry::message() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (!message_) message_ = block_ ? block_() : std::string();
    return *message_;
}
