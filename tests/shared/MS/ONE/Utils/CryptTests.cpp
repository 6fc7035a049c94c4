// Setting, changing and removing a section's password on copies of a real
// section, and new entity identifiers for a whole section: object data,
// page titles and creation times survive the round trip; the protected copy
// opens only with its password.

#include <gtest/gtest.h>

#include <map>

#include "../../ONESTORE/Utils/StoreOpsSupport.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace {

using namespace Korvanth;
namespace ONE = Korvanth::MSONE;
namespace STORE = Korvanth::MSONESTORE;
namespace fs = std::filesystem;
using StoreOps::newContext;
using TestSupport::openStore;

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";

std::unique_ptr<ONE::JcidPageMetaData> metaNode(const ONE::ObjectPtr& object) {
    return ONE::create_as<ONE::JcidPageMetaData>(object);
}

// Every page metadata object of the store (section copies and the pages'
// own), by object space and OID.
std::map<std::pair<UUIDex, UUIDex>, std::unique_ptr<ONE::JcidPageMetaData>> pageMetadata(
    STORE::StreamOS& store) {
    std::map<std::pair<UUIDex, UUIDex>, std::unique_ptr<ONE::JcidPageMetaData>> result;
    for (const UUIDex& osid : STORE::copy_osids(store))
        for (const auto& object : STORE::find_all(STORE::objects_alive(store, osid), 0x30))
            result[{osid, object->GetOID()}] = metaNode(object);
    return result;
}

UUID sectionEntity(STORE::StreamOS& store) {
    auto section = ONE::find_section_node(STORE::objects_alive(store));
    return section ? section->GetNotebookManagementEntityGuid() : UUID();
}

}  // namespace

TEST(SectionCrypt, ProtectThenUnprotectKeepsDataTitlesAndCreationTimes) {
    TestSupport::TempDir dir;
    auto original = StoreOps::openFixture(kSection);
    auto context = newContext("secret");
    {
        auto protectedStore = openStore(dir / "protected.one", true);
        ONE::compress_encrypt(*original, *protectedStore, context);
    }

    // Without the password nothing is read; a wrong one is refused.
    auto locked = openStore(dir / "protected.one");
    ASSERT_TRUE(STORE::encrypted(*locked));
    EXPECT_THROW(STORE::security_context_create(*locked, String(L"wrong")), std::runtime_error);
    auto unlocked = STORE::security_context_create(*locked, String(L"secret"));
    ASSERT_TRUE(unlocked);
    locked->setSecurityContext(unlocked);

    // The section keeps neither titles nor creation times of its pages and
    // marks them protected; the pages keep theirs.
    const UUIDex root = STORE::root_osid(*locked);
    for (const auto& [where, meta] : pageMetadata(*locked)) {
        ASSERT_TRUE(meta);
        if (where.first == root) {
            EXPECT_TRUE(meta->GetIsEncrypted());
            EXPECT_FALSE(meta->HasProperty(0x1C001CF3));
            EXPECT_FALSE(meta->HasProperty(0x18001C65));
        } else {
            EXPECT_TRUE(meta->HasProperty(0x1C001CF3));
        }
    }
    for (const auto& object : STORE::find_all(STORE::objects_alive(*locked), 0x30))
        EXPECT_NE(object->GetEncryptionData(), nullptr);
    EXPECT_TRUE(ONE::validate(*locked));
    EXPECT_NE(sectionEntity(*locked), sectionEntity(*original));

    {
        auto plain = openStore(dir / "plain.one", true);
        ONE::compress_decrypt(*locked, *plain, unlocked);
    }
    auto plain = openStore(dir / "plain.one");
    EXPECT_FALSE(STORE::encrypted(*plain));
    EXPECT_TRUE(ONE::validate(*plain));

    // Titles in the page index as before.
    const auto before = ONE::pages(*original);
    const auto after = ONE::pages(*plain);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].title, before[i].title);
    }
    // Every object's data as before, but the section node's new identity.
    for (const UUIDex& osid : STORE::copy_osids(*original)) {
        const auto was = STORE::objects_alive(*original, osid);
        const auto is = STORE::objects_alive(*plain, osid);
        ASSERT_EQ(was.size(), is.size()) << osid.toString().utf8();
        for (const auto& [oid, object] : was) {
            ASSERT_TRUE(is.count(oid)) << oid.toString().utf8();
            if (object->GetJCID().GetIndex() == 7) continue;
            EXPECT_TRUE(STORE::equals(*object, *is.at(oid))) << oid.toString().utf8();
        }
    }
    // Creation times as they were, in the pages and in the section's copies.
    const auto wasMeta = pageMetadata(*original);
    const auto isMeta = pageMetadata(*plain);
    ASSERT_EQ(wasMeta.size(), isMeta.size());
    for (const auto& [where, meta] : wasMeta) {
        ASSERT_TRUE(isMeta.count(where));
        EXPECT_TRUE(isMeta.at(where)->GetTopologyCreationTimeStamp() == meta->GetTopologyCreationTimeStamp());
        EXPECT_FALSE(isMeta.at(where)->GetIsEncrypted());
    }
}

