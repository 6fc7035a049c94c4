// A single object reference of a node read from a real section is taken away
// (the page's title, an outline element's author, an image's picture), the
// page is written through the facade and read again by a fresh one: the
// reference property must be gone from the stored object, not stored as an
// empty identifier, the store must still validate, and every reference that
// was not touched must be stored with the very same bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

// The single-object references the node classes keep in step with the
// objects they point to.
constexpr uint32_t kPageTitleID = 0x24001D5F;
constexpr uint32_t kAuthorOriginalID = 0x20001D78;
constexpr uint32_t kPictureContainerID = 0x20001C3F;
const std::set<uint32_t> kReferenceIds = {kPageTitleID,        kAuthorOriginalID, 0x20001D79,
                                          kPictureContainerID, 0x200034C8,        0x20003415,
                                          0x20003409,          0x20001D9B,        0x2000342C};

uint32_t idOf(const MSONESTORE::PropertyID& p) {
    return p.GetValue() & 0x7FFFFFFFu;
}

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

void collect(FormatObject* node, std::vector<FormatObject*>& out, std::set<FormatObject*>& seen) {
    if (!node || !seen.insert(node).second) return;
    out.push_back(node);
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) collect(child, out, seen);
}

std::vector<FormatObject*> nodesOf(PageObjectSpace& space) {
    std::vector<FormatObject*> out;
    std::set<FormatObject*> seen;
    collect(space.PageManifestNode()->GetPageNode(), out, seen);
    return out;
}

FormatObject* find(PageObjectSpace& space, const UUIDex& oid) {
    for (FormatObject* node : nodesOf(space))
        if (node->GetOid() == oid) return node;
    return nullptr;
}

void writePage(const fs::path& path, PageObjectSpace& space, const UUIDex& osid) {
    Facade facade(pathOf(path), nullptr);
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    manifest->SetRidDependent(space.latestRevisionID());
    bool titleChanged = false;
    gather_changes(space, manifest, titleChanged);
    const UUIDex rid = facade.WriteRevision(osid, manifest, FileOpenModeNone);
    accept_changes_for_os(space);
    space.setLatestRevisionID(rid);
}

// The stored bytes of every reference property of the page's live objects,
// by object and property.
using StoredReferences = std::map<std::pair<UUIDex, uint32_t>, std::vector<unsigned char>>;

StoredReferences storedReferences(const fs::path& path, const UUIDex& osid) {
    StoredReferences out;
    auto stream = TestSupport::openStore(path);
    for (const auto& [oid, object] : MSONESTORE::objects_alive(*stream, osid)) {
        MSONESTORE::ObjectSpaceObjectFetcher loaded(*object);
        for (const auto& p : object->GetProperties()) {
            if (kReferenceIds.count(idOf(p)) != 0)
                out[{oid, idOf(p)}] = MSONESTORE::serialize(PropertyList{p});
        }
    }
    return out;
}

struct Case {
    const char* name;
    uint32_t property;
    // Whether the node holds a bound reference of this kind.
    std::function<bool(FormatObject&)> holds;
    // Takes the reference away the way an editor does: the object it named
    // loses this user.
    std::function<void(FormatObject&)> clear;
    // Whether the node read back still points to an object of this kind.
    std::function<bool(FormatObject&)> points;
};

JcidPageNode* asPage(FormatObject& node) {
    return dynamic_cast<JcidPageNode*>(&node);
}
JcidOutlineElementNode* asElement(FormatObject& node) {
    return dynamic_cast<JcidOutlineElementNode*>(&node);
}
JcidImageNode* asImage(FormatObject& node) {
    return dynamic_cast<JcidImageNode*>(&node);
}

