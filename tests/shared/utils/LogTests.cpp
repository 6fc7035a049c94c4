#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shared/utils/Log.h"
#include "shared/utils/LogHub.h"

namespace Korvanth::Log {
namespace {

struct Handed {
    std::string project, file, function;
    uint32_t line;
    int level;
    LogContext context;
    std::wstring text;
};

class FakeHub : public Hub {
public:
    void pass(const Entry& entry) override {
        handed.push_back({entry.project(), entry.file(), entry.function() ? entry.function() : "",
                          entry.line(), entry.level(), entry.context(), entry.text()});
    }
    int levelRoot() const override { return root; }
    std::optional<int> levelPack(std::string_view name) const override { return find(pack, name); }
    std::optional<int> levelProj(std::string_view name) const override { return find(proj, name); }
    bool enabled() const override { return on; }

    int root = 1;
    std::map<std::string, int, std::less<>> pack, proj;
    bool on = false;
    std::vector<Handed> handed;

private:
    static std::optional<int> find(const std::map<std::string, int, std::less<>>& levels,
                                   std::string_view name) {
        const auto it = levels.find(name);
        return it == levels.end() ? std::nullopt : std::optional<int>(it->second);
    }
};

class LogEntryTest : public ::testing::Test {
protected:
    void SetUp() override { installHub(&hub); }
    void TearDown() override { installHub(nullptr); }
    FakeHub hub;
};

TEST_F(LogEntryTest, SkipFlagFollowsOnlyTheProjectLevel) {
    hub.proj = {{"re_vivuzodo", 1}, {"Indexora", 3}};
    hub.root = 0;  // root and package levels are the hub's business
    hub.pack = {{"shared", 0}};
    struct Case {
        const char* project;
        int level;
        bool skipped;
    };
    const Case cases[] = {
        {"re_vivuzodo_zid", 1, false},  // at the configured level
        {"re_vivuzodo_zid", 2, true},   // above it
        {"Indexora_OSX", 3, false},    {"Indexora_OSX", 4, true},
        {"di_vav_uvu", 3, false},  // no project level: not skipped here
        {"re_vivuzodo", 2, true},  // a name without suffix is looked up whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " level " + std::to_string(c.level));
        hub.handed.clear();
        KLOG(c.project, c.level) << "value " << 42 << EndL;
        ASSERT_EQ(hub.handed.size(), 1u);
        // A skipped entry is still handed over, with nothing formatted.
        EXPECT_EQ(hub.handed[0].text.empty(), c.skipped);
    }
}

TEST_F(LogEntryTest, HandOverCarriesTheStatement) {
    const LogContext context = {{String(L"FILE_MARK"), Buffer("Remv")}};
    const uint32_t line = __LINE__ + 1;
    KLOG_CTX("utils_osx", 2, context) << "n=" << 7 << ", " << String(L"wide \u00e9") << ", "
                                      << std::string("caf\xc3\xa9") << ", " << Buffer("raw") << EndL;
    ASSERT_EQ(hub.handed.size(), 1u);
    const Handed& h = hub.handed[0];
    EXPECT_EQ(h.project, "utils_osx");
    EXPECT_EQ(h.file, __FILE__);
    EXPECT_NE(h.function.find("TestBody"), std::string::npos);
    EXPECT_EQ(h.line, line);
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(h.context, context);
    // The manipulator ends the statement without adding a line break.
    EXPECT_EQ(h.text, L"n=7, wide \u00e9, caf\u00e9, raw");
}

TEST_F(LogEntryTest, EveryManipulatorHandsOverTheTextSoFar) {
    {
        Entry entry("utils_osx", __FILE__, __PRETTY_FUNCTION__, __LINE__, 1);
        entry << "first" << EndL << " second" << EndL;
        EXPECT_EQ(entry.textUTF8(), "first second");
    }
    ASSERT_EQ(hub.handed.size(), 2u);
    EXPECT_EQ(hub.handed[0].text, L"first");
    EXPECT_EQ(hub.handed[1].text, L"first second");
    // An entry that is never ended sends nothing.
    { KLOG("utils_osx", 1) << "dropped"; }
    EXPECT_EQ(hub.handed.size(), 2u);
}

TEST_F(LogEntryTest, BadUTF8IsReplacedNotLost) {
    KLOG("utils_osx", 1) << "a\xff"
                            "b\xe2\x82"
                         << EndL;
    ASSERT_EQ(hub.handed.size(), 1u);
    EXPECT_EQ(hub.handed[0].text, L"a\uFFFDb\uFFFD");
    EXPECT_EQ(toUTF8(L"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(fromUTF8("\xc0\xaf"), L"\uFFFD");  // overlong form
}

TEST_F(LogEntryTest, MainReadsTheHubSettings) {
    hub.root = 2;
    hub.pack = {{"shared", 3}};
    hub.proj = {{"pellvoir", 1}};
    hub.on = true;
    const Main& main = Main::Shared();
    EXPECT_EQ(main.getLevelRoot(), 2);
    EXPECT_EQ(main.getLevelPack("shared", 6), 3);
    EXPECT_EQ(main.getLevelPack("sharedX", 6), 3);  // only `length` bytes count
    EXPECT_EQ(main.getLevelPack("common", 6), 0);
    EXPECT_EQ(main.getLevelProj("pellvoir", 8), 1);
    EXPECT_EQ(main.getLevelProj("ms_one", 6), 0);
    EXPECT_TRUE(main.isEnabled());
}

TEST(LogWithoutHubTest, RecordsGoNowhere) {
    installHub(nullptr);
    Entry entry("utils_osx", __FILE__, __PRETTY_FUNCTION__, __LINE__, 1);
    entry << "text" << EndL;  // nothing to receive it, nothing formatted
    EXPECT_TRUE(entry.skipped());
    EXPECT_TRUE(entry.text().empty());
    const Main& main = Main::Shared();
    EXPECT_EQ(main.getLevelRoot(), 1);
    EXPECT_EQ(main.getLevelProj("utils", 5), 0);
    EXPECT_FALSE(main.isEnabled());
}

}  // namespace
}  // namespace Korvanth::Log
