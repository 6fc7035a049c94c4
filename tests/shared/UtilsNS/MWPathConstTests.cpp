#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;

namespace {

// Sets (or, with none, unsets) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A home, data, cache and temporary folder of the test's own; the paths are
// computed afresh inside it and forgotten afterwards.
class MWPathLayoutTest : public ::testing::Test {
protected:
    MWPathLayoutTest()
        : home_("HOME", (dir / "home").c_str()),
          data_("XDG_DATA_HOME", nullptr),
          cache_("XDG_CACHE_HOME", nullptr),
          temp_("TMPDIR", (dir / "tmp").c_str()) {
        MWPathConst::setStoreFolderForTesting("");
        MWPathConst::resetForTesting();
    }
    ~MWPathLayoutTest() override {
        Platform::setBundleIdentifier("");
        MWPathConst::resetForTesting();
    }
    TestSupport::TempDir dir;
    std::string home() const { return (dir / "home").string(); }

private:
    EnvVar home_, data_, cache_, temp_;
};

}  // namespace

TEST_F(MWPathLayoutTest, BaseAndDerivedFoldersFollowTheXdgFolders) {
    struct Case {
        std::string (*method)();
        std::string below;  // below the home folder
    };
    const Case cases[] = {
        {MWPathConst::toData, ""},
        {MWPathConst::toUserHome, ""},
        {MWPathConst::toAppDocuments, "/Documents"},
        {MWPathConst::toAppLibrary, "/.local/share/Pellary"},
        {MWPathConst::toStores, "/.local/share/Pellary/Stores"},
        {MWPathConst::toLogs, "/.local/share/Pellary/Stores/Logs"},
        {MWPathConst::toRemvLogs, "/.local/share/Pellary/Stores/Logs/Remv"},
        {MWPathConst::toMergeTrace, "/.local/share/Pellary/Stores/Data/Merge"},
        {MWPathConst::toBackupStore, "/.local/share/Pellary/Stores/!Backup"},
        {MWPathConst::toSandboxBookmarks, "/.local/share/Pellary/SandboxBookmarks"},
        {MWPathConst::toNoAutoSyncLock, "/.local/share/Pellary/NOAUTOSYNC"},
        {MWPathConst::toCaches, "/.cache/app"},
        {MWPathConst::toRenderCache, "/.cache/app"},
        {MWPathConst::toPictureCache, "/.cache/app/Picture"},
        {MWPathConst::toNoCrashStamp, "/.cache/app/Persist/Main/SESSION"},
        {MWPathConst::toSyncCache, "/.cache/app/Persist/Sync/Stage"},
        {MWPathConst::toUserPDFServices, "/Library/PDF Services"},
        {MWPathConst::toBox, "/Library/CloudStorage/Box-Box"},
        {MWPathConst::toAppRunPathFile, "/.local/share/Pellary/Group/Library/.run_path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        EXPECT_EQ(c.method(), home() + c.below);
    }
    const std::string ts = MWPathConst::timestamp();
    EXPECT_EQ(ts.size(), 19u);
    EXPECT_EQ(MWPathConst::toTemp(), (dir / "tmp" / "app").string());
    EXPECT_EQ(MWPathConst::toSessionStage(), (dir / "tmp" / "app" / "Session").string() + "/" + ts);
    EXPECT_EQ(MWPathConst::toSyncStage(), MWPathConst::toSessionStage() + "/Sync");
    EXPECT_EQ(MWPathConst::toSessionCache(), home() + "/.cache/app/Session/" + ts);
    // No iCloud Drive here: the paths built on it are none, for the launch.
    EXPECT_FALSE(MWPathConst::toiCloudDrive());
    EXPECT_FALSE(MWPathConst::toCloudBackups());
    EXPECT_TRUE(MWPathConst::isCloudStorage(MWPathConst::toDropbox()));
    EXPECT_FALSE(MWPathConst::isCloudStorage(MWPathConst::toCloudStorage() + "Old/x"));
}

TEST_F(MWPathLayoutTest, ProgramIdentifierNamesTheCacheAndTemporaryFolders) {
    Platform::setBundleIdentifier("com.marrowick.Pellary");
    MWPathConst::resetForTesting();
    EXPECT_EQ(MWPathConst::toCaches(), home() + "/.cache/com.marrowick.Pellary");
    EXPECT_EQ(MWPathConst::toTemp(), (dir / "tmp" / "com.marrowick.Pellary").string());
    // Paths are fixed at their first call.
    Platform::setBundleIdentifier("");
    EXPECT_EQ(MWPathConst::toCaches(), home() + "/.cache/com.marrowick.Pellary");
}

TEST_F(MWPathLayoutTest, StagingFoldersAreUniqueWithSeparateCounters) {
    const std::string first = MWPathConst::toStageDirForOperation_WithFileAtPath("copy", "/x/a.one");
    const std::string second = MWPathConst::toStageDirForOperation_WithFileAtPath("copy", "/x/a.one");
    const std::string folder = MWPathConst::toStageDirForOperation_WithDirAtPath("export", "/x/Notebook/");
    const std::string base = MWPathConst::toSessionStage() + "/FileOps/";
    ASSERT_EQ(first.rfind(base + "copy/", 0), 0u) << first;
    const fs::path one = fs::path(first).parent_path();
    const fs::path two = fs::path(second).parent_path();
    EXPECT_NE(one, two);
    // As in a fresh launch (the fixture restarts the counters): 0001, 0002,
    // and the folder form counts on its own.
    const auto counter = [](const fs::path& p) {
        const std::string name = p.filename().string();
        return name.substr(name.size() - 5);
    };
    EXPECT_EQ(counter(one), "_0001");
    EXPECT_EQ(counter(two), "_0002");
    EXPECT_EQ(counter(fs::path(folder).parent_path()), "_0001");
    EXPECT_EQ(fs::path(first).filename(), "a.one");
    EXPECT_TRUE(fs::is_directory(one));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(fs::path(folder).filename(), "Notebook");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(folder).parent_path().filename().string().size(), 19u + 5u);
}

