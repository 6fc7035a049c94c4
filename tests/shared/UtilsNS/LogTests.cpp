#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/Thread.h"
#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/Log/PYLogConsolePipe.h"
#include "shared/UtilsNS/Log/PYLogFilePipe.h"
#include "shared/UtilsNS/Log/PYLogFlowPipe.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/utils/Log.h"

namespace {

constexpr const char* kSharedSource = "/home/dev/pellary/src/shared/MS/utils/FileStream";
constexpr const char* kCommonSource = "/home/dev/pellary/src/common/PellaryNS/Agent";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when `text` is laid out as `shape`: each '#' of the shape stands for
// one decimal digit, every other character for itself.
bool hasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (shape[i] == '#' ? !isDigit(text[i]) : text[i] != shape[i]) return false;
    return true;
}

// At least eight upper-case hexadecimal digits and nothing else.
bool isHexLabel(const std::string& text) {
    if (text.size() < 8) return false;
    for (char c : text)
        if (!isDigit(c) && !(c >= 'A' && c <= 'F')) return false;
    return true;
}

// Hands out records and keeps those that reach it.
class RecordingPipe : public PYLogPipe {
public:
    explicit RecordingPipe(bool answer = true) : answer_(answer) {}
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        seen.push_back(entry);
        return answer_;
    }
    std::vector<std::shared_ptr<PYLogEntry>> seen;

private:
    bool answer_;
};

std::shared_ptr<PYLogEntry> record(const std::string& project, const std::string& message,
                                   PYLogLevel level = 1, PYLogContext context = {},
                                   const char* source = kCommonSource) {
    return PYLogEntry::newInProjectCalled(project, source, "void f()", 10, level, std::move(context),
                                          [message] { return message; });
}

PYLogContext notice(const std::string& mark, const std::string& path, std::optional<bool> open) {
    PYLogContext context{{PYLOG_cFILEMARK, mark}, {PYLOG_cFILEPATH, path}};
    if (open) context[PYLOG_cFILESTAT] = *open;
    return context;
}

std::shared_ptr<PYLogEntry> streamNotice(const std::string& mark, const std::string& path, bool open,
                                         const std::string& project = "PellaryNS_OSX") {
    return record(project, "", 1, notice(mark, path, open));
}

std::vector<std::string> lines(const std::filesystem::path& path) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(path)) return out;
    const auto bytes = TestSupport::readFile(path);
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start + 1));
    EXPECT_EQ(start, text.size()) << "the last line is not ended";
    return out;
}

// Every test starts from a hub as the application finds it and a main queue
// that runs only when drained.
class PYLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        Platform::MainQueue::install(queue);
        MWPathConst::setStoreFolderForTesting(temp.path().string());
    }
    void TearDown() override {
        reset();
        Platform::MainQueue::install(nullptr);
    }
    static void reset() {
        PYLogMain& hub = PYLogMain::Shared();
        hub.setPipes({});
        hub.setLevelProj({});
        hub.setLevelPack({});
        hub.setLevelRoot(1);
        hub.setEnabled(false);
        Platform::setBundleIdentifier("");
    }
    std::string file(const std::string& name) const { return (temp / name).string(); }

    TestSupport::TempDir temp;
    std::shared_ptr<Platform::ManualMainQueue> queue = std::make_shared<Platform::ManualMainQueue>();
};

