#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bundle.h"
#include "platform/BundleInfo.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWConst.h"

namespace {

class KeepingPipe : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(entry);
        return true;
    }
    std::mutex lock;
    std::vector<std::shared_ptr<PYLogEntry>> seen;
};

class KRExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        PYLogMain::Shared().setPipes({pipe});
        PYLogMain::Shared().setLevelRoot(1);
        Platform::setBundleIdentifier("");
    }
    void TearDown() override {
        PYLogMain::Shared().setPipes({});
        Platform::setBundleIdentifier("");
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (auto& entry : pipe->seen) out.push_back(entry->message());
        return out;
    }
    std::shared_ptr<KeepingPipe> pipe = std::make_shared<KeepingPipe>();
};

TEST_F(KRExceptionTest, InitialisersFillNameModuleReasonAndUserInfo) {
    const KRException plain;
    EXPECT_EQ(plain.name(), "base");
    EXPECT_EQ(plain.reason(), "Reason unknown.");
    EXPECT_EQ(plain.module(), "utils");
    EXPECT_EQ(plain.userInfo(), (KRUserInfo{{"KRModule", "utils"}}));
    EXPECT_FALSE(plain.error());

    const KRException full("tree_missing", "tree", "gone", KRUserInfo{{"path", "/a"}});
    EXPECT_EQ(full.name(), "tree_missing");
    EXPECT_EQ(full.module(), "tree");
    EXPECT_EQ(full.userInfo(), (KRUserInfo{{"path", "/a"}, {"KRModule", "tree"}}));

    const KRException named("n", "r", KRUserInfo{});
    EXPECT_EQ(named.module(), "utils");

    // Without user information nothing records the module.
    const KRException bare("n", "m", "r", std::nullopt);
    EXPECT_FALSE(bare.userInfo());
    EXPECT_FALSE(bare.module());
    EXPECT_EQ(std::string(bare.what()), "r");
}

TEST_F(KRExceptionTest, ErrorsGiveReasonAndDescription) {
    const KRError error("dom", 5, "Disk is full");
    const KRException fromError(error);
    EXPECT_EQ(fromError.reason(), "error occured: Disk is full");
    EXPECT_EQ(fromError.description(), "Disk is full");
    ASSERT_TRUE(fromError.error());
    EXPECT_EQ(*fromError.error(), error);

    const KRException noError("just a reason", std::optional<KRError>());
    EXPECT_FALSE(noError.error());
    EXPECT_EQ(noError.description(), "just a reason");

    const KRException withError("reason", std::optional<KRError>(error));
    EXPECT_EQ(withError.description(), "Disk is full");

    // A system error keeps its code for callers that compare it.
    const auto code = std::make_error_code(std::errc::no_such_file_or_directory);
    const KRException system(code);
    ASSERT_TRUE(system.error());
    EXPECT_EQ(*system.error(), code);
    EXPECT_EQ(system.reason(), "error occured: " + code.message());
}

TEST_F(KRExceptionTest, CreationLogsOneErrorLineEvenWhenNotThrown) {
    { KRException made("something broke", KRUserInfo{{"k", "v"}}); }
    ASSERT_EQ(pipe->seen.size(), 1u);
    const auto& entry = *pipe->seen[0];
    EXPECT_EQ(entry.level(), 1);
    EXPECT_EQ(entry.line(), 42u);
    EXPECT_EQ(entry.projName(), "UtilsNS");
    EXPECT_EQ(entry.message(), "something broke user info: {k = v;}");
}

TEST_F(KRExceptionTest, LoggedTextCarriesNoSecrets) {
    KRException leaky("GET https://host/api?access_token=abc123&x=1 failed; Authorization: Bearer s3cr3t",
                      KRUserInfo{{"password", "hunter2"}, {"url", "http://h/p?code=xyz#frag"}});
    ASSERT_EQ(pipe->seen.size(), 1u);
    const std::string logged = pipe->seen[0]->message();
    for (const char* secret : {"abc123", "s3cr3t", "hunter2", "xyz"})
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in " << logged;
    EXPECT_NE(logged.find("https://host/api?<redacted>"), std::string::npos) << logged;
    EXPECT_NE(logged.find("#frag"), std::string::npos) << logged;
    // The exception itself keeps what the caller gave it.
    EXPECT_NE(leaky.reason().find("abc123"), std::string::npos);
}

