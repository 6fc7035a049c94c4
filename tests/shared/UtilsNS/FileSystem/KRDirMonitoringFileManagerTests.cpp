#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;

namespace {

using Action = std::tuple<std::string, bool, int32_t, std::optional<std::string>>;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A watched folder w (with a file f and two sub-folders) beside a folder w2
// whose name begins like it, and a manager that records its actions.
struct Managed {
    explicit Managed(std::shared_ptr<KRFSMonitor> monitor = nullptr) {
        fs::create_directories(folder / "s1");
        fs::create_directories(folder / "s2");
        fs::create_directories(dir / "w2");
        writeText(folder / "f", "f");
        manager = KRDirMonitoringFileManager::newWithMonitoredPath(folder.string(), std::move(monitor));
        manager->setOnFSAction([this](const std::string& path, bool isDir, int32_t action,
                                      const std::optional<std::string>& extra) {
            std::lock_guard<std::mutex> guard(lock);
            actions.emplace_back(path, isDir, action, extra);
        });
    }
    std::vector<Action> take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(actions, {});
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }

    TestSupport::TempDir dir;
    fs::path folder = dir / "w";
    std::shared_ptr<KRDirMonitoringFileManager> manager;
    std::mutex lock;
    std::vector<Action> actions;
};

}  // namespace

TEST(KRDirMonitoringFileManagerTest, ReportsItsOwnChangesBeforeAndAfter) {
    Managed m;
    const std::string outside = (m.dir / "w2" / "x").string();
    const std::nullopt_t none = std::nullopt;
    struct Case {
        std::string what;
        std::function<void()> operation;
        std::vector<Action> expected;
    };
    std::error_code error;
    const std::vector<Case> cases = {
        {"folder inside",
         [&] { m.manager->createDirectoryAtPath(m.at("d"), false, error); },
         {{m.at("d"), true, 0, none}, {m.at("d"), true, 1, none}}},
        {"file in a folder whose name only begins alike",
         [&] { m.manager->createFileAtPath(outside, "x"); },
         {}},
        {"copy onto an existing file",
         [&] { m.manager->copyItemAtPath(outside, m.at("f")); },
         {{m.at("f"), false, 4, outside}, {m.at("f"), false, 5, outside}}},
        {"copy to a new name",
         [&] { m.manager->copyItemAtPath(outside, m.at("g")); },
         {{m.at("g"), false, 0, outside}, {m.at("g"), false, 1, outside}}},
        {"move out",
         [&] { m.manager->moveItemAtPath(m.at("g"), (m.dir / "w2" / "g").string()); },
         {{m.at("g"), false, 2, none}, {m.at("g"), false, 3, none}}},
        {"move between sub-folders",
         [&] { m.manager->moveItemAtPath(m.at("f"), m.at("s1/f")); },
         {{m.at("f"), false, 2, none},
          {m.at("s1/f"), false, 0, m.at("f")},
          {m.at("f"), false, 3, none},
          {m.at("s1/f"), false, 1, m.at("f")}}},
        {"rename",
         [&] { m.manager->moveItemAtPath(m.at("s1/f"), m.at("s1/e")); },
         {{m.at("s1/f"), false, 6, m.at("s1/e")}, {m.at("s1/f"), false, 7, m.at("s1/e")}}},
        {"remove a folder",
         [&] { m.manager->removeItemAtPath(m.at("d")); },
         {{m.at("d"), true, 2, none}, {m.at("d"), true, 3, none}}},
    };
    for (const auto& c : cases) {
        c.operation();
        EXPECT_EQ(m.take(), c.expected) << c.what;
    }
    EXPECT_TRUE(fs::exists(m.folder / "s1" / "e"));
}

TEST(KRDirMonitoringFileManagerTest, ACaseOnlyRenamePassesThroughAStepName) {
    Managed m;
    writeText(m.folder / "a", "lower");
    writeText(m.folder / "A", "upper");
    EXPECT_TRUE(m.manager->moveItemAtPath(m.at("a"), m.at("A")));
    EXPECT_EQ(m.take(),
              (std::vector<Action>{{m.at("a"), false, 6, m.at("A")}, {m.at("a"), false, 7, m.at("A")}}));
    EXPECT_EQ(textOf(m.folder / "A"), "lower");
    EXPECT_FALSE(fs::exists(m.folder / "a"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m.folder), fs::directory_iterator()), 4);  // A, f, s1, s2

    const std::string step = KRDirMonitoringFileManager::caseRenameStepPath(m.at("a"));
    EXPECT_EQ(step.rfind(m.at("a [")), 0u);
    EXPECT_EQ(step.substr(step.size() - 2), "].");
    const std::string withExtension = KRDirMonitoringFileManager::caseRenameStepPath(m.at("s.one"));
    EXPECT_EQ(withExtension.substr(withExtension.size() - 5), "].one");
    EXPECT_EQ(withExtension.size(), m.at("s").size() + 2 + 32 + 5);
}