TEST_F(PYLogTest, LevelInForceIsProjectThenPackageThenRoot) {
    struct Case {
        const char* name;
        PYLogMain::Levels proj, pack;
        PYLogLevel root;
        const char* project;
        const char* source;
        PYLogLevel level;
        bool passes;
    };
    const Case cases[] = {
        {"no tables, errors pass", {}, {}, 1, "di_vav_uvu", kSharedSource, 1, true},
        {"no tables, detail dropped", {}, {}, 1, "di_vav_uvu", kSharedSource, 2, false},
        {"project level raised", {{"re_vivuzodo", 3}}, {}, 1, "re_vivuzodo_zid", kSharedSource, 3, true},
        {"other project keeps root", {{"re_vivuzodo", 3}}, {}, 1, "di_vav_uvu", kSharedSource, 3, false},
        {"project beats package",
         {{"re_vivuzodo", 1}},
         {{"shared", 3}},
         3,
         "re_vivuzodo_zid",
         kSharedSource,
         2,
         false},
        {"package beats root", {}, {{"shared", 3}}, 1, "di_vav_uvu", kSharedSource, 3, true},
        {"package of another folder", {}, {{"shared", 3}}, 1, "PellaryNS_OSX", kCommonSource, 3, false},
        {"root raised", {}, {}, 3, "PellaryNS_OSX", kCommonSource, 3, true},
    };
    PYLogMain& hub = PYLogMain::Shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<RecordingPipe>();
        hub.setPipes({sink});
        hub.setLevelProj(c.proj);
        hub.setLevelPack(c.pack);
        hub.setLevelRoot(c.root);
        const bool result = hub.passEntry(record(c.project, "text", c.level, {}, c.source));
        EXPECT_EQ(sink->seen.size(), c.passes ? 1u : 0u);
        EXPECT_EQ(result, c.passes);
    }
}

TEST_F(PYLogTest, ChainStopsAtThePipeThatTakesTheRecord) {
    auto first = std::make_shared<RecordingPipe>(true);
    auto taker = std::make_shared<RecordingPipe>(false);
    auto last = std::make_shared<RecordingPipe>(true);
    PYLogMain& hub = PYLogMain::Shared();
    hub.attachPipe(first);
    hub.attachPipe(taker);
    hub.attachPipe(last);
    EXPECT_FALSE(hub.passEntry(record("PellaryNS_OSX", "m")));
    EXPECT_EQ(first->seen.size(), 1u);
    EXPECT_EQ(taker->seen.size(), 1u);
    EXPECT_TRUE(last->seen.empty());

    hub.detachPipe(taker);
    EXPECT_TRUE(hub.passEntry(record("PellaryNS_OSX", "m")));
    EXPECT_EQ(last->seen.size(), 1u);
    EXPECT_EQ(hub.pipes().size(), 2u);
}

TEST_F(PYLogTest, EngineStatementsReachTheHub) {
    PYLogMain& hub = PYLogMain::Shared();
    auto sink = std::make_shared<RecordingPipe>();
    hub.setPipes({sink});
    hub.setLevelProj({{"re_vivuzodo", 2}});
    const Korvanth::LogContext context = {{Korvanth::String(L"FILE_MARK"), Korvanth::Buffer("Remv")}};
    KLOG_CTX("re_vivuzodo_zid", 2, context) << "read " << 3 << " nodes" << Korvanth::EndL;
    KLOG("re_vivuzodo_zid", 3) << "too detailed" << Korvanth::EndL;
    ASSERT_EQ(sink->seen.size(), 1u);
    // The record outlived its statement here; its text was fixed in time.
    const PYLogEntry& entry = *sink->seen[0];
    EXPECT_EQ(entry.message(), "read 3 nodes");
    EXPECT_EQ(entry.projName(), "re_vivuzodo");
    EXPECT_EQ(entry.level(), 2);
    EXPECT_EQ(entry.filePath(), __FILE__);  // tests live outside any /src/ folder
    EXPECT_EQ(entry.context().at(PYLOG_cFILEMARK), PYLogValue(PYLogBytes{'R', 'e', 'm', 'v'}));

    hub.setLevelRoot(3);
    hub.setEnabled(true);
    EXPECT_EQ(Korvanth::Log::Main::Shared().getLevelRoot(), 3);
    EXPECT_EQ(Korvanth::Log::Main::Shared().getLevelProj("re_vivuzodo", 11), 2);
    EXPECT_TRUE(Korvanth::Log::Main::Shared().isEnabled());
}

