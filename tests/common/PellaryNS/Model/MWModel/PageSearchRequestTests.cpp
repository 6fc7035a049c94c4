// Search-index requests of pages: through the real service program for
// ordinary sections, in-process for an unlocked protected copy, and the
// failures, each of which still completes the request with its error.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "ModelTestSupport.h"
#include "StoreFixtures.h"
#include "common/Indexora/FacadePageSource.h"
#include "common/Indexora/IndexoraClient.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/UtilsNS/NS/KRString.h"

extern char** environ;

namespace fs = std::filesystem;
namespace ONE = Korvanth::MSONE;

namespace {

// A real section whose first page holds known text.
const char* const kSection = "onenote/apache-tika/testOneNote.one";
const char* const kKnownText = "Nicole Knox";

// The service program on a socket of its own, for one test.
class Service {
public:
    explicit Service(const std::string& socket) {
        const char* argv[] = {INDEXORA_PROGRAM, "--socket", socket.c_str(), nullptr};
        if (posix_spawn(&pid_, INDEXORA_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        // Ready once it accepts a connection; polled in short steps.
        for (int i = 0; i < 1000 && pid_ > 0; ++i) {
            try {
                Indexora::IndexoraClient probe(socket);
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ~Service() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class PageSearchRequest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(TestSupport::fixture(kSection), section);
        auto store = TestSupport::openStore(section, false);
        page = KRUUIDex(ONE::pages(*store).at(0).id);
        MWPageSearchIndex::setServiceSocketPath(socket);
    }
    void TearDown() override { MWPageSearchIndex::setServiceSocketPath({}); }

    // Waits for the one completion of an asynchronous request.
    static PageSearchIndexResult await(const std::function<void(MWPageSearchIndex::Completion)>& request) {
        auto done = std::make_shared<std::promise<PageSearchIndexResult>>();
        auto calls = std::make_shared<std::atomic<int>>(0);
        request([done, calls](const PageSearchIndexResult& result) {
            if (calls->fetch_add(1) == 0) done->set_value(result);
        });
        auto future = done->get_future();
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the request never completed";
            return {};
        }
        return future.get();
    }
    static std::string allText(const PageSearchIndexResult& result) {
        std::string text;
        if (result.indexModel)
            for (const auto& snippet : result.indexModel->getAllSnippets()) text += snippet.text + "\n";
        return text;
    }

    TestSupport::TempDir dir;
    std::string section = (dir / "Section.one").string();
    std::string socket = (dir / "indexora.sock").string();
    KRUUIDex page = KRUUIDex::Empty();
};

}  // namespace

TEST_F(PageSearchRequest, ServiceAnswersTheSameIndexAsTheInProcessReader) {
    Service service(socket);
    ASSERT_TRUE(service.running());
    const MWPageSearchIndex::Exclusions images = ToolsNS::IdList{"not-on-this-page"};
    const auto remote = await([&](auto completion) {
        MWPageSearchIndex::requestFromService(section, page, "ONENOTE", images, std::nullopt, std::nullopt,
                                              completion);
    });
    ASSERT_FALSE(remote.error) << remote.error->localizedDescription;
    ASSERT_TRUE(remote.indexModel);
    EXPECT_NE(allText(remote).find(kKnownText), std::string::npos);
    EXPECT_TRUE(remote.dateCreated);
    EXPECT_TRUE(remote.dateLastModified);
    // The skip list reached the service: an identifier the page does not
    // hold comes back to be purged.
    EXPECT_EQ(remote.indexModel->imageIdsToPurgeIndex, ToolsNS::IdList{"not-on-this-page"});

    ONE::Facade facade(UtilsNS::copyXX(section), nullptr);
    const auto local = MWPageSearchIndex::readInProcess(facade, page, images, std::nullopt, std::nullopt);
    ASSERT_FALSE(local.error);
    EXPECT_EQ(local.indexModel, remote.indexModel);
    EXPECT_EQ(local.dateCreated, remote.dateCreated);
    EXPECT_EQ(local.dateLastModified, remote.dateLastModified);
    EXPECT_EQ(local.color, remote.color);
}

// Each failure completes once, with an error that says what went wrong.
TEST_F(PageSearchRequest, FailuresCompleteWithTheirError) {
    struct Case {
        const char* name;
        std::function<void(MWPageSearchIndex::Completion)> request;
        int64_t code;
        const char* description;
    };
    const std::string missing = (dir / "Gone.one").string();
    auto unknownPage = KRUUIDex(KRUUID(), 1);
    const std::vector<Case> cases = {
        {"section file gone",
         [&](auto c) { MWPageSearchIndex::requestFromService(missing, page, "ONENOTE", {}, {}, {}, c); },
         MWPageSearchIndex::kErrorCannotOpen, "Cannot open section file"},
        {"no service listening",
         [&](auto c) { MWPageSearchIndex::requestFromService(section, page, "ONENOTE", {}, {}, {}, c); },
         MWPageSearchIndex::kErrorNoService, "Unable to access search daemon"},
        {"in-process page not in the section",
         [&](auto c) {
             auto facade = std::make_shared<ONE::Facade>(UtilsNS::copyXX(section), nullptr);
             MWPageSearchIndex::requestInProcess(facade, unknownPage, {}, {}, {}, c);
         },
         MWPageSearchIndex::kErrorReadFailed, Indexora::kPageNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = await(c.request);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, "PageSearchIndex");
        EXPECT_EQ(result.error->code, c.code);
        EXPECT_EQ(result.error->localizedDescription.rfind(c.description, 0), 0u)
            << result.error->localizedDescription;
        EXPECT_FALSE(result.indexModel);
    }
}

// A protected section is read in-process with its key; the service, which
// has no key, answers with an error instead of an index.
TEST_F(PageSearchRequest, UnlockedProtectedSectionIsReadInProcess) {
    auto traits = MWOneNote::Format()->traits();
    MWEncryptionProgress progress;
    auto recrypted = MWRecryptSectionFile(
        *traits, *traits->facadeWithPath_FileManager_AndSecurityContext(section, nullptr, nullptr),
        std::string("pw"), progress);
    ASSERT_TRUE(recrypted);
    auto facade = traits->facadeWithPath_FileManager_AndSecurityContext(section, nullptr, recrypted->context);

    const auto local = await(
        [&](auto completion) { MWPageSearchIndex::requestInProcess(facade, page, {}, {}, {}, completion); });
    ASSERT_FALSE(local.error) << local.error->localizedDescription;
    EXPECT_NE(allText(local).find(kKnownText), std::string::npos);
    EXPECT_FALSE(local.authorOriginal);

    Service service(socket);
    ASSERT_TRUE(service.running());
    const auto remote = await([&](auto completion) {
        MWPageSearchIndex::requestFromService(section, page, "ONENOTE", {}, {}, {}, completion);
    });
    ASSERT_TRUE(remote.error);
    EXPECT_FALSE(remote.indexModel);
}

TEST(PageSearchReply, ReplyErrorsAndEmptyDataAreKeptApart) {
    Indexora::SearchReply failed;
    failed.error = Indexora::SearchError{"Bad file format.", 0};
    failed.colour = 7;
    const auto error = MWPageSearchIndex::_buildResultFromReply(failed);
    ASSERT_TRUE(error.error);
    EXPECT_EQ(error.error->domain, "Bad file format.");
    EXPECT_EQ(error.color, 0u);
    EXPECT_FALSE(error.dateCreated);

    Indexora::SearchReply dated;
    dated.created = ToolsNS::parseIndexDate("2024-05-01T10:20:30Z");
    dated.colour = 0xFFAABBCC;
    const auto result = MWPageSearchIndex::_buildResultFromReply(dated);
    EXPECT_FALSE(result.error);
    EXPECT_FALSE(result.indexModel);
    EXPECT_EQ(result.dateCreated, dated.created);
    EXPECT_EQ(result.color, 0xFFAABBCCu);

    Indexora::SearchReply garbage;
    garbage.data = "not an index";
    const auto bad = MWPageSearchIndex::_buildResultFromReply(garbage);
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->code, MWPageSearchIndex::kErrorBadReply);
}