TEST(KRRedactForLog, RemovesSecretsAndKeepsTheRest) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"no secrets here", "no secrets here"},
        {"Invalid id_token. Not enough parts", "Invalid id_token. Not enough parts"},
        {"see https://h/x?a=1", "see https://h/x?<redacted>"},
        {"https://h/x", "https://h/x"},
        {"password=abc&user=me", "password=<redacted>&user=me"},
        {"Authorization: Basic dXNlcjpwdw==", "Authorization: Basic <redacted>"},
        {"client_secret: 'abc'", "client_secret: '<redacted>'"},
        {"got Bearer tok.en", "got Bearer <redacted>"},
        {"x-api-key=K", "x-api-key=<redacted>"},
        {"jwt eyJhbGc.eyJzdWIi.c2ln end", "jwt <redacted> end"},
        {"eyJonly one part", "eyJonly one part"},
    };
    for (const auto& c : cases) EXPECT_EQ(KRRedactForLog(c.in), c.out) << c.in;
}

TEST_F(KRExceptionTest, StopExceptionHasFixedNameAndReason) {
    const KRProgressOperationStopException stop("ignored", KRUserInfo{{"k", "v"}});
    EXPECT_EQ(stop.name(), "progress_stop");
    EXPECT_EQ(stop.reason(), "Progress operation stopped.");
    EXPECT_EQ(stop.userInfo(), (KRUserInfo{{"k", "v"}, {"KRModule", "utils"}}));

    const KRProgressOperationStopException fromError(KRError("d", 1, "why"));
    ASSERT_TRUE(fromError.error());
    EXPECT_EQ(fromError.reason(), "Progress operation stopped.");
    EXPECT_EQ(pipe->seen.size(), 2u);
}

TEST_F(KRExceptionTest, BreakIsQuietAndCaughtAsStop) {
    try {
        throw KRProgressSequenceBreakException({});
    } catch (const KRProgressOperationStopException& stop) {
        EXPECT_EQ(stop.name(), "Utils");
        EXPECT_EQ(stop.reason(), "Progress sequence has been changed.");
        EXPECT_FALSE(stop.module());
        EXPECT_FALSE(stop.error());
        EXPECT_FALSE(stop.userInfo());
    }
    EXPECT_TRUE(pipe->seen.empty());
}

TEST_F(KRExceptionTest, ErrorHelpers) {
    const KRError generic = KRError::newWithString("text");
    EXPECT_EQ(generic.domain(), "app.generic");
    EXPECT_EQ(generic.code(), 0);
    EXPECT_EQ(generic.localizedDescription(), "text");
    Platform::setBundleIdentifier("com.example.notes");
    EXPECT_EQ(KRError::newWithString("t", -7).domain(), "com.example.notes.generic");
    EXPECT_EQ(KRError::newWithString("t", -7).code(), -7);

    const KRError* first = nullptr;
    std::thread other([&] { first = &KRError::Unknown(); });
    const KRError* second = &KRError::Unknown();
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->domain(), "");
    EXPECT_EQ(second->code(), 0);

    const KRException own(KRError("d", 2, "inner"));
    EXPECT_EQ(KRErrorFromException(own).localizedDescription(), "inner");
    EXPECT_EQ(KRErrorFromException(std::runtime_error("plain")).localizedDescription(), "plain");
    EXPECT_EQ(KRErrorFromException(std::runtime_error("plain")).domain(), "com.example.notes.generic");
}

TEST(MWConst, BuildFacts) {
    EXPECT_TRUE(MWConst::app_macOs());
    EXPECT_FALSE(MWConst::app_iOS() || MWConst::app_iOS_iPhone() || MWConst::app_iOS_iPad() ||
                 MWConst::app_iOS_iPad_compact());
    MWConst::set_app_iOS_compact(true);
    EXPECT_FALSE(MWConst::app_iOS_compact());
    EXPECT_TRUE(MWConst::app_os_26());
    EXPECT_FALSE(MWConst::isPellaryCloudV2());
    EXPECT_TRUE(MWConst::isFocusStateEnabled());

    const auto shortVersion = Platform::bundleInfoValue(Platform::kBundleShortVersion);
    const auto build = Platform::bundleInfoValue(Platform::kBundleVersion);
    ASSERT_TRUE(shortVersion && build);
    EXPECT_EQ(MWConst::appVersionFull(), *shortVersion + " (" + *build + ")");
    Platform::setBundleInfoValue(Platform::kBundleVersion, "812");
    EXPECT_EQ(MWConst::appVersionFull(), *shortVersion + " (812)");
    Platform::setBundleInfoValue(Platform::kBundleVersion, build);
}

}  // namespace