TEST_F(PYLogTest, DerivedNames) {
    struct Case {
        const char* source;
        const char* project;
        const char* filePath;
        const char* packName;
        const char* projName;
    };
    const Case cases[] = {
        {"/home/dev/pellary/src/shared/MS/utils/FileStream", "ms_utils_osx",
         "/src/shared/MS/utils/FileStream", "shared", "ms_utils"},
        {"/build/src/x/src/common/Indexora/main", "Indexora_OSX", "/src/common/Indexora/main", "common",
         "Indexora"},
        {"src/common/Indexora/main", "Indexora", "src/common/Indexora/main", "common", "Indexora"},
        {"/elsewhere/file.cpp", "ab", "/elsewhere/file.cpp", "", "ab"},
        {"/a/src/ui", "PellaryNS_OSX", "/src/ui", "ui", "PellaryNS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto entry = PYLogEntry::newInProjectCalled(c.project, c.source, nullptr, 1, 1, {}, nullptr);
        EXPECT_EQ(entry->filePath(), c.filePath);
        EXPECT_EQ(entry->packName(), c.packName);
        EXPECT_EQ(entry->projName(), c.projName);
        EXPECT_EQ(entry->funcName(), "");
        EXPECT_EQ(entry->message(), "");
    }
    int runs = 0;
    const auto entry =
        PYLogEntry::newInProjectCalled("p_osx", kSharedSource, "int main()", 7, 2, {}, [&runs] {
            ++runs;
            return std::string("once");
        });
    EXPECT_EQ(entry->message(), "once");
    EXPECT_EQ(entry->message(), "once");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(entry->funcName(), "int main()");
    EXPECT_EQ(entry->line(), 7u);
}

TEST_F(PYLogTest, ThreadLabels) {
    struct Case {
        const char* bundle;
        const char* name;
        bool isMain;
        const char* label;
    };
    const Case cases[] = {
        {"com.example.pellary", "com.example.pellary.sync", false, "sync"},
        {"", "app.store", false, "store"},
        {"", "app", false, ""},
        {"", "renderer", false, "renderer"},
        {"com.example.pellary", "app.store", false, "app.store"},
        {"", "", true, "main"},
        {"", "", false, "0000BEEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Platform::setBundleIdentifier(c.bundle);
        PYLogThread thread;
        thread.name = c.name;
        thread.isMain = c.isMain;
        thread.number = 0xBEEF;
        EXPECT_EQ(PYLogThreadLabel(thread), c.label);
    }

    // A record remembers the thread that made it, with its full name even
    // beyond what the kernel keeps.
    Platform::setBundleIdentifier("");
    std::shared_ptr<PYLogEntry> named, unnamed;
    std::thread([&] {
        Platform::setCurrentThreadName("app.a-rather-long-worker-name");
        named = record("PellaryNS_OSX", "m");
    }).join();
    std::thread([&] { unnamed = record("PellaryNS_OSX", "m"); }).join();
    EXPECT_EQ(PYLogThreadLabel(named->thread()), "a-rather-long-worker-name");
    EXPECT_FALSE(unnamed->thread().isMain);
    EXPECT_TRUE(isHexLabel(PYLogThreadLabel(unnamed->thread())));
    EXPECT_EQ(PYLogThreadLabel(record("PellaryNS_OSX", "m")->thread()), "main");
}

TEST_F(PYLogTest, FileLineFormat) {
    const std::string dashes29(29, '-'), dashes40(40, '-');
    struct Case {
        const char* project;
        const char* message;
        const char* expectedTail;  // after "<date> "
    };
    const std::string ruled = "[    main]    PELLARYNS: " + dashes29 + "---- saved ----" + dashes40 + "\n";
    const Case cases[] = {
        {"PellaryNS_OSX", "hello", "[    main]    PELLARYNS: hello\n"},
        {"abcdefghijklmn", "x", "[    main] ABCDEFGHIJKLM: x\n"},  // 14 characters: the first 13
        {"abcdefghijklm", "x", "[    main] ABCDEFGHIJKLM: x\n"},   // 13 characters: all of them
        {"abcdefghijkl", "x", "[    main] ABCDEFGHIJKL: x\n"},     // 12 fill the column
        {"PellaryNS_OSX", "---- saved ----", ruled.c_str()},
        {"PellaryNS_OSX", "---- open", "[    main]    PELLARYNS: ---- open\n"},
    };
    const std::string date = "####.##.## ##:##:##.### ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + std::string(" ") + c.message);
        const std::string line = PYLogFilePipe::fileLine(*record(c.project, c.message));
        ASSERT_GT(line.size(), 24u);
        EXPECT_TRUE(hasShape(line.substr(0, 24), date)) << line;
        EXPECT_EQ(line.substr(24), c.expectedTail);
    }

    // The thread label is never cut.
    std::string line;
    std::thread([&] {
        Platform::setCurrentThreadName("app.synchronisation");
        line = PYLogFilePipe::fileLine(*record("PellaryNS_OSX", "x"));
    }).join();
    EXPECT_EQ(line.substr(24), "[synchronisation]    PELLARYNS: x\n");
}

TEST_F(PYLogTest, RemovalAndDefaultLogsTakeTheirOwnRecords) {
    const std::string remvPath = file("remv.log"), defaultPath = file("default.log");
    auto remv = PYLogFilePipe::newWithMark("Remv", remvPath, false);
    remv->setCheckMarkOnWrite(true);
    auto standard = PYLogFilePipe::newWithMark("Default", defaultPath, false);
    std::vector<std::string> console;
    auto screen =
        std::make_shared<PYLogConsolePipe>([&console](const std::string& l) { console.push_back(l); });
    PYLogMain& hub = PYLogMain::Shared();
    hub.setPipes({screen, remv, standard});

    // Before their open notices both files are closed and records pass on.
    EXPECT_TRUE(hub.passEntry(record("PellaryNS_OSX", "too early")));
    EXPECT_FALSE(std::filesystem::exists(defaultPath));

    EXPECT_FALSE(hub.passEntry(streamNotice("Default", defaultPath, true)));
    EXPECT_FALSE(hub.passEntry(streamNotice("Remv", remvPath, true)));
    // A notice for a pipe not in the chain is an ordinary record to an open
    // log without mark checks.
    EXPECT_FALSE(hub.passEntry(streamNotice("Sync", "/tmp/sync", true, "HollenNS_OSX")));
    EXPECT_FALSE(hub.passEntry(record("PellaryNS_OSX", "ordinary")));
    EXPECT_FALSE(
        hub.passEntry(record("UtilsNS_OSX", "removed a file", 1, {{PYLOG_cFILEMARK, std::string("Remv")}})));

    const auto defaultLines = lines(defaultPath);
    const auto remvLines = lines(remvPath);
    ASSERT_EQ(defaultLines.size(), 2u);  // the open notice of "Default" is not written
    EXPECT_NE(defaultLines[0].find("   HOLLENNS: \n"), std::string::npos);  // a notice for someone else
    EXPECT_NE(defaultLines[1].find("PELLARYNS: ordinary\n"), std::string::npos);
    ASSERT_EQ(remvLines.size(), 1u);
    EXPECT_NE(remvLines[0].find("    UTILSNS: removed a file\n"), std::string::npos);

    queue->drain();
    ASSERT_EQ(console.size(), 5u);  // no line for the "Sync" notice
    EXPECT_NE(console[1].find(": Log stream opened at path '" + defaultPath + "'\n"), std::string::npos);
    EXPECT_NE(console[2].find(": Log stream opened at path '" + remvPath + "'\n"), std::string::npos);
    EXPECT_NE(console[3].find("ordinary"), std::string::npos);

    EXPECT_FALSE(hub.passEntry(streamNotice("Default", defaultPath, false)));
    EXPECT_TRUE(hub.passEntry(record("PellaryNS_OSX", "after close")));
    EXPECT_EQ(lines(defaultPath).size(), 2u);
}

TEST_F(PYLogTest, ReopeningALogAppendsToIt) {
    const std::string path = file("default.log");
    UtilsNS::writeToFile("earlier session\n", path);
    auto pipe = PYLogFilePipe::newWithMark("Default", path, false);
    for (const char* message : {"first", "second"}) {
        EXPECT_FALSE(pipe->passEntry(streamNotice("Default", path, true)));
        EXPECT_FALSE(pipe->passEntry(record("PellaryNS_OSX", message)));
        EXPECT_FALSE(pipe->passEntry(streamNotice("Default", path, false)));
    }
    const auto written = lines(path);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], "earlier session\n");
    EXPECT_NE(written[1].find(": first\n"), std::string::npos);
    EXPECT_NE(written[2].find(": second\n"), std::string::npos);

    // A second open notice while open changes nothing.
    EXPECT_FALSE(pipe->passEntry(streamNotice("Default", path, true)));
    EXPECT_FALSE(pipe->passEntry(streamNotice("Default", path, true)));
    EXPECT_FALSE(pipe->passEntry(record("PellaryNS_OSX", "third")));
    EXPECT_EQ(lines(path).size(), 4u);

    // A notice for another path is not this pipe's: written as a record.
    EXPECT_FALSE(pipe->passEntry(streamNotice("Default", file("other.log"), false)));
    EXPECT_EQ(lines(path).size(), 5u);
}