// A protected section whose copy of a page's metadata carries the title in
// the clear fails validation.
TEST(SectionCrypt, ProtectedSectionWithATitleInTheClearFails) {
    TestSupport::TempDir dir;
    auto original = StoreOps::openFixture(kSection);
    {
        auto protectedStore = openStore(dir / "protected.one", true);
        ONE::compress_encrypt(*original, *protectedStore, newContext("secret"));
    }
    auto store = openStore(dir / "protected.one", true);
    store->setSecurityContext(STORE::security_context_create(*store, String(L"secret")));
    ASSERT_TRUE(ONE::validate(*store));
    const UUIDex root = STORE::root_osid(*store);
    auto object = STORE::find(0x30, STORE::objects_alive(*store));
    ASSERT_TRUE(object);
    auto meta = metaNode(object);
    meta->SetCachedTitleString(String(L"in the clear"));
    {
        STORE::TransactionLogger transaction(*store);
        auto list = STORE::read_rml(*store, root);
        auto revision = STORE::insert(*list, {meta->GetObjectSpaceObject()});
        STORE::ref_counts_fix(revision);
        list->Write();
    }
    EXPECT_FALSE(ONE::validate(*store));
}

TEST(SectionCrypt, ChangedPasswordOpensOnlyWithTheNewOne) {
    TestSupport::TempDir dir;
    auto original = StoreOps::openFixture(kSection);
    auto first = newContext("first");
    auto second = newContext("second");
    {
        auto protectedStore = openStore(dir / "first.one", true);
        ONE::compress_encrypt(*original, *protectedStore, first);
    }
    auto source = openStore(dir / "first.one");
    source->setSecurityContext(STORE::security_context_create(*source, String(L"first")));
    {
        auto target = openStore(dir / "second.one", true);
        ONE::compress_recrypt(*source, *target, source->securityContext(), second);
    }
    auto changed = openStore(dir / "second.one");
    EXPECT_THROW(STORE::security_context_create(*changed, String(L"first")), std::runtime_error);
    changed->setSecurityContext(STORE::security_context_create(*changed, String(L"second")));
    EXPECT_TRUE(ONE::validate(*changed));
    EXPECT_NE(sectionEntity(*changed), sectionEntity(*source));
}

TEST(SectionCrypt, RegeneratedIdentifiersStayConsistent) {
    TestSupport::TempDir dir;
    auto original = StoreOps::openFixture(kSection);
    {
        auto target = openStore(dir / "regen.one", true);
        ONE::copy_regen_all_nmeg_and_compress(*original, *target);
    }
    auto regen = openStore(dir / "regen.one");
    EXPECT_TRUE(ONE::validate(*regen));
    EXPECT_NE(sectionEntity(*regen), sectionEntity(*original));
    // Every page gets a new entity GUID, the same in its own metadata and
    // in the section's copy (else validation above would fail).
    const auto wasMeta = pageMetadata(*original);
    const auto isMeta = pageMetadata(*regen);
    ASSERT_EQ(wasMeta.size(), isMeta.size());
    for (const auto& [where, meta] : wasMeta)
        EXPECT_NE(isMeta.at(where)->GetNotebookManagementEntityGuid(),
                  meta->GetNotebookManagementEntityGuid());
    const auto hyperlink = [](STORE::StreamOS& store) {
        auto object = STORE::find(49, STORE::objects_alive(store));
        auto node = ONE::create_as<ONE::JcidSectionMetaData>(object);
        return node ? node->GetHyperlinkEntityGuid() : UUID();
    };
    EXPECT_NE(hyperlink(*regen), hyperlink(*original));
}
