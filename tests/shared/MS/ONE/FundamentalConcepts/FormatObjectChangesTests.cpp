// Gathering a page's changes into a new revision and accepting them, first in
// memory over a page read from a real section, then written through the
// revision store into a copy of that section and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace OMTest;
using MSONESTORE::RevisionManifest;
using MSONESTORE::RevisionManifestNew;
namespace fs = std::filesystem;

namespace {

const char* kSection = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";

std::shared_ptr<RevisionManifestNew> newManifest() {
    auto manifest = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    return manifest;
}

// The first page object space of the section, read.
struct Page {
    std::shared_ptr<MSONESTORE::StreamOS> stream;
    UUIDex osid;
    ReadSpace read;

    PageObjectSpace& space() { return dynamic_cast<PageObjectSpace&>(*read.space); }
    JcidPageNode& node() { return *space().PageManifestNode()->GetPageNode(); }
};

Page readFirstPage(const fs::path& path, bool write) {
    Page page;
    page.stream = openStore(path, write);
    for (const auto& osid : MSONESTORE::copy_osids(*page.stream)) {
        if (MSONESTORE::is_root_osid(*page.stream, osid)) continue;
        page.read = readObjectSpace(*page.stream, osid);
        if (page.read.space && dynamic_cast<PageObjectSpace*>(page.read.space.get())) {
            page.osid = osid;
            break;
        }
    }
    return page;
}

std::vector<UUIDex> objectIds(const RevisionManifest& manifest) {
    std::vector<UUIDex> ids;
    for (const auto& object : manifest.GetObjects()) ids.push_back(object->GetOID());
    return ids;
}

size_t indexOf(const std::vector<UUIDex>& ids, const UUIDex& id) {
    return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

FormatObject* firstOfKind(FormatObject& root, const std::type_info& type) {
    for (FormatObject* node : tree_pre_order(root)) {
        if (typeid(*node) == type) return node;
    }
    return nullptr;
}

}  // namespace

TEST(GatherChanges, MissingRootsAreRefusedBeforeAnythingIsTouched) {
    PageObjectSpace bare(testId(1), nullptr, nullptr);
    bool titleChanged = false;
    try {
        gather_changes(bare, newManifest(), titleChanged);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Misssing Page metadata");
    }
}

TEST(GatherChanges, UnchangedPageGivesAnEmptyManifest) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    auto manifest = newManifest();
    bool titleChanged = true;
    gather_changes(page.space(), manifest, titleChanged);
    EXPECT_FALSE(manifest->HasObjects());
    EXPECT_FALSE(manifest->HasDependencyOverrides());
    EXPECT_TRUE(titleChanged);  // left as the caller gave it
}

TEST(GatherChanges, OneChangedNodeGivesThatObjectOnly) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    JcidPageNode& node = page.node();
    node.SetPageWidth(node.GetPageWidth() + 1.0f);
    auto manifest = newManifest();
    bool titleChanged = true;
    gather_changes(page.space(), manifest, titleChanged);
    EXPECT_FALSE(titleChanged);
    EXPECT_EQ(objectIds(*manifest), (std::vector<UUIDex>{node.GetOid()}));
    EXPECT_FALSE(manifest->HasDependencyOverrides());

    // After accepting, nothing is left to gather.
    accept_changes_for_os(page.space());
    auto again = newManifest();
    gather_changes(page.space(), again, titleChanged);
    EXPECT_FALSE(again->HasObjects());
    EXPECT_FALSE(again->HasDependencyOverrides());
}

TEST(GatherChanges, ChildrenPrecedeParentsAndACutChildChangesItsParent) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    JcidPageNode& node = page.node();
    FormatObject* outline = firstOfKind(node, typeid(JcidOutlineNode));
    ASSERT_NE(outline, nullptr);
    FormatObject* text = firstOfKind(*outline, typeid(JcidRichTextOENode));
    ASSERT_NE(text, nullptr);

    // A leaf and the page both change: the leaf comes first. The leaf's
    // outline element is stamped with the time and the current author (a
    // new author object), and comes between the two.
    auto leaf = dynamic_cast<JcidRichTextOENode*>(text);
    leaf->SetRichEditTextLangId(static_cast<uint16_t>(leaf->GetRichEditTextLangId() + 1));
    node.SetPageHeight(node.GetPageHeight() + 1.0f);
    auto manifest = newManifest();
    bool titleChanged = false;
    gather_changes(page.space(), manifest, titleChanged);
    auto ids = objectIds(*manifest);
    FormatObject* element = text->GetParent();
    ASSERT_TRUE(dynamic_cast<JcidOutlineElementNode*>(element));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_LT(indexOf(ids, text->GetOid()), indexOf(ids, element->GetOid()));
    EXPECT_LT(indexOf(ids, element->GetOid()), indexOf(ids, node.GetOid()));
    accept_changes_for_os(page.space());

    // Cutting the outline changes the page's child list; the outline and
    // what only it referenced are written as reference-count overrides.
    const UUIDex outlineId = outline->GetOid();
    auto restore = node.DeleteChild(outlineId);
    ASSERT_TRUE(static_cast<bool>(restore));
    auto cut = newManifest();
    gather_changes(page.space(), cut, titleChanged);
    EXPECT_EQ(objectIds(*cut), (std::vector<UUIDex>{node.GetOid()}));
    bool outlineOverride = false;
    for (const auto& override : cut->GetDependencyOverrides()) {
        if (override.oid == outlineId) {
            outlineOverride = true;
            EXPECT_EQ(override.refCount, 0u);
        }
    }
    EXPECT_TRUE(outlineOverride);
    MSONE::PropertyList written;
    node.GetProperties(written);
    for (const auto& property : written) {
        if (property.GetValue() != 0x24001C20) continue;
        const auto* list = property.GetAsExtendedGuidsList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::count(list->begin(), list->end(), outlineId), 0);
    }
    accept_changes_for_os(page.space());
    EXPECT_TRUE(page.space().DeletedObjects().empty());
}

