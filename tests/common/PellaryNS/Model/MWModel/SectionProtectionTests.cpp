// Protecting a section of a notebook with a password, on copies of real
// sections: the file, the section object and the table of contents agree
// after every step, and a failed step changes none of them.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;
namespace STORE = Korvanth::MSONESTORE;
namespace ONE = Korvanth::MSONE;

namespace {

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";

struct Book {
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    std::shared_ptr<DataModel> model = std::make_shared<DataModel>();
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWSection> section;
    std::vector<std::string> events;
    std::mutex eventsLock;

    Book() {
        fs::create_directories(folder);
        fs::copy_file(TestSupport::fixture(kSection), folder / "Pages.one");
        fs::permissions(folder / "Pages.one", fs::perms::owner_write, fs::perm_options::add);
        model->setDelegate([this](const std::string& event, const auto&) {
            if (event.find("ock") != std::string::npos || event.find("Password") != std::string::npos) {
                std::lock_guard<std::mutex> guard(eventsLock);
                events.push_back(event);
            }
        });
        store = MWStore::create(model);
        notebook = store->openNotebookAtPath(folder.string());
        section = notebook->sections().at(0);
        section->readCPP();
    }
    std::vector<std::string> takeEvents() {
        std::lock_guard<std::mutex> guard(eventsLock);
        return std::exchange(events, {});
    }
    std::string path() const { return (folder / "Pages.one").string(); }
    // The file GUID the table of contents lists for the section.
    KRUUID tocGuid() {
        ONE::Facade toc(UtilsNS::copyXX((folder / "Open Notebook.onetoc2").string()), nullptr);
        auto space = toc.GetTocData();
        for (auto* entry : *space->PropertyContainerForTOC()->GetChildElements())
            if (entry->GetFolderChildFilename().utf8() == "Pages.one")
                return KRUUID(entry->GetFileIdentityGuid());
        return KRUUID::Empty();
    }
    bool fileEncrypted() {
        auto stream =
            ONE::stream_inp(*MWOneNote::Format()->traits()->facadeWithPath_FileManager_AndSecurityContext(
                path(), nullptr, nullptr));
        return STORE::encrypted(*stream);
    }
};

}  // namespace

TEST(SectionProtection, PasswordRoundTripKeepsFileModelAndTableOfContentsInStep) {
    Book book;
    auto& section = *book.section;
    const size_t pageCount = section.pages().size();
    ASSERT_GT(pageCount, 0u);
    const KRUUID original = section.fileIdentityGuid();
    EXPECT_FALSE(section.verifyPassword("anything"));

    ASSERT_TRUE(section.setPassword(std::string("pw")));
    const KRUUID protectedGuid = MWReadFileHeader(book.path()).guidFile;
    EXPECT_FALSE(protectedGuid.sameGuid(original));
    EXPECT_TRUE(section.fileIdentityGuid().sameGuid(protectedGuid));
    EXPECT_TRUE(book.tocGuid().sameGuid(protectedGuid));
    EXPECT_TRUE(book.fileEncrypted());
    EXPECT_TRUE(section.isEncrypted());
    EXPECT_FALSE(section.isLocked());
    EXPECT_EQ(MWSection::unlockedEncryptedSections(), std::vector<std::shared_ptr<MWSection>>{book.section});
    EXPECT_EQ(book.takeEvents(),
              (std::vector<std::string>{"onSectionWillSetPassword", "onSectionDidSetPassword"}));
    EXPECT_TRUE(section.verifyPassword("pw"));
    EXPECT_FALSE(section.verifyPassword("wrong"));

    // Without the password the file reads as a locked section with no pages.
    {
        auto other = MWStore::create()->openNotebookAtPath(book.folder.string())->sections().at(0);
        other->readCPP();
        EXPECT_TRUE(other->isLocked());
        EXPECT_TRUE(other->pages().empty());
    }
    EXPECT_THROW(STORE::security_context_create(UtilsNS::copyXX(book.path()), Korvanth::String(L"wrong")),
                 std::runtime_error);

    // Locking drops the pages and the key, everywhere.
    auto key = section.securityContext();
    ASSERT_TRUE(key && key->HasKey());
    section.lock();
    EXPECT_TRUE(section.isLocked());
    EXPECT_TRUE(section.pages().empty());
    EXPECT_FALSE(key->HasKey());
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext(book.path()), nullptr);
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(book.path()), nullptr);
    EXPECT_TRUE(MWSection::unlockedEncryptedSections().empty());
    EXPECT_EQ(book.takeEvents(), (std::vector<std::string>{"onSectionWillLock", "onSectionDidLock"}));

    // A locked section cannot lose its password: the file stays protected.
    EXPECT_FALSE(section.removePassword());
    EXPECT_TRUE(book.fileEncrypted());

    // A wrong password leaves it locked; the right one brings the pages back.
    EXPECT_FALSE(section.unlock("wrong"));
    EXPECT_TRUE(section.isLocked());
    EXPECT_FALSE(section.encryptionInProgress());
    EXPECT_TRUE(section.unlock("pw"));
    EXPECT_FALSE(section.isLocked());
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(book.path()), section.securityContext());
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext(book.path()), section.securityContext());
    EXPECT_EQ(section.pages().size(), pageCount);
    book.takeEvents();

    ASSERT_TRUE(section.removePassword());
    EXPECT_FALSE(book.fileEncrypted());
    EXPECT_FALSE(section.isEncrypted());
    EXPECT_FALSE(section.securityContext());
    EXPECT_TRUE(book.tocGuid().sameGuid(MWReadFileHeader(book.path()).guidFile));
    EXPECT_TRUE(section.fileIdentityGuid().sameGuid(book.tocGuid()));
    EXPECT_TRUE(MWSection::unlockedEncryptedSections().empty());
    {
        auto stream = ONE::stream_inp(*section.facade());
        EXPECT_TRUE(ONE::validate(*stream));
    }
    section.readCPP();
    EXPECT_EQ(section.pages().size(), pageCount);
    EXPECT_EQ(fs::directory_iterator(book.folder) == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator(book.folder))
        EXPECT_EQ(entry.path().string().find(".encrypt-"), std::string::npos) << entry.path();
}

