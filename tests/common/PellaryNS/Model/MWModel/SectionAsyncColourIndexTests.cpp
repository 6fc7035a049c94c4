// The background forms of the password jobs, the section colour as hex text,
// and the in-memory index of a saved page of an unlocked protected section.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/PageTextIndexTagSerializer.h"
#include "common/ToolsNS/PageIndexModel.h"
#include "common/addin/format/MWFormat.h"
#include "platform/MainQueue.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct Book {
    Book(const char* fixture, const std::string& name) {
        fs::create_directories(folder);
        file = folder / name;
        fs::copy_file(TestSupport::fixture(fixture), file);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        store = MWStore::create();
        notebook = store->openNotebookAtPath(folder.string());
        section = notebook->sections().at(0);
        section->readCPP();
    }
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    fs::path file;
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWSection> section;
};

bool fileEncrypted(const fs::path& file) {
    auto stream = Korvanth::MSONE::stream_inp(
        *MWOneNote::Format()->traits()->facadeWithPath_FileManager_AndSecurityContext(file.string(), nullptr,
                                                                                      nullptr));
    return Korvanth::MSONESTORE::encrypted(*stream);
}

// Waits for a handler; counts every call it gets.
template <class Result>
struct Answer {
    std::shared_ptr<std::promise<Result>> promise = std::make_shared<std::promise<Result>>();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    Result get() {
        auto future = promise->get_future();
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the handler was never called";
            return {};
        }
        return future.get();
    }
};

using Outcome = std::optional<KRError>;
using UnlockOutcome = std::pair<bool, std::optional<KRError>>;

Outcome run(const std::function<void(const MWSection::ProtectionHandler&)>& start,
            std::vector<std::shared_ptr<std::atomic<int>>>& counters) {
    Answer<Outcome> answer;
    counters.push_back(answer.calls);
    start([p = answer.promise, c = answer.calls](const Outcome& error) {
        if (c->fetch_add(1) == 0) p->set_value(error);
    });
    return answer.get();
}

UnlockOutcome unlock(MWSection& section, const std::string& password,
                     std::vector<std::shared_ptr<std::atomic<int>>>& counters) {
    Answer<UnlockOutcome> answer;
    counters.push_back(answer.calls);
    section.unlockAsync(password,
                        [p = answer.promise, c = answer.calls](bool unlocked, const Outcome& error) {
                            if (c->fetch_add(1) == 0) p->set_value({unlocked, error});
                        });
    return answer.get();
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

}  // namespace

// ---------------------------------------------------------------- protection jobs

TEST(SectionProtectionAsync, EachJobAnswersOnceWithItsTrueOutcome) {
    Book book("onenote/aspose-note-net/Pages/Aspose.one", "Pages.one");
    auto& section = *book.section;
    const size_t pageCount = section.pages().size();
    std::vector<std::shared_ptr<std::atomic<int>>> counters;

    EXPECT_EQ(run([&](auto h) { section.setPasswordAsync(std::string("pw"), h); }, counters), std::nullopt);
    EXPECT_TRUE(fileEncrypted(book.file));

    section.lock();
    ASSERT_TRUE(section.isLocked());
    // A wrong password is an answer, not a failure.
    EXPECT_EQ(unlock(section, "wrong", counters), UnlockOutcome(false, std::nullopt));
    EXPECT_TRUE(section.isLocked());
    EXPECT_EQ(unlock(section, "pw", counters), UnlockOutcome(true, std::nullopt));
    EXPECT_FALSE(section.isLocked());
    EXPECT_EQ(section.pages().size(), pageCount);

    // A change with the wrong old password did nothing and says so.
    const auto refused = run([&](auto h) { section.changePasswordAsync("wrong", "pw2", true, h); }, counters);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->domain(), MWSection::kProtectionErrorDomain);
    EXPECT_TRUE(section.verifyPassword("pw"));
    EXPECT_EQ(run([&](auto h) { section.changePasswordAsync("pw", "pw2", true, h); }, counters),
              std::nullopt);
    EXPECT_TRUE(section.verifyPassword("pw2"));

    EXPECT_EQ(run([&](auto h) { section.removePasswordAsync(h); }, counters), std::nullopt);
    EXPECT_FALSE(fileEncrypted(book.file));
    EXPECT_EQ(section.pages().size(), pageCount);

    // Nothing left to remove: the job reports that it did not happen.
    MWAlerts::clear();
    const auto nothing = run([&](auto h) { section.removePasswordAsync(h); }, counters);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->domain(), MWSection::kProtectionErrorDomain);
    EXPECT_FALSE(fileEncrypted(book.file));

    for (const auto& calls : counters) EXPECT_EQ(calls->load(), 1);
}

// A job whose write fails reports an error and leaves the file as it was.
TEST(SectionProtectionAsync, AFailedWriteReachesTheHandlerAsAnError) {
    Book book("onenote/aspose-note-net/Pages/Aspose.one", "Pages.one");
    book.section->write();
    const auto before = digestFolder(book.folder);
    MWAlerts::clear();
    auto traits = MWOneNote::Format()->traits();
    const auto previous = traits->onBeforWriteRevision();
    traits->setOnBeforWriteRevision([](const std::string& path, const auto&) {
        if (fs::path(path).filename() == "Pages.one") throw std::runtime_error("the disk refused");
    });
    std::vector<std::shared_ptr<std::atomic<int>>> counters;
    const auto error = run([&](auto h) { book.section->setPasswordAsync(std::string("pw"), h); }, counters);
    traits->setOnBeforWriteRevision(previous);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), MWSection::kProtectionErrorDomain);
    EXPECT_EQ(digestFolder(book.folder), before);
    EXPECT_FALSE(book.section->isEncrypted());
}

