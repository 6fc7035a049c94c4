// The "Send PDF to Pellary" desktop entry, written into a temporary
// XDG_DATA_HOME and checked with desktop-file-validate.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/PellaryNS/Export+Import/SendToPellary/PYSendToPellaryManager.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace fs = std::filesystem;

namespace {

class KeepingPipe : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(entry->message());
        return true;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// desktop-file-validate's verdict: its output (errors, warnings and hints)
// and whether it passed.
struct Validation {
    bool passed = false;
    std::string output;
};

Validation validate(const fs::path& entry) {
    const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
    Validation result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

class SendToPellaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
        PYLogMain::Shared().setPipes({pipe});
        PYLogMain::Shared().setLevelRoot(1);
        manager().setProgramPathForTesting("/opt/pellary/bin/pellary");
        manager().setOnChooseFolder(nullptr);
    }
    void TearDown() override {
        manager().setProgramPathForTesting(std::nullopt);
        manager().setOnChooseFolder(nullptr);
        KRFileManager::Shared()->setOnRemovingAllowed(nullptr);
        PYLogMain::Shared().setPipes({});
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    static PYSendToPellaryManager& manager() { return PYSendToPellaryManager::Shared(); }
    fs::path apps() const { return temp.path() / "applications"; }
    fs::path item() const { return apps() / "Send PDF to Pellary.desktop"; }
    bool logged(const std::string& prefix) {
        std::lock_guard<std::mutex> guard(pipe->lock);
        for (const auto& line : pipe->seen)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    TestSupport::TempDir temp;
    std::optional<std::string> oldDataHome;
    std::shared_ptr<KeepingPipe> pipe = std::make_shared<KeepingPipe>();
};

TEST_F(SendToPellaryTest, InstallsAValidEntryForPdfFilesInTheApplicationsFolder) {
    EXPECT_EQ(PYSendToPellaryManager::itemPath(), item().string());
    EXPECT_FALSE(manager().isSendPdfUtilityInstalled());
    ASSERT_FALSE(fs::exists(apps()));

    std::optional<KRError> error;
    ASSERT_TRUE(manager().installSendPdfUtility(false, false, error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(manager().isSendPdfUtilityInstalled());
    ASSERT_TRUE(fs::is_regular_file(item()));

    const std::string text = readText(item());
    EXPECT_NE(text.find("\nName=Send PDF to Pellary\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=application/pdf;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/pellary/bin/pellary\" %F\n"), std::string::npos) << text;
    const Validation v = validate(item());
    EXPECT_TRUE(v.passed) << v.output;
    EXPECT_EQ(v.output, "");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(apps()), fs::directory_iterator()), 1);
}

TEST_F(SendToPellaryTest, WithoutForceAnInstalledItemIsLeftAlone) {
    fs::create_directories(apps());
    std::ofstream(item()) << "kept";
    std::optional<KRError> error;
    EXPECT_TRUE(manager().installSendPdfUtility(false, false, error));
    EXPECT_EQ(readText(item()), "kept");

    EXPECT_TRUE(manager().installSendPdfUtility(false, true, error));
    EXPECT_NE(readText(item()).find("Name=Send PDF to Pellary"), std::string::npos);
}

TEST_F(SendToPellaryTest, TheOlderFolderFormIsRemovedBeforeTheEntryIsWritten) {
    fs::create_directories(item() / "Contents");
    std::ofstream(item() / "Contents" / "x") << "old";
    EXPECT_FALSE(manager().isSendPdfUtilityInstalled());

    std::optional<KRError> error;
    ASSERT_TRUE(manager().installSendPdfUtility(false, false, error));
    EXPECT_TRUE(fs::is_regular_file(item()));
    EXPECT_TRUE(validate(item()).passed);
}

TEST_F(SendToPellaryTest, AFolderThatMayNotBeRemovedIsLoggedAndTheInstallFails) {
    fs::create_directories(item());
    KRFileManager::Shared()->setOnRemovingAllowed([](const std::string&) { return false; });
    std::optional<KRError> error;
    EXPECT_FALSE(manager().installSendPdfUtility(false, true, error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(logged("Error on migrating 'Send PDF to Pellary' util: "));
    EXPECT_TRUE(fs::is_directory(item()));
    EXPECT_FALSE(manager().isSendPdfUtilityInstalled());
}

TEST_F(SendToPellaryTest, AFolderThatCannotBeCreatedIsReportedAndLogged) {
    // A file where the applications folder should be.
    std::ofstream(apps()) << "in the way";
    std::optional<KRError> error;
    EXPECT_FALSE(manager().checkPDFServicesDirExists(error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(logged("Error on creating  'PDF Services' dir for 'Send PDF to Pellary' util: "));
    error.reset();
    EXPECT_FALSE(manager().installSendPdfUtility(false, false, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(readText(apps()), "in the way");
}

TEST_F(SendToPellaryTest, TheInteractiveChooserAcceptsTheFolderOrItsParentOnly) {
    struct Case {
        std::string chosen;  // relative to the data home; "-" cancels
        bool installed;
        bool hasError;
    };
    const std::vector<Case> cases = {
        {"applications", true, false},
        {"applications/", true, false},
        {"", true, false},  // the data home itself, like the Library folder
        {"-", false, false},
        {"elsewhere", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        fs::remove_all(apps());
        std::optional<PYSendToPellaryManager::FolderRequest> asked;
        manager().setOnChooseFolder([&](const PYSendToPellaryManager::FolderRequest& request) {
            asked = request;
            return c.chosen == "-" ? std::nullopt
                                   : std::optional<std::string>((temp.path() / c.chosen).string());
        });
        std::optional<KRError> error;
        EXPECT_EQ(manager().installSendPdfUtility(true, false, error), c.installed);
        EXPECT_EQ(manager().isSendPdfUtilityInstalled(), c.installed);
        EXPECT_EQ(error.has_value(), c.hasError);
        if (c.hasError) {
            EXPECT_EQ(error->localizedDescription(),
                      (temp.path() / c.chosen).string() + " is not path to PDF Services folder.");
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->prompt, "Enable");
        EXPECT_EQ(asked->message, "Click Enable (must be in the 'PDF Services' or 'Library' directory).");
        EXPECT_EQ(asked->startFolder, apps().string());
    }
}

TEST_F(SendToPellaryTest, ProgramPathsAreQuotedSoThatTheEntryStaysValid) {
    // Blanks, quotes, dollars, backslashes and percent signs in the
    // program's path; every entry must validate and name the program exactly.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/My Apps/pellary", "Exec=\"/opt/My Apps/pellary\" %F"},
        {"/opt/a\"b/$HOME/`x`", "Exec=\"/opt/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`\" %F"},
        {"/opt/100%/p\\q", "Exec=\"/opt/100%%/p\\\\\\\\q\" %F"},
    };
    for (const auto& [program, exec] : cases) {
        SCOPED_TRACE(program);
        manager().setProgramPathForTesting(program);
        std::optional<KRError> error;
        ASSERT_TRUE(manager().installSendPdfUtility(false, true, error));
        const std::string text = readText(item());
        EXPECT_NE(text.find("\n" + exec + "\n"), std::string::npos) << text;
        const Validation v = validate(item());
        EXPECT_TRUE(v.passed) << v.output;
    }
    // A path that no entry can hold installs nothing.
    for (const std::string program : {"relative/pellary", "/opt/a\nb", ""}) {
        fs::remove_all(apps());
        manager().setProgramPathForTesting(program);
        std::optional<KRError> error;
        EXPECT_FALSE(manager().installSendPdfUtility(false, true, error));
        EXPECT_FALSE(manager().isSendPdfUtilityInstalled());
    }
}

}  // namespace