TEST(GatherChanges, CountChangeAloneIsAnOverride) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    FormatObject* text = firstOfKind(page.node(), typeid(JcidRichTextOENode));
    ASSERT_NE(text, nullptr);
    text->IncreaseRefCount();
    auto manifest = newManifest();
    bool titleChanged = true;
    gather_changes(page.space(), manifest, titleChanged);
    EXPECT_FALSE(manifest->HasObjects());
    ASSERT_EQ(manifest->GetDependencyOverrides().size(), 1u);
    EXPECT_EQ(manifest->GetDependencyOverrides().front().oid, text->GetOid());
    EXPECT_EQ(manifest->GetDependencyOverrides().front().refCount, text->GetRefCount());
}

TEST(GatherChanges, VectorsVisitEachObjectOnceParentsFirst) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    JcidPageNode& node = page.node();
    FormatObject* text = firstOfKind(node, typeid(JcidRichTextOENode));
    node.SetPageHeight(node.GetPageHeight() + 2.0f);
    dynamic_cast<JcidRichTextOENode*>(text)->SetRichEditTextLangId(7);
    std::vector<FormatObject*> changed;
    std::vector<FormatObject*> countChanged;
    format_object_gather_changes(page.space().ContentRoot().get(), changed, countChanged);
    // The text's element is stamped as well; the author it named before
    // loses that reference to the current author.
    auto* element = dynamic_cast<JcidOutlineElementNode*>(text->GetParent());
    ASSERT_TRUE(element);
    EXPECT_EQ(changed, (std::vector<FormatObject*>{&node, element, text}));
    for (FormatObject* counted : countChanged) {
        EXPECT_TRUE(dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(counted));
    }
}

TEST(IdRebuild, ReadOnlyNodesAndWhatLiesBelowKeepTheirIdentifiers) {
    PageObjectSpace space(testId(900), nullptr, nullptr);
    auto own = [&](TestNode* node) {
        space.RegisterFormatObject(node);
        node->SetObjectSpace(&space);
        return node;
    };
    auto* root = own(TestNode::Read(testId(1)));
    auto* child = own(TestNode::Read(testId(2)));
    auto* shared = own(TestNode::Read(testId(3)));
    auto* below = own(TestNode::Read(testId(4)));
    shared->readOnly = true;
    root->Link(child);
    root->Link(shared);
    shared->Link(below);
    ids_rebuild(*root, true);
    EXPECT_EQ(root->GetOid(), testId(1));
    EXPECT_NE(child->GetOid(), testId(2));
    EXPECT_TRUE(child->IsNew());
    EXPECT_TRUE(root->IsNew());  // marked dirty with its child
    EXPECT_EQ(shared->GetOid(), testId(3));
    EXPECT_EQ(below->GetOid(), testId(4));
}

TEST(Detectors, FirstTellingPropertyDecides) {
    auto object = [](std::initializer_list<uint32_t> ids) {
        MSONE::PropertyList properties;
        for (uint32_t id : ids) properties.push_back(MSONESTORE::PropertyID(id));
        return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
            testId(1), MSONESTORE::JCID(), 1, properties,
            std::map<std::string, std::vector<unsigned char>>{});
    };
    EXPECT_EQ(ContentChildNodesOfOutlineElementDetect(*object({0x20001C3F, 0x24001C20})),
              typeid(JcidImageNode));
    EXPECT_EQ(ContentChildNodesOfOutlineElementDetect(*object({0x24001C20, 0x20001C3F})),
              typeid(JcidTableNode));
    EXPECT_EQ(ContentChildNodesOfOutlineElementDetect(*object({0x20003415})), typeid(JcidInkNode));
    EXPECT_EQ(ContentChildNodesOfOutlineElementDetect(*object({0x08001C04})), typeid(JcidRichTextOENode));
    EXPECT_EQ(ChildNodeOfOutlineTypeDetect(*object({0x24001C1F})), typeid(JcidOutlineElementNode));
    EXPECT_EQ(ChildNodeOfOutlineTypeDetect(*object({})), typeid(JcidOutlineGroup));
    EXPECT_EQ(ChildNodeOfPageTypeDetect(*object({0x20001D9B})), typeid(JcidEmbeddedFileNode));
    EXPECT_EQ(ChildNodeOfPageTypeDetect(*object({})), typeid(JcidOutlineNode));
}

