#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "FakePageSource.h"
#include "TestSupport.h"
#include "common/Indexora/FdSource.h"
#include "common/Indexora/PYSearchDaemonImpl.h"
#include "shared/UtilsNS/KRException.h"

using namespace Indexora;

namespace {

struct OpenFile {
    explicit OpenFile(const std::filesystem::path& p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

PYSearchDaemonImpl::SourceFactory throwing(std::function<void()> thrower) {
    struct Thrower : FakePage::Source {
        std::function<void()> t;
        Korvanth::MSONE::PageObjectsForSearch GetPageObjectsForSearch(const Korvanth::UUIDex&,
                                                                      uint32_t*) override {
            t();
            return {};
        }
    };
    return [thrower](int, SectionFormat) {
        auto s = std::make_shared<Thrower>();
        s->t = thrower;
        return s;
    };
}

void expectOnlyError(const SearchReply& r, const std::string& domain) {
    EXPECT_FALSE(r.data);
    EXPECT_FALSE(r.created);
    EXPECT_FALSE(r.lastModified);
    EXPECT_FALSE(r.author);
    EXPECT_FALSE(r.mostRecentAuthor);
    EXPECT_EQ(r.colour, 0u);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->domain, domain);
    EXPECT_EQ(r.error->code, 0);
}

}  // namespace

TEST(SearchDaemon, BadArgumentsAnswerTheirErrors) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "s.one", {1, 2, 3});
    OpenFile file(dir / "s.one");
    PYSearchDaemonImpl daemon;
    SearchRequest request;
    request.format = "ONENOTE";
    expectOnlyError(daemon.readPage(std::nullopt, request), "INDEXORA: file handle is nil");
    for (const char* format : {"onenote", "", "PELLARY ", "pdf"}) {
        request.format = format;
        expectOnlyError(daemon.readPage(file.fd, request), "Unable to read page");
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    request.format = "ONENOTE";
    expectOnlyError(daemon.readPage(fds[0], request), "INDEXORA: file handle is not a regular file");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SearchDaemon, EveryKindOfFailureBecomesAnErrorDomain) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "s.one", {1});
    OpenFile file(dir / "s.one");
    SearchRequest request;
    request.format = "PELLARY";
    struct Case {
        std::function<void()> thrower;
        std::string domain;
    };
    const std::vector<Case> cases{
        {[] { throw std::runtime_error("x"); }, "x"},
        {[] { throw KRException(KRError("com.example.domain", 5, "described")); }, "com.example.domain"},
        {[] { throw KRException("plain reason"); }, "plain reason"},
        {[] { throw std::logic_error("logic"); }, "logic"},
        {[] { throw 42; }, "Unknown"},
    };
    for (const auto& c : cases)
        expectOnlyError(PYSearchDaemonImpl(throwing(c.thrower)).readPage(file.fd, request), c.domain);
}

TEST(SearchDaemon, ADamagedSectionAnswersTheReadersError) {
    auto section = TestSupport::fixture("onenote/apache-tika/fuzzed/testOneNote-fuzz1.one");
    OpenFile file(section);
    SearchRequest request;
    request.format = "ONENOTE";
    expectOnlyError(PYSearchDaemonImpl().readPage(file.fd, request), "Bad file format.");
}

TEST(SearchDaemon, APageTheSectionDoesNotHoldIsAnErrorNotAnEmptyIndex) {
    OpenFile file(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
    SearchRequest request;
    request.format = "ONENOTE";
    request.page = Korvanth::UUIDex(Korvanth::UUID::Create(), 1);
    expectOnlyError(PYSearchDaemonImpl().readPage(file.fd, request), kPageNotFound);
}

TEST(SearchDaemon, SuccessCarriesDataDatesAuthorAndColour) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "s.one", {1});
    OpenFile file(dir / "s.one");
    auto source = std::make_shared<FakePage::Source>();
    source->view.AddTextSnippet(FakePage::text("{P}"), FakePage::text("a/b"),
                                Korvanth::MSONE::PageTextSnippetType::Paragraph, FakePage::text(""), 1);
    source->colour = 0xfffefdfc;
    source->hasColour = true;
    source->metadata.created = ToolsNS::parseIndexDate("2020-01-02T03:04:05Z");
    source->metadata.mostRecentAuthor = "Ann";
    PYSearchDaemonImpl daemon([source](int, SectionFormat) { return source; });
    SearchRequest request;
    request.format = "ONENOTE";
    request.excludeFileIds = ToolsNS::IdList{"{OLD}"};
    auto r = daemon.readPage(file.fd, request);
    ASSERT_FALSE(r.error) << r.error->domain;
    ASSERT_TRUE(r.data);
    EXPECT_NE(r.data->find(R"("text":"a\/b")"), std::string::npos) << *r.data;
    EXPECT_NE(r.data->find(R"("fileIdsToPurgeIndex":["{OLD}"])"), std::string::npos) << *r.data;
    EXPECT_EQ(ToolsNS::formatIndexDate(r.created.value()), "2020-01-02T03:04:05Z");
    EXPECT_FALSE(r.lastModified);
    EXPECT_FALSE(r.author);
    EXPECT_EQ(r.mostRecentAuthor, "Ann");
    EXPECT_EQ(r.colour, 0xfffefdfcu);
}

TEST(SearchDaemon, PageWithObjectsLeftOutRepliesWithDataAndAnError) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "s.one", {1});
    OpenFile file(dir / "s.one");
    auto source = std::make_shared<FakePage::Source>();
    source->view.AddTextSnippet(FakePage::text("{P}"), FakePage::text("kept"),
                                Korvanth::MSONE::PageTextSnippetType::Paragraph, FakePage::text(""), 1);
    source->view.AddFile(FakePage::text("{F}"), source->addFile("text"), FakePage::text("txt"), 2);
    // A deadline that has passed before the attachment is read.
    PYSearchDaemonImpl daemon([source](int, SectionFormat) { return source; }, std::chrono::milliseconds(-1));
    SearchRequest request;
    request.format = "ONENOTE";
    auto r = daemon.readPage(file.fd, request);
    ASSERT_TRUE(r.data);
    EXPECT_NE(r.data->find("kept"), std::string::npos);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->domain.find("{F}"), std::string::npos) << r.error->domain;
}

TEST(FdSource, ReadsWithoutMovingTheSharedOffset) {
    TestSupport::TempDir dir;
    std::vector<unsigned char> bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    TestSupport::writeFile(dir / "f", bytes);
    OpenFile file(dir / "f");
    ASSERT_EQ(::lseek(file.fd, 123, SEEK_SET), 123);
    FdStream stream(file.fd);
    std::vector<char> got(bytes.size());
    ASSERT_TRUE(stream.read(got.data(), static_cast<std::streamsize>(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
    EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), 123);  // the sender's offset stays
    stream.clear();
    stream.seekg(5000);
    char c;
    stream.get(c);
    EXPECT_EQ(static_cast<unsigned char>(c), bytes[5000]);
    stream.seekg(-1, std::ios::end);
    stream.get(c);
    EXPECT_EQ(static_cast<unsigned char>(c), bytes.back());
    EXPECT_FALSE(stream.get(c));
}