TEST_F(PYLogTest, ALogThatCannotBeCreatedLeavesThePipeClosed) {
    const std::string path = file("missing-folder/default.log");
    auto pipe = PYLogFilePipe::newWithMark("Default", path, false);
    EXPECT_FALSE(pipe->passEntry(streamNotice("Default", path, true)));
    EXPECT_TRUE(pipe->passEntry(record("PellaryNS_OSX", "goes on")));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PYLogTest, PipeStuckToItsThreadHandsOtherThreadsOn) {
    const std::string path = file("run.log");
    auto pipe = PYLogFilePipe::newWithMark("Sync", path, true);
    auto others = std::make_shared<RecordingPipe>(false);
    pipe->attachPipe(others);
    EXPECT_FALSE(pipe->passEntry(streamNotice("Sync", path, true)));
    EXPECT_FALSE(pipe->passEntry(record("HollenNS_OSX", "own thread")));
    bool result = true;
    std::thread([&] { result = pipe->passEntry(record("HollenNS_OSX", "worker")); }).join();
    EXPECT_FALSE(result);  // the answer of its own pipes
    ASSERT_EQ(others->seen.size(), 1u);
    EXPECT_EQ(others->seen[0]->message(), "worker");
    EXPECT_EQ(lines(path).size(), 1u);
}

