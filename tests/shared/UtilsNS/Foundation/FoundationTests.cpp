#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "shared/UtilsNS/Foundation/DateText.h"
#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
        tzset();
    }
    ~ScopedEnv() {
        old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_);
        tzset();
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DateTextTest, LogAndSessionForms) {
    // 2024-02-29 23:59:59.987 UTC
    const system_clock::time_point t = system_clock::time_point(seconds(1709251199)) + milliseconds(987);
    EXPECT_EQ(UtilsNS::toString_LogSystem(t), "2024.02.29 23:59:59.987");
    EXPECT_EQ(UtilsNS::toString_LogSystem(system_clock::time_point(milliseconds(-1))),
              "1969.12.31 23:59:59.999");
    {
        ScopedEnv tz("TZ", "UTC");
        EXPECT_EQ(UtilsNS::timestamp(t), "2024-02-29_23-59-59");
    }
    {
        ScopedEnv tz("TZ", "JST-9");  // sessions are named in local time
        EXPECT_EQ(UtilsNS::timestamp(t), "2024-03-01_08-59-59");
    }
}

TEST(FileTextTest, WriteReplacesWholeAndLeavesNothingBehind) {
    TestSupport::TempDir dir;
    const std::string path = (dir / "SESSION").string();
    UtilsNS::writeToFile("a much longer first text", path);
    UtilsNS::writeToFile("Auth/OB/2024", path);
    EXPECT_EQ(UtilsNS::readFromFile(path), "Auth/OB/2024");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);

    EXPECT_THROW(UtilsNS::readFromFile((dir / "missing").string()), KRException);
    EXPECT_THROW(UtilsNS::writeToFile("x", (dir / "no/such/folder/file").string()), KRException);
}

TEST(FileTextTest, CreateDirectoryWithParents) {
    TestSupport::TempDir dir;
    const std::string nested = (dir / "Logs/Auth/OB").string();
    EXPECT_TRUE(UtilsNS::createDirectoryAtPath(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(UtilsNS::createDirectoryAtPath(nested));  // already there
    TestSupport::writeFile(dir / "file", {'x'});
    EXPECT_FALSE(UtilsNS::createDirectoryAtPath((dir / "file").string()));
}

TEST(MWPathConstTest, LogFolderFollowsTheDataHome) {
    struct Case {
        const char* dataHome;
        const char* logs;
    };
    const Case cases[] = {
        {"/data/home", "/data/home/Pellary/Stores/Logs"},
        {"relative/ignored", "/home/tester/.local/share/Pellary/Stores/Logs"},
        {nullptr, "/home/tester/.local/share/Pellary/Stores/Logs"},
    };
    ScopedEnv home("HOME", "/home/tester");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logs);
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        MWPathConst::setStoreFolderForTesting("");
        EXPECT_EQ(MWPathConst::toLogs(), c.logs);
        EXPECT_EQ(MWPathConst::toLogSession(), std::string(c.logs) + "/SESSION");
    }
    MWPathConst::setStoreFolderForTesting("/scratch");
    EXPECT_EQ(MWPathConst::toLogSession(), "/scratch/Stores/Logs/SESSION");
    MWPathConst::setStoreFolderForTesting("");
}

}  // namespace