const Case kCases[] = {
    {"the page's title", kPageTitleID,
     [](FormatObject& n) { return asPage(n) && asPage(n)->GetTitle() != nullptr; },
     [](FormatObject& n) { asPage(n)->DeleteAllTitleNodes(); },
     [](FormatObject& n) { return asPage(n)->GetTitle() != nullptr; }},
    {"an outline element's original author", kAuthorOriginalID,
     [](FormatObject& n) { return asElement(n) && asElement(n)->GetAuthorOriginal() != nullptr; },
     [](FormatObject& n) {
         auto* author = asElement(n)->GetAuthorOriginal();
         asElement(n)->SetAuthorOriginal(nullptr);
         n.SendDeletedToTreeRoot(author);
     },
     [](FormatObject& n) { return asElement(n)->GetAuthorOriginal() != nullptr; }},
    {"an image's picture", kPictureContainerID,
     [](FormatObject& n) { return asImage(n) && asImage(n)->GetPictureContainer() != nullptr; },
     [](FormatObject& n) {
         auto* picture = asImage(n)->GetPictureContainer();
         asImage(n)->SetPictureContainer(nullptr);
         n.SendDeletedToTreeRoot(picture);
     },
     [](FormatObject& n) { return asImage(n)->GetPictureContainer() != nullptr; }},
};

const char* const kSections[] = {
    "onenote/apache-tika/testOneNote.one",
    "onenote/apache-tika/testOneNote2.one",
    "onenote/apache-tika/testOneNote2016.one",
    "onenote/aspose-note-net/Pages/Aspose.one",
};

struct Target {
    UUIDex page;
    UUIDex node;
};

// The first node of the section holding a reference of the case's kind
// whose object space also stores that reference; an empty target when none.
Target targetFor(const fs::path& path, const Case& c) {
    for (const UUIDex& osid : pages_ids(*TestSupport::openStore(path))) {
        const StoredReferences stored = storedReferences(path, osid);
        auto space = Facade(pathOf(path), nullptr).GetPageData(osid);
        if (!space || !space->PageManifestNode()) continue;
        for (FormatObject* node : nodesOf(*space)) {
            if (c.holds(*node) && stored.count({node->GetOid(), c.property}) != 0)
                return {osid, node->GetOid()};
        }
    }
    return {};
}

}  // namespace

TEST(ClearedReference, IsDroppedOnWriteWhileOtherReferencesKeepTheirBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool tried = false;
        for (const char* section : kSections) {
            TestSupport::TempDir dir;
            const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(section));
            const Target target = targetFor(copy, c);
            if (target.page == UUIDex::Empty()) continue;
            SCOPED_TRACE(section);
            tried = true;
            const StoredReferences before = storedReferences(copy, target.page);

            {
                auto space = Facade(pathOf(copy), nullptr).GetPageData(target.page);
                ASSERT_NE(space, nullptr);
                FormatObject* node = find(*space, target.node);
                ASSERT_NE(node, nullptr);
                c.clear(*node);
                writePage(copy, *space, target.page);
            }

            EXPECT_TRUE(MSONESTORE::validate(*TestSupport::openStore(copy)));
            const StoredReferences after = storedReferences(copy, target.page);
            EXPECT_EQ(after.count({target.node, c.property}), 0u) << "the reference is still stored";

            // Every other reference of an object still alive is stored as it was.
            size_t kept = 0;
            for (const auto& [key, bytes] : before) {
                if (key.first == target.node) continue;
                const auto found = after.find(key);
                if (found == after.end()) continue;  // its object went with the cleared one
                EXPECT_EQ(found->second, bytes) << "reference " << std::hex << key.second << " of "
                                                << key.first.toString().utf8() << " changed";
                ++kept;
            }
            EXPECT_GT(kept, 0u) << "no untouched reference to compare";

            auto reread = Facade(pathOf(copy), nullptr).GetPageData(target.page);
            ASSERT_NE(reread, nullptr);
            FormatObject* back = find(*reread, target.node);
            ASSERT_NE(back, nullptr);
            EXPECT_FALSE(back->HasProperty(c.property));
            EXPECT_FALSE(c.points(*back));
            break;
        }
        EXPECT_TRUE(tried) << "no fixture holds such a reference";
    }
}