TEST_F(PYLogTest, ConsoleLines) {
    std::vector<std::string> printed;
    PYLogConsolePipe console([&printed](const std::string& l) { printed.push_back(l); });

    // The service's own lines are printed at once; all others wait for the
    // main thread, in order.
    EXPECT_TRUE(console.passEntry(record("Indexora_OSX", "indexing")));
    ASSERT_EQ(printed.size(), 1u);
    auto entry = record("PellaryNS_OSX", "first");
    EXPECT_TRUE(console.passEntry(entry));
    EXPECT_TRUE(console.passEntry(record("PellaryNS_OSX", "second")));
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_EQ(queue->drain(), 2u);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_NE(printed[0].find(" [main    ]      INDEXORA: indexing\n"), std::string::npos);
    EXPECT_NE(printed[2].find("PELLARYNS: second\n"), std::string::npos);

    // The time of day is UTC.
    const auto time = std::chrono::system_clock::to_time_t(entry->timestamp());
    std::tm utc{};
    gmtime_r(&time, &utc);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.", utc.tm_hour, utc.tm_min, utc.tm_sec);
    EXPECT_EQ(printed[1].substr(0, 9), clock);
    EXPECT_TRUE(hasShape(printed[1], "##:##:##.### [main    ]     PELLARYNS: first\n")) << printed[1];

    struct Case {
        PYLogContext context;
        const char* project;
        const char* tail;  // after the time, or null when nothing is shown
    };
    const Case cases[] = {
        {notice("Default", "/l/d.log", true), "PellaryNS_OSX",
         " [main    ]     PELLARYNS: Log stream opened at path '/l/d.log'\n"},
        {notice("Default", "/l/d.log", false), "PellaryNS_OSX",
         " [main    ]     PELLARYNS: Log stream closed at path '/l/d.log'\n"},
        {notice("", "Auth/OB", std::nullopt), "HollenNS_OSX",
         " [main    ]      HOLLENNS: Log stream closed at path 'Auth/OB'\n"},
        {notice("Sync", "/sync", true), "HollenNS_OSX", nullptr},
        {{}, "an_overly_long_project", " [main    ] AN_OVERLY_LON: Log stream closed at path ''\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        const std::string line = PYLogConsolePipe::consoleLine(*record(c.project, "", 1, c.context));
        if (!c.tail) {
            EXPECT_EQ(line, "");
        } else {
            ASSERT_GT(line.size(), 12u);
            EXPECT_EQ(line.substr(12), c.tail);
        }
    }

    // Thread labels are cut to nine characters.
    std::string line;
    std::thread([&] {
        Platform::setCurrentThreadName("app.synchronisation");
        line = PYLogConsolePipe::consoleLine(*record("PellaryNS_OSX", "x"));
    }).join();
    EXPECT_EQ(line.substr(12), " [synchroni]     PELLARYNS: x\n");
}

TEST_F(PYLogTest, ConsoleWithoutMainLoopPrintsAtOnce) {
    Platform::MainQueue::install(nullptr);
    std::vector<std::string> printed;
    PYLogConsolePipe console([&printed](const std::string& l) { printed.push_back(l); });
    console.passEntry(record("PellaryNS_OSX", "not lost"));
    EXPECT_EQ(printed.size(), 1u);
}

TEST_F(PYLogTest, FlowPipeSessions) {
    PYLogMain& hub = PYLogMain::Shared();
    // The application creates its log folder before any session starts.
    ASSERT_TRUE(UtilsNS::createDirectoryAtPath(MWPathConst::toLogs()));
    auto flow = PYLogFlowPipe::newWithMark("", "", false);
    auto after = std::make_shared<RecordingPipe>();
    hub.setPipes({flow, after});

    // Idle: records go past it.
    EXPECT_TRUE(hub.passEntry(record("PellaryNS_OSX", "idle")));
    EXPECT_EQ(after->seen.size(), 1u);

    auto open = streamNotice("", "Auth/OB", true, "HollenNS_OSX");
    EXPECT_FALSE(hub.passEntry(open));
    const std::string session = UtilsNS::readFromFile(MWPathConst::toLogSession());
    EXPECT_TRUE(hasShape(session, "Auth/OB/####-##-##_##-##-##")) << session;
    const std::string logPath = (std::filesystem::path(MWPathConst::toLogs()) / session).string() + ".log";
    EXPECT_EQ(*PYLogContextText(open->context(), PYLOG_cFILEPATH), logPath);
    EXPECT_EQ(flow->pipes().size(), 1u);

    EXPECT_FALSE(hub.passEntry(record("HollenNS_OSX", "signing in")));
    EXPECT_EQ(after->seen.size(), 1u);

    auto close = streamNotice("", "Auth/OB", false, "HollenNS_OSX");
    EXPECT_FALSE(hub.passEntry(close));
    EXPECT_EQ(*PYLogContextText(close->context(), PYLOG_cFILEPATH), logPath);
    EXPECT_TRUE(flow->pipes().empty());

    const auto written = lines(logPath);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("HOLLENNS: signing in\n"), std::string::npos);

    // A notice with a mark is not the flow's: with no session it goes on.
    EXPECT_TRUE(hub.passEntry(streamNotice("Default", "/x.log", true)));
    EXPECT_EQ(after->seen.size(), 2u);
}

}  // namespace
