// Password changes of a whole section file on copies of a real section, and
// the process-wide cache of unlocked keys.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;
using Korvanth::String;
namespace STORE = Korvanth::MSONESTORE;
namespace ONE = Korvanth::MSONE;

namespace {

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";

struct SectionCopy {
    TestSupport::TempDir dir;
    std::string path;
    std::shared_ptr<MWOneNoteTraits> traits = MWOneNote::Format()->traits();

    SectionCopy() {
        path = (dir / "Section.one").string();
        fs::copy_file(TestSupport::fixture(kSection), path);
    }
    std::shared_ptr<ONE::Facade> facade(std::shared_ptr<STORE::ISecurityContext> context = nullptr) {
        return traits->facadeWithPath_FileManager_AndSecurityContext(path, nullptr, std::move(context));
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        return names;
    }
    std::vector<std::string> titles(std::shared_ptr<STORE::ISecurityContext> context = nullptr) {
        auto store = ONE::stream_inp(*facade(context));
        if (context) store->setSecurityContext(context);
        std::vector<std::string> result;
        for (const auto& page : ONE::pages(*store)) result.push_back(page.title.utf8());
        return result;
    }
};

std::string digest(const std::string& path) {
    return digestFolder(fs::path(path).parent_path()).at(fs::path(path).filename());
}

}  // namespace

TEST(SectionSecurity, PasswordRoundTripGivesNewIdentitiesAndKeepsThePages) {
    SectionCopy copy;
    const auto titles = copy.titles();
    const KRUUID original = MWReadFileHeader(copy.path).guidFile;
    MWEncryptionProgress progress;

    auto result = MWRecryptSectionFile(*copy.traits, *copy.facade(), std::string("s3cret"), progress);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->context);
    EXPECT_TRUE(result->context->HasKey());
    const KRUUID protectedGuid = MWReadFileHeader(copy.path).guidFile;
    EXPECT_TRUE(protectedGuid.sameGuid(result->fileGuid));
    EXPECT_FALSE(protectedGuid.sameGuid(original));
    EXPECT_EQ(copy.files(), std::vector<std::string>{"Section.one"});

    // Without the password nothing opens; a wrong one is refused.
    {
        auto store = ONE::stream_inp(*copy.facade());
        EXPECT_TRUE(STORE::encrypted(*store));
        EXPECT_THROW(STORE::security_context_create(*store, String(L"wrong")), std::runtime_error);
    }
    auto reopened = STORE::security_context_create(UtilsNS::copyXX(copy.path), String(L"s3cret"));
    ASSERT_TRUE(reopened);
    {
        auto store = ONE::stream_inp(*copy.facade(reopened));
        store->setSecurityContext(reopened);
        EXPECT_TRUE(ONE::validate(*store));
    }

    // Changing the password: the old one no longer opens it.
    result = MWRecryptSectionFile(*copy.traits, *copy.facade(reopened), std::string("other"), progress);
    ASSERT_TRUE(result);
    EXPECT_THROW(STORE::security_context_create(UtilsNS::copyXX(copy.path), String(L"s3cret")),
                 std::runtime_error);
    auto changed = STORE::security_context_create(UtilsNS::copyXX(copy.path), String(L"other"));
    ASSERT_TRUE(changed);

    // Removing it brings the file back in the clear with its page titles.
    result = MWRecryptSectionFile(*copy.traits, *copy.facade(changed), std::nullopt, progress);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->context);
    {
        auto store = ONE::stream_inp(*copy.facade());
        EXPECT_FALSE(STORE::encrypted(*store));
        EXPECT_TRUE(ONE::validate(*store));
    }
    EXPECT_EQ(copy.titles(), titles);
    EXPECT_FALSE(MWReadFileHeader(copy.path).guidFile.sameGuid(protectedGuid));
    EXPECT_EQ(copy.files(), std::vector<std::string>{"Section.one"});
    EXPECT_FALSE(progress.inProgressInternal);
}

// Every way the job can end early leaves the file byte for byte as it was
// and no copy beside it.
TEST(SectionSecurity, FailedOrStoppedJobsLeaveTheFileAlone) {
    SectionCopy copy;
    const std::string before = digest(copy.path);
    MWEncryptionProgress progress;

    // Removing a password the section does not have.
    try {
        MWRecryptSectionFile(*copy.traits, *copy.facade(), std::nullopt, progress);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to change password");
    }
    EXPECT_EQ(digest(copy.path), before);

    // A stop asked for while the copy was made.
    progress.stop = true;
    EXPECT_FALSE(MWRecryptSectionFile(*copy.traits, *copy.facade(), std::string("pw"), progress));
    progress.clear();
    EXPECT_EQ(digest(copy.path), before);

    // The replacing write refused (its hook throws).
    auto hooked = copy.facade();
    hooked->setOnBeforWriteRevision([] { throw std::runtime_error("refused"); });
    EXPECT_THROW(MWRecryptSectionFile(*copy.traits, *hooked, std::string("pw"), progress),
                 std::runtime_error);
    EXPECT_EQ(digest(copy.path), before);
    EXPECT_FALSE(progress.inProgressInternal);
    EXPECT_EQ(copy.files(), std::vector<std::string>{"Section.one"});
}

TEST(SectionSecurity, PurgingTheCacheWipesTheKey) {
    auto context = MWNewSecurityContext("pw");
    auto other = MWNewSecurityContext("pw2");
    ASSERT_TRUE(context->HasKey());
    MWSecurityContextCache::cacheSecurityContext(context, "/x/a.one");
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext("/x/a.one"), context);
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext("/x/b.one"), nullptr);

    MWSecurityContextCache::purge("/x/a.one", other);
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext("/x/a.one"), nullptr);
    EXPECT_FALSE(context->HasKey());
    EXPECT_FALSE(other->HasKey());
    // Without a key nothing is decrypted any more.
    EXPECT_THROW(context->Decrypt(Korvanth::Buffer(std::string(32, 'x'))), std::runtime_error);

    std::string password = "secret";
    MWWipeSecret(password);
    EXPECT_TRUE(password.empty());
}

// The section's own cache calls reach the one process-wide cache; an entry
// does not outlive the context it names.
TEST(SectionSecurity, TheSectionAndTheProcessShareOneKeyCache) {
    const std::string path = "/x/shared.one";
    auto context = MWNewSecurityContext("pw");
    MWSection::cacheSecurityContext(context, path);
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext(path), context);
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(path), context);

    MWSection::removeCachedSecurityContextForPath(path);
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(path), nullptr);
    EXPECT_FALSE(context->HasKey());

    auto released = MWNewSecurityContext("pw");
    MWSecurityContextCache::cacheSecurityContext(released, path);
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(path), released);
    released.reset();
    EXPECT_EQ(MWSection::GetCachedSecurityContextForPath(path), nullptr);
    EXPECT_EQ(MWSecurityContextCache::cachedSecurityContext(path), nullptr);
}
