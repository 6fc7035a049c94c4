#pragma once
// Helpers of the notebook model tests: a log tap, notebook folders copied
// from the fixtures, digests of whole folders and a text dump of a tree.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/Log/PYLogEntry.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/Log/PYLogPipe.h"

namespace ModelTest {

// A main queue the test drains itself, installed while this lives: a test
// that stops early must not leave it behind, or every later completion
// posted to the main queue would wait for a drain that never comes.
struct ScopedMainQueue {
    std::shared_ptr<Platform::ManualMainQueue> queue = std::make_shared<Platform::ManualMainQueue>();
    ScopedMainQueue() { Platform::MainQueue::install(queue); }
    ~ScopedMainQueue() {
        queue->drain();
        Platform::MainQueue::install(nullptr);
    }
    ScopedMainQueue(const ScopedMainQueue&) = delete;
    ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;
};

// Collects the model's log lines (levels 1 and 2) while it lives.
class LogTap : public PYLogPipe, public std::enable_shared_from_this<LogTap> {
public:
    static std::shared_ptr<LogTap> attach() {
        auto tap = std::make_shared<LogTap>();
        PYLogMain::Shared().setEnabled(true);
        PYLogMain::Shared().setLevelProj({{"PellaryNS", 2}});
        PYLogMain::Shared().attachPipe(tap);
        return tap;
    }
    ~LogTap() override = default;
    void detach() { PYLogMain::Shared().detachPipe(std::static_pointer_cast<PYLogPipe>(shared_from_this())); }
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(entry->message());
        return true;
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    size_t count(const std::string& part) {
        size_t n = 0;
        for (const auto& line : lines())
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// Copies a folder of the fixtures (recursively) into `dir` under its own
// name. Every copy gets one fixed modification time, so that choices made
// by date do not depend on how fast the copy ran.
inline std::filesystem::path copyFolder(const std::filesystem::path& source,
                                        const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path target = dir / source.filename();
    fs::copy(source, target, fs::copy_options::recursive);
    const auto fixed = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        if (entry.is_regular_file()) fs::last_write_time(entry.path(), fixed);
    }
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    return target;
}

// Relative path -> SHA-256 of every file below the folder.
std::map<std::string, std::string> digestFolder(const std::filesystem::path& folder);

// One line per group and section, indented by depth: "[G] name", "[S] file
// (order)".
std::string dumpTree(MWSectionGroup& group, int depth = 0);

}  // namespace ModelTest
