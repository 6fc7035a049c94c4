// The real service process on a socket in a temporary folder, driven through
// the client library and the client command.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/Indexora/IndexoraClient.h"
#include "common/Indexora/Limits.h"
#include "common/Indexora/Protocol.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

extern char** environ;

using namespace Indexora;

namespace {

class Service {
public:
    explicit Service(const std::string& socket) : socket_(socket) {
        const char* argv[] = {INDEXORA_PROGRAM, "--socket", socket.c_str(), nullptr};
        if (posix_spawn(&pid_, INDEXORA_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        // Ready once it accepts a connection; polled in short steps.
        for (int i = 0; i < 1000 && pid_ > 0; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return;
            }
            try {
                IndexoraClient probe(socket);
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
    pid_t pid() const { return pid_; }
    // The exit status of a process that ended at start.
    int exitStatus() const { return exitStatus_; }
    // SIGTERM and the exit status.
    int terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    size_t openDescriptors() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd")) {
            (void)e;
            ++n;
        }
        return n;
    }

private:
    std::string socket_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// Runs the service where it must refuse to start; its exit status.
int runRefused(const std::string& socket) {
    const char* argv[] = {INDEXORA_PROGRAM, "--socket", socket.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, INDEXORA_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -2;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct OpenFile {
    explicit OpenFile(const std::filesystem::path& p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// A real section whose first page holds known text, and a damaged one.
const char* const kSection = "onenote/apache-tika/testOneNote.one";
const char* const kDamaged = "onenote/apache-tika/fuzzed/testOneNote-fuzz1.one";
const char* const kMissingPage = kPageNotFound;

Korvanth::UUIDex firstPage() {
    static const Korvanth::UUIDex id = [] {
        auto store = TestSupport::openStore(TestSupport::fixture(kSection), false);
        return Korvanth::MSONE::pages(*store).at(0).id;
    }();
    return id;
}

SearchRequest request(const std::string& format = "ONENOTE") {
    SearchRequest r;
    r.page = firstPage();
    r.format = format;
    return r;
}

// A page the section does not hold: the file is still handed over, opened
// and read as far as its page list, but the reply is quick.
SearchRequest missingPage(const std::string& format = "ONENOTE") {
    SearchRequest r = request(format);
    r.page = Korvanth::UUIDex(Korvanth::UUID::Create(), 1);
    return r;
}

class ServiceProcess : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    std::string socket = (dir / "indexora.sock").string();
    std::filesystem::path section = TestSupport::fixture(kSection);
};

}  // namespace

TEST_F(ServiceProcess, RealSectionFileIsHandedOverAndAnswered) {
    Service service(socket);
    ASSERT_GT(service.pid(), 0);
    IndexoraClient client(socket);
    OpenFile file(section);
    auto reply = client.readPage(file.fd, request());
    EXPECT_FALSE(reply.error) << reply.error->domain;
    ASSERT_TRUE(reply.data);
    EXPECT_NE(reply.data->find("Nicole Knox"), std::string::npos);
    EXPECT_TRUE(reply.created);
    EXPECT_TRUE(reply.lastModified);

    // A damaged section answers the reader's error, and the service goes on.
    OpenFile damaged(TestSupport::fixture(kDamaged));
    auto failed = client.readPage(damaged.fd, request());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, "Bad file format.");
    EXPECT_FALSE(failed.data);
    // (A page it does not hold answers as quickly as a section can be read.)
    auto after = client.readPage(file.fd, missingPage());
    ASSERT_TRUE(after.error);
    EXPECT_EQ(after.error->domain, kMissingPage);
}

TEST_F(ServiceProcess, APictureOfARealPageIsReadByTheService) {
    // A real page with screenshots; one of them shows a note in clear print.
    const auto pictures = TestSupport::fixture("onenote/apache-tika/testOneNote2.one");
    const Korvanth::UUIDex page(Korvanth::UUID(Korvanth::String(L"B31EADAE-D4DD-4645-B82C-9B920259424B")), 1);
    const std::string note = "EBD57A74-3A2F-4A98-AB2C-225691735996, 67";
    SearchRequest r;
    r.page = page;
    r.format = "ONENOTE";
    // The other pictures are skipped, as already indexed, to keep this quick.
    ToolsNS::IdList others;
    {
        Korvanth::MSONE::Facade facade(Korvanth::String(pictures.wstring()), nullptr);
        for (const auto& image : facade.GetPageObjectsForSearch(page, nullptr).GetImageIds())
            if (image.objectId.utf8() != note) others.push_back(image.objectId.utf8());
    }
    ASSERT_FALSE(others.empty());
    r.excludeImageIds = others;

    Service service(socket);
    IndexoraClient client(socket);
    OpenFile file(pictures);
    auto reply = client.readPage(file.fd, r);
    ASSERT_FALSE(reply.error) << reply.error->domain;
    auto model = ToolsNS::Serializer::deserialize(*reply.data);
    std::string read;
    for (const auto& snippet : model.imageContentSnippets) {
        EXPECT_EQ(snippet.objectId, note);
        EXPECT_EQ(snippet.type, ToolsNS::PageTextSnippetIndexType::imageContent);
        for (char c : snippet.text) read += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        read += ' ';
    }
    EXPECT_NE(read.find("forget to buy milk"), std::string::npos) << read;
    EXPECT_TRUE(model.imageIdsToPurgeIndex.empty());  // the skipped ones are still on the page
}

TEST_F(ServiceProcess, ArgumentErrorsAndTheServiceKeepsServing) {
    Service service(socket);
    IndexoraClient client(socket);
    OpenFile file(section);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    struct Case {
        int fd;
        std::string format;
        std::string domain;
    };
    const std::vector<Case> cases{
        {-1, "ONENOTE", "INDEXORA: file handle is nil"},
        {file.fd, "onenote", "Unable to read page"},
        {file.fd, "", "Unable to read page"},
        {fds[0], "ONENOTE", "INDEXORA: file handle is not a regular file"},
        {file.fd, "PELLARY", "The file is not a product container"},
    };
    for (const auto& c : cases) {
        auto reply = client.readPage(c.fd, request(c.format));
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->domain, c.domain);
    }
    ::close(fds[0]);
    ::close(fds[1]);

    // Not a request at all: an error reply on the same connection.
    UniqueFd raw(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::connect(raw.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    sendMessage(raw.get(), "{\"page\": 5}");
    auto answer = receiveMessage(raw.get(), 1 << 20);
    ASSERT_TRUE(answer);
    EXPECT_NE(decodeReply(answer->payload).error->domain.find("bad request"), std::string::npos);
    // A length prefix above the cap ends that connection only.
    const char huge[4] = {'\xff', '\xff', '\xff', '\x7f'};
    ASSERT_EQ(::send(raw.get(), huge, 4, MSG_NOSIGNAL), 4);
    EXPECT_FALSE(receiveMessage(raw.get(), 1 << 20));

    EXPECT_EQ(client.readPage(-1, request()).error->domain, "INDEXORA: file handle is nil");
}

TEST_F(ServiceProcess, HandedOverDescriptorsAreClosedAfterEachReply) {
    Service service(socket);
    IndexoraClient client(socket);
    OpenFile file(section);
    client.readPage(file.fd, missingPage());
    const size_t before = service.openDescriptors();
    for (int i = 0; i < 20; ++i) {
        auto reply = client.readPage(file.fd, missingPage(i % 2 ? "ONENOTE" : "bad"));
        ASSERT_TRUE(reply.error);
        if (i % 2) {
            EXPECT_EQ(reply.error->domain, kMissingPage);
        }
    }
    EXPECT_EQ(service.openDescriptors(), before);
}

TEST_F(ServiceProcess, TwoConnectionsAtOnce) {
    Service service(socket);
    auto ask = [&](const std::string& format) {
        IndexoraClient client(socket);
        OpenFile file(section);
        std::vector<std::string> domains;
        for (int i = 0; i < 10; ++i) {
            auto reply = client.readPage(file.fd, missingPage(format));
            domains.push_back(reply.error ? reply.error->domain : "");
        }
        return domains;
    };
    auto a = std::async(std::launch::async, ask, "ONENOTE");
    auto b = std::async(std::launch::async, ask, "none");
    for (const auto& d : a.get()) EXPECT_EQ(d, kMissingPage);
    for (const auto& d : b.get()) EXPECT_EQ(d, "Unable to read page");
}

TEST_F(ServiceProcess, StopsCleanlyOnSigterm) {
    Service service(socket);
    IndexoraClient idle(socket);  // an open connection does not hold it up
    EXPECT_EQ(service.terminate(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(ServiceProcess, RefusesAPathThatIsNotASocketAndALiveService) {
    TestSupport::writeFile(dir / "plain", {'x'});
    EXPECT_EQ(runRefused((dir / "plain").string()), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "plain"));  // left alone

    Service first(socket);
    EXPECT_EQ(runRefused(socket), 1);  // must not take the socket over
    IndexoraClient client(socket);
    EXPECT_EQ(client.readPage(-1, request()).error->domain, "INDEXORA: file handle is nil");
    EXPECT_EQ(first.terminate(), 0);
}

TEST_F(ServiceProcess, ClientCommandPrintsTheReply) {
    Service service(socket);
    std::string command = std::string(INDEXORA_CLIENT_PROGRAM) + " --socket '" + socket + "' '" +
                          TestSupport::fixture(kDamaged).string() +
                          "' '11112222-3333-4444-5555-666677778888, 1' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    int status = ::pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), 1);  // an error reply
    auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j["error"]["domain"], "Bad file format.");
    EXPECT_TRUE(j["data"].is_null());
    EXPECT_EQ(j["colour"], 0);
}

TEST_F(ServiceProcess, ConnectionsBeyondTheCapAreRefusedUntilOneEnds) {
    Service service(socket);
    std::vector<std::unique_ptr<IndexoraClient>> idle;
    for (size_t i = 0; i < Limits::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<IndexoraClient>(socket));
        // Answered, so the service has taken this connection on.
        EXPECT_TRUE(idle.back()->readPage(-1, request()).error);
    }
    IndexoraClient extra(socket);
    EXPECT_THROW(extra.readPage(-1, request()), ProtocolError);

    idle.pop_back();
    bool served = false;
    for (int i = 0; i < 500 && !served; ++i) {
        try {
            IndexoraClient again(socket);
            served = again.readPage(-1, request()).error.has_value();
        } catch (const ProtocolError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(served);
}