// A replace that fails leaves the file byte for byte, the section's identity
// and key, and the table of contents as they were, and says so.
TEST(SectionProtection, FailedReplaceChangesNothing) {
    Book book;
    auto& section = *book.section;
    // What the model would write anyway is written first, so that the only
    // write left is the replace.
    section.write();
    const auto before = digestFolder(book.folder);
    const KRUUID guid = section.fileIdentityGuid();
    MWAlerts::clear();
    size_t hookCalls = 0;

    auto traits = MWOneNote::Format()->traits();
    const auto previous = traits->onBeforWriteRevision();
    traits->setOnBeforWriteRevision([&hookCalls](const std::string& path, const auto&) {
        ++hookCalls;
        if (fs::path(path).filename() == "Pages.one") throw std::runtime_error("the disk refused");
    });
    const bool changed = section.setPassword(std::string("pw"));
    traits->setOnBeforWriteRevision(previous);

    EXPECT_FALSE(changed);
    EXPECT_EQ(hookCalls, 1u);
    EXPECT_EQ(digestFolder(book.folder), before);
    EXPECT_TRUE(section.fileIdentityGuid().sameGuid(guid));
    EXPECT_FALSE(section.isEncrypted());
    EXPECT_FALSE(section.securityContext());
    EXPECT_FALSE(section.encryptionInProgress());
    EXPECT_TRUE(MWSection::unlockedEncryptedSections().empty());
    const auto alerts = MWAlerts::shown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message.rfind("Error occured while encrypting or decrypting the Section.", 0), 0u);

    // Removing a password the section does not have fails the same way.
    MWAlerts::clear();
    EXPECT_FALSE(section.setPassword(std::nullopt));
    EXPECT_EQ(digestFolder(book.folder), before);
    EXPECT_EQ(MWAlerts::shown().size(), 1u);
}

TEST(SectionProtection, UnlockingAnUnprotectedSectionSucceedsAndRegistersIt) {
    Book book;
    EXPECT_TRUE(book.section->unlock("whatever"));
    EXPECT_EQ(book.takeEvents(), (std::vector<std::string>{"onSectionWillUnlock", "onSectionDidUnlock"}));
    EXPECT_EQ(MWSection::unlockedEncryptedSections().size(), 1u);
    book.section->lock();
    EXPECT_TRUE(MWSection::unlockedEncryptedSections().empty());
}