TEST_F(MWPathLayoutTest, TempUniqueSectionAndSystemCloudStorage) {
    const auto unique = MWPathConst::toTempUnique();
    ASSERT_TRUE(unique);
    EXPECT_EQ(*unique, MWPathConst::toTemp() + "/TMP" + MWPathConst::timestamp());
    EXPECT_TRUE(fs::is_directory(*unique));
    EXPECT_EQ(MWPathConst::toTempUnique(), unique);

    const std::string section = MWPathConst::toSection("ABC", dir.path().string());
    EXPECT_EQ(section, (dir / "section_ABC").string());
    EXPECT_TRUE(fs::is_directory(section));

    fs::create_directories(dir / "home" / "Library" / "CloudStorage");
    EXPECT_EQ(MWPathConst::toSystemCloudStorage("Library/CloudStorage"), home() + "/Library/CloudStorage");
    EXPECT_EQ(MWPathConst::toSystemCloudStorage("Library/CloudStorage/Missing"),
              home() + "/Library/CloudStorage");
}

TEST_F(MWPathLayoutTest, ProjectPathCutsTheSourceRoot) {
    // The root comes from the first path given (the last "/src/" in it);
    // the same length is cut from every later path.
    EXPECT_EQ(MWPathConst::projectPathFromString("/home/dev/src/pellary/src/shared/UtilsNS/KRTrace.cpp"),
              "/shared/UtilsNS/KRTrace.cpp");
    EXPECT_EQ(MWPathConst::projectPathFromString("/home/dev/src/pellary/src/common/Indexora/main.cpp"),
              "/common/Indexora/main.cpp");
    EXPECT_EQ(MWPathConst::projectPathFromString("short"), "short");
}

TEST_F(MWPathLayoutTest, AliasesRoundTripPathsBelowTheHome) {
    const std::string h = home();
    struct Case {
        std::string path, alias, relative;
    };
    const Case cases[] = {
        {h + "/Notes/a.one", "USR", "/Notes/a.one"},
        {h, "USR", "/"},
        {h + "x/other", "", h + "x/other"},  // a sibling of the home is not in it
        {"/srv/shared/b.one", "", "/srv/shared/b.one"},
        {"https://example.com/x", "", "https://example.com/x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MWPathAlias::aliasForPath(c.path), c.alias);
        EXPECT_EQ(MWPathAlias::relativePath(c.path), c.relative);
        EXPECT_EQ(MWPathAlias::fullPathFromRelative(c.relative, c.alias), c.path);
    }
    EXPECT_EQ(MWPathAlias::pathForAlias("USR"), h);
    EXPECT_EQ(MWPathAlias::pathForAlias("XYZ"), "");
}

TEST(MWStorageTypeConstTest, Codes) {
    EXPECT_EQ(MWStorageTypeConst::None(), "NON");
    EXPECT_EQ(MWStorageTypeConst::storageTypeBySyncProvider(std::nullopt), "NON");
    EXPECT_EQ(MWStorageTypeConst::storageTypeBySyncProvider("WD"), MWStorageTypeConst::WebDav());
    const std::pair<std::string, std::string> codes[] = {
        {MWStorageTypeConst::LocalFS(), "sFS"},
        {MWStorageTypeConst::iCloud(), "sAC"},
        {MWStorageTypeConst::WebDav(), "sWD"},
        {MWStorageTypeConst::OneDrive_Personal(), "sSD"},
        {MWStorageTypeConst::O365_OneDrive_Business(), "sOB"},
        {MWStorageTypeConst::O365_SharePoint_Online(), "sSO"},
        {MWStorageTypeConst::SharePoint_OnPrem(), "sSP"},
        {MWStorageTypeConst::PellaryCloud(), "sPY"},
        {MWStorageTypeConst::DropBox(), "sDB"},
        {MWStorageTypeConst::Box(), "sBX"},
        {MWStorageTypeConst::GDrive(), "sGD"},
    };
    for (const auto& [code, expected] : codes) EXPECT_EQ(code, expected);
    EXPECT_FALSE(MWStorageTypeConst::isInternalVolumeAtPath("/", MWStorageTypeConst::WebDav()));
}