// ---------------------------------------------------------------- colour

TEST(SectionColour, StoredColourReadsAsHexAndHexIsStoredBack) {
    Book book("onenote/aspose-note-net/Pages/Aspose.one", "Pages.one");
    auto& section = *book.section;
    // The colour the fixture's section file stores (blue).
    EXPECT_EQ(section.KRColor(), 0xE4A88Au);
    EXPECT_EQ(section.color(), 0x8AA8E4u);
    EXPECT_EQ(section.colorHex(), "#8AA8E4");

    ASSERT_TRUE(section.setColorHex("#1A2B3C"));
    EXPECT_EQ(section.KRColor(), 0x3C2B1Au);
    EXPECT_EQ(section.color(), 0x1A2B3Cu);
    EXPECT_EQ(section.colorHex(), "#1A2B3C");
    ASSERT_TRUE(section.setColorHex("aabbcc"));
    EXPECT_EQ(section.colorHex(), "#AABBCC");

    for (const char* bad : {"", "#", "#12345", "#1234567", "#GG0000", "12 345", "#-12345"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(section.setColorHex(std::string(bad)));
        EXPECT_EQ(section.colorHex(), "#AABBCC");
    }

    // Through the protocol, and into the file and back.
    auto model = MWSectionModel::of(book.section);
    model->setColorHex(std::string("#69D8FF"));
    EXPECT_EQ(model->colorHex(), "#69D8FF");
    section.write();
    auto again = MWStore::create()->openNotebookAtPath(book.folder.string())->sections().at(0);
    again->readCPP();
    EXPECT_EQ(again->KRColor(), 0xFFD869u);
    EXPECT_EQ(again->colorHex(), "#69D8FF");

    ASSERT_TRUE(section.setColorHex(std::nullopt));
    EXPECT_EQ(section.KRColor(), 0u);
    EXPECT_EQ(section.colorHex(), std::nullopt);
}

// ---------------------------------------------------------------- index of protected pages

TEST(ProtectedPageIndex, SavedPageIsIndexedInMemoryOnly) {
    ScopedMainQueue main;
    auto& queue = main.queue;
    std::mutex lock;
    std::vector<std::string> finished;
    // The observer captures this test's locals: it goes with them, however
    // the test ends.
    struct Observing {
        int token;
        ~Observing() { MWNotificationCenter::defaultCenter().removeObserver(token); }
    } observing{MWNotificationCenter::defaultCenter().addObserver(
        "PYNotificationSearchIndexingPageFinished", [&](const std::string&, const auto& info) {
            std::lock_guard<std::mutex> guard(lock);
            auto it = info.find("pagePath");
            finished.push_back(it == info.end() ? std::string() : it->second);
        })};
    {
        Book book("onenote/apache-tika/testOneNote.one", "Section.one");
        auto& section = *book.section;
        ASSERT_TRUE(section.setPassword(std::string("pw")));
        ASSERT_TRUE(section.isEncrypted() && !section.isLocked());

        const std::string marker = "Quillwort Marrowfen";
        std::promise<MWSection::PagePtr> made;
        section.createPageWithName(marker, MWSection::kAppendIndex, 1,
                                   [&](const MWSection::PagePtr& page) { made.set_value(page); });
        auto created = made.get_future();
        ASSERT_EQ(created.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const auto page = created.get();
        ASSERT_TRUE(page);

        // The notification comes through the main queue once an index is
        // made. The page may be indexed more than once (made, then saved),
        // and an attempt that finds nothing to index is announced as well:
        // wait for the one that left the text.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto heard = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return std::count(finished.begin(), finished.end(), page->path());
        };
        while ((heard() == 0 || page->encryptedSearchText().empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(heard(), 1);
        ASSERT_FALSE(page->encryptedSearchText().empty());

        const auto model = ToolsNS::Serializer::deserialize(page->encryptedSearchText());
        std::string text;
        for (const auto& snippet : model.getAllSnippets()) text += snippet.text;
        EXPECT_NE(text.find(marker), std::string::npos) << page->encryptedSearchText();
        EXPECT_EQ(page->encryptedTags(),
                  PageTextIndexTagSerializer::serialize(PageTextIndexTagSerializer::tagsOf(model)));
        EXPECT_EQ(page->encryptedTags().front(), '[');

        // Neither the section file nor anything else the model keeps
        // holds the page's text in clear.
        section.write();
        book.store->performAndWait([] {});
        for (const auto& entry : fs::recursive_directory_iterator(book.dir.path())) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = readAll(entry.path());
            EXPECT_EQ(bytes.find(marker), std::string::npos);
            EXPECT_EQ(bytes.find(utf16(marker)), std::string::npos);
        }
        EXPECT_TRUE(fileEncrypted(book.file));
    }
}
