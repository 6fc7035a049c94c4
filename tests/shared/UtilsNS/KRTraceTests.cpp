#include <gtest/gtest.h>

#include "TestSupport.h"
#include "shared/UtilsNS/KRTrace.h"
#include "shared/UtilsNS/KRUserDefaults.h"

namespace {

// A trace whose persisted form lives in memory, as one process after another
// would see it.
class MemoryTrace : public KRTrace {
public:
    explicit MemoryTrace(std::optional<nlohmann::json>& store) : store_(store) {}
    std::optional<nlohmann::json> data() const override { return store_; }
    void setData(const std::optional<nlohmann::json>& data) override { store_ = data; }

private:
    std::optional<nlohmann::json>& store_;
};

void pass(KRTrace& trace, char checkpoint) {
    trace.traceInFile("/home/dev/pellary/src/common/PellaryNS/App/AppDelegate.cpp", "start", 100 + checkpoint,
                      std::string(1, checkpoint));
}

std::string key(char checkpoint) {
    return KRTrace::keyFor("/home/dev/pellary/src/common/PellaryNS/App/AppDelegate.cpp", "start",
                           100 + checkpoint, std::string(1, checkpoint));
}

}  // namespace

TEST(KRTraceTest, CountsStartsThatStopAtTheSameCheckpoint) {
    std::optional<nlohmann::json> persisted;
    {
        MemoryTrace first(persisted);
        pass(first, 'A');
        pass(first, 'B');
    }
    EXPECT_EQ(persisted, (nlohmann::json{{key('B'), 1}}));
    {
        MemoryTrace second(persisted);
        pass(second, 'A');
        pass(second, 'B');
    }
    EXPECT_EQ(persisted, (nlohmann::json{{key('B'), 2}}));

    // A start that refuses to go on after two crashes there clears the trace.
    const auto refuseRepeats = [](const std::string&, const std::string& function, int64_t line,
                                  const std::string& tag, uint32_t count) {
        EXPECT_EQ(function, "start");
        EXPECT_EQ(line, 100 + 'B');
        EXPECT_EQ(tag, "B");
        return count < 2;
    };
    std::optional<nlohmann::json> kept = persisted;
    MemoryTrace checker(persisted);
    EXPECT_FALSE(checker.checkTraceWithBlock(refuseRepeats));
    EXPECT_EQ(persisted, std::nullopt);

    persisted = kept;
    {
        MemoryTrace third(persisted);
        pass(third, 'A');
        pass(third, 'B');
        pass(third, 'C');
    }
    EXPECT_EQ(persisted, (nlohmann::json{{key('C'), 1}}));
    MemoryTrace again(persisted);
    EXPECT_TRUE(again.checkTraceWithBlock([](const std::string&, const std::string&, int64_t,
                                             const std::string&, uint32_t count) { return count < 2; }));
    EXPECT_EQ(persisted, (nlohmann::json{{key('C'), 1}}));
}

TEST(KRTraceTest, KeyParts) {
    const std::string k = KRTrace::keyFor("/x/src/shared/UtilsNS/A.cpp", "f", 7, "");
    EXPECT_EQ(k.substr(k.size() - std::string("/f/7/none").size()), "/f/7/none");
}

TEST(KRTraceTest, LaunchTraceLivesInTheSettings) {
    TestSupport::TempDir dir;
    KRDefaultsStore::standard().setPathForTesting((dir / "defaults.json").string());
    KRUtilsNS_OSXUserDefaults::resetForTesting();
    KRTraceLaunch::Shared().setData(nlohmann::json{{"k", 3}});
    EXPECT_EQ(KRUtilsNS_OSXUserDefaults::Shared().launch_trace(), (nlohmann::json{{"k", 3}}));
    KRTraceLaunch::Shared().setData(std::nullopt);
    EXPECT_EQ(KRUtilsNS_OSXUserDefaults::Shared().launch_trace(), std::nullopt);
    KRUtilsNS_OSXUserDefaults::resetForTesting();
}

namespace {

struct CountingBackEnd : KRAnalytics {
    bool answer = true;
    int starts = 0, restarts = 0, stops = 0;
    std::vector<std::string> events;
    bool start() override { return ++starts, answer; }
    bool restart() override { return ++restarts, answer; }
    void stop() override { ++stops; }
    void sendEvent(const std::string& name, const std::optional<Params>&) override { events.push_back(name); }
};

struct EnabledManager : KRAnalyticsManager {
    bool on = true;
    bool enabled() const override { return on; }
};

}  // namespace

TEST(KRAnalyticsTest, StartStopAndEvents) {
    EnabledManager manager;
    auto a = std::make_shared<CountingBackEnd>();
    auto b = std::make_shared<CountingBackEnd>();
    manager.addAnalytics(a);
    manager.addAnalytics(b);
    EXPECT_TRUE(manager.start());
    EXPECT_FALSE(manager.start());  // already started: back ends untouched
    EXPECT_EQ(a->starts, 1);
    manager.stop();
    EXPECT_FALSE(manager.started());
    b->answer = false;
    EXPECT_FALSE(manager.start());  // restarted; one back end failed
    EXPECT_EQ(a->restarts, 1);
    EXPECT_EQ(b->restarts, 1);
    EXPECT_EQ(a->starts, 1);
    manager.sendEvent("opened");  // enabled: sent though not started
    manager.on = false;
    manager.sendEvent("hidden");
    manager.sendEvent("forced", KRAnalytics::Params{{"k", "v"}}, true);
    EXPECT_EQ(a->events, (std::vector<std::string>{"opened", "forced"}));
    EXPECT_FALSE(manager.start());  // not enabled

    // The shared manager is never enabled by itself; the local back end only logs.
    KRAnalyticsManager& shared = KRAnalyticsManager::Shared();
    EXPECT_EQ(&shared, &KRAnalyticsManager::Shared());
    EXPECT_FALSE(shared.enabled());
    KRAnalyticsLocalLog local;
    local.sendEvent("e", std::nullopt);
}
