#include "common/PellaryNS/Export+Import/StorageBrowser/MWBrowserServices.h"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/MainQueue.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace {

void logFailure(const std::string& what) {
    PYLogMain::Shared().passEntry(
        PYLogEntry::newInProjectCalled("PellaryNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 1, {},
                                       [what] { return "Storage browser task failed: " + what; }));
}

// An exception leaving a thread would end the program.
void runCaught(const MWBrowserScheduler::Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        logFailure(e.what());
    } catch (...) {
        logFailure("unknown exception");
    }
}

class StandardScheduler : public MWBrowserScheduler {
public:
    void main(Task task) override {
        Platform::MainQueue::post([task = std::move(task)] { runCaught(task); });
    }
    void mainAfter(double seconds, Task task) override {
        backgroundAfter(seconds, [this, task = std::move(task)]() mutable { main(std::move(task)); });
    }
    void background(Task task) override {
        std::thread([task = std::move(task)] { runCaught(task); }).detach();
    }
    void backgroundAfter(double seconds, Task task) override {
        std::thread([seconds, task = std::move(task)] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            runCaught(task);
        }).detach();
    }
};

}  // namespace

std::shared_ptr<MWBrowserScheduler> MWBrowserScheduler::standard() {
    static const std::shared_ptr<MWBrowserScheduler> scheduler = std::make_shared<StandardScheduler>();
    return scheduler;
}