TEST(AuthorSettings, ObjectSpaceKeepsTheAuthorItWasMadeWith) {
    if (LocalizationAndSettingsManager::IsSealed()) GTEST_SKIP() << "settings sealed by another test";
    const LocalizationAndSettingsManager before = LocalizationAndSettingsManager::Get();
    LocalizationAndSettingsManager first = before;
    first.authorName = String(L"First Author");
    first.authorInitials = String(L"FA");
    ASSERT_TRUE(LocalizationAndSettingsManager::Apply(first));
    PageObjectSpace space(testId(1), nullptr, nullptr);
    LocalizationAndSettingsManager second = before;
    second.authorName = String(L"Second Author");
    ASSERT_TRUE(LocalizationAndSettingsManager::Apply(second));
    auto* author = dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(space.GetCurrentAuthor());
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->GetAuthor(), String(L"First Author"));
    EXPECT_EQ(author->GetAuthorInitials(), String(L"FA"));
    EXPECT_EQ(space.GetCurrentAuthor(), author);
    EXPECT_EQ(author->GetRefCount(), 2u);
    LocalizationAndSettingsManager::Apply(before);
}

TEST(CommitRoundTrip, ChangedPageWrittenIntoACopyReadsBackValidatesAndLeavesTheRestEqual) {
    TestSupport::TempDir dir;
    const fs::path original = TestSupport::fixture(kSection);
    const fs::path copy = dir / "Section.one";
    fs::copy_file(original, copy);

    UUIDex osid;
    UUIDex pageId;
    float width = 0;
    {
        auto page = readFirstPage(copy, true);
        ASSERT_TRUE(page.read.space);
        osid = page.osid;
        JcidPageNode& node = page.node();
        pageId = node.GetOid();
        width = node.GetPageWidth() + 3.5f;
        node.SetPageWidth(width);

        auto manifest = newManifest();
        bool titleChanged = false;
        gather_changes(page.space(), manifest, titleChanged);
        ASSERT_TRUE(manifest->HasObjects());
        auto list = MSONESTORE::read_rml(*page.stream, osid);
        list->Insert(manifest, true);
        list->Write();
        accept_changes_for_os(page.space());

        auto again = newManifest();
        gather_changes(page.space(), again, titleChanged);
        EXPECT_FALSE(again->HasObjects());
        EXPECT_FALSE(again->HasDependencyOverrides());
    }

    auto written = openStore(copy, false);
    EXPECT_TRUE(MSONESTORE::validate(*written));
    auto reread = readFirstPage(copy, false);
    ASSERT_TRUE(reread.read.space);
    EXPECT_EQ(reread.osid, osid);
    EXPECT_EQ(reread.node().GetOid(), pageId);
    EXPECT_EQ(reread.node().GetPageWidth(), width);
    EXPECT_NE(reread.read.revision->GetRid(), readFirstPage(original, false).read.revision->GetRid());

    // Every other object space is as it was.
    auto source = openStore(original, false);
    for (const auto& other : MSONESTORE::copy_osids(*source)) {
        if (other == osid) continue;
        auto before = MSONESTORE::read_rml_try(*source, other);
        auto after = MSONESTORE::read_rml_try(*written, other);
        ASSERT_EQ(before == nullptr, after == nullptr);
        if (before) {
            EXPECT_TRUE(MSONESTORE::isequal(*before, *after, MSONESTORE::CompareOptionsNone));
        }
    }
}

TEST(GatherChanges, LastChangeDateAndAuthorGoIntoTheRevision) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    auto* author =
        dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(page.space().GetCurrentAuthor());
    ASSERT_NE(author, nullptr);
    const DateTime when = DateTime::NowUTC();
    auto manifest = newManifest();
    page.space().UpdateLastModifiedDateAndAuthor(manifest, when, author);
    auto revision = page.space().RevisionMetaData();
    EXPECT_EQ(revision->GetLastModifiedTimeStamp(), when);
    EXPECT_EQ(revision->GetAuthorMostRecent(), author);
    EXPECT_EQ(page.node().GetLastModifiedTime(), when);
    const auto ids = objectIds(*manifest);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.front(), revision->GetOid());
    EXPECT_EQ(ids.back(), page.node().GetOid());
    bool authorWritten = false;
    for (const auto& property : manifest->GetObjects().front()->GetProperties()) {
        if (property.GetValue() == 0x20001D79)
            authorWritten = property.GetAsExtendedGuid() == author->GetOid();
    }
    EXPECT_TRUE(authorWritten);
}