TEST(KRDirMonitoringFileManagerTest, TrashKeepsTheItemAndWhereItCameFrom) {
    Managed m;
    TestSupport::TempDir data;
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    std::optional<std::string> first, second;
    std::error_code error;
    EXPECT_TRUE(m.manager->trashItemAtPath(m.at("f"), &first, error));
    writeText(m.folder / "f", "again");
    EXPECT_TRUE(m.manager->trashItemAtPath(m.at("f"), &second, error));
    EXPECT_FALSE(m.manager->trashItemAtPath(m.at("none"), nullptr, error));
    EXPECT_TRUE(error);
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, (data / "Trash" / "files" / "f").string());
    EXPECT_EQ(*second, (data / "Trash" / "files" / "f.2").string());
    EXPECT_EQ(textOf(*second), "again");
    const std::string info = textOf(data / "Trash" / "info" / "f.2.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + m.at("f") + "\nDeletionDate=", 0), 0u);
    EXPECT_FALSE(fs::exists(data / "Trash" / "info" / "none.trashinfo"));
    const auto actions = m.take();
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_EQ(actions[0], (Action{m.at("f"), false, 2, std::nullopt}));
    EXPECT_EQ(actions[1], (Action{m.at("f"), false, 3, std::nullopt}));
}

TEST(KRDirMonitoringFileManagerTest, RemovingTheWatchedFolderItselfReportsAFolder) {
    Managed m;
    fs::remove_all(m.folder);
    EXPECT_TRUE(m.manager->removeItemAtPath(m.folder.string()));
    EXPECT_EQ(m.take(), (std::vector<Action>{{m.folder.string(), true, 2, std::nullopt},
                                             {m.folder.string(), true, 3, std::nullopt}}));
}

TEST(KRDirMonitoringFileManagerTest, MonitoringNeedsARealFolderOutsideTheTemporaryFolder) {
    KRDirMonitoringFileManager none;
    EXPECT_EQ(none.monitoredPath(), "////");
    none.setMonitor(true);
    EXPECT_FALSE(none.monitor());
    EXPECT_FALSE(none.isInside("/x"));

    KRDirMonitoringFileManager temporary(MWPathConst::toTemp() + "/nb");
    temporary.setMonitor(true);
    EXPECT_FALSE(temporary.monitor());
}

TEST(KRDirMonitoringFileManagerTest, ItsOwnChangesStayOutOfTheMonitorsReports) {
    static std::atomic<int64_t> offsetSeconds{0};
    KRFSMonitor::Options options;
    options.now = [] { return KRFSMonitor::Clock::now() + std::chrono::seconds(offsetSeconds.load()); };
    options.events = false;
    auto monitor = KRFSMonitor::newPrivate({}, 3600, options);
    Managed m(monitor);
    m.manager->setMonitor(true);
    ASSERT_TRUE(m.manager->monitor());
    monitor->waitUntilIdle();

    std::error_code error;
    m.manager->createFileAtPath(m.at("new"), "x");
    m.manager->createDirectoryAtPath(m.at("d"), false, error);
    m.manager->copyItemAtPath(m.at("f"), m.at("d/copy"));
    m.manager->moveItemAtPath(m.at("f"), m.at("s1/f"));
    m.manager->moveItemAtPath(m.at("s1/f"), m.at("s1/renamed"));
    m.manager->copyItemAtPath(m.at("s1"), m.at("s3"));
    m.manager->removeItemAtPath(m.at("s2"));
    m.take();
    monitor->waitUntilIdle();  // the suppressions are applied on the monitor's thread
    // Once the mark has passed the snapshot is compared, and it matches.
    offsetSeconds += 6;
    monitor->forceCheck();
    monitor->waitUntilIdle();
    EXPECT_TRUE(m.take().empty());

    // A change by someone else arrives through the same callback, without
    // extra argument.
    writeText(m.folder / "theirs", "x");
    monitor->forceCheck();
    monitor->waitUntilIdle();
    EXPECT_EQ(m.take(), (std::vector<Action>{{m.at("theirs"), false, 1, std::nullopt}}));

    // Switched off, the folder is no longer reported.
    m.manager->setMonitor(false);
    writeText(m.folder / "later", "x");
    monitor->forceCheck();
    monitor->waitUntilIdle();
    EXPECT_TRUE(m.take().empty());
}
