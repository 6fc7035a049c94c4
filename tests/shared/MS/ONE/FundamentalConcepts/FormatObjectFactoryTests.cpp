// The revision factory over stored objects made in memory: the class table,
// revision chains with untyped declarations and overrides, the cache, roots,
// unknown JCIDs, the checks and the map-based variants.

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace OMTest;
using MSONESTORE::DependencyOverride;
using MSONESTORE::JCID;
using MSONESTORE::ObjectSpaceObject;
using MSONESTORE::ObjectSpaceObjectNewWithProps;
using MSONESTORE::PropertyID;
using MSONESTORE::RootReference;

namespace {

std::shared_ptr<ObjectSpaceObject> stored(const UUIDex& id, unsigned jcid,
                                          MSONE::PropertyList properties = {}, uint32_t refCount = 1) {
    JCID value;
    if (jcid != 0) value = JCID::CreateWithValue(jcid);
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        id, value, refCount, properties, std::map<std::string, std::vector<unsigned char>>{});
}

std::shared_ptr<ObjectSpaceObject> untyped(const UUIDex& id, MSONE::PropertyList properties = {}) {
    return stored(id, 0, std::move(properties));
}

MSONESTORE::PropertyID references(uint32_t propertyId, std::list<UUIDex> ids) {
    PropertyID property(propertyId);
    property.SetAsExtendedGuidsList(&ids);
    return property;
}

// Owns what a factory built, as an object space would.
struct Built {
    std::vector<FormatObject*> objects;
    ~Built() {
        for (FormatObject* object : objects) delete object;
    }
    void take(FormatObjectFactory& factory) { factory.ExtractFormatObjects(objects); }
};

}  // namespace

struct ClassCase {
    unsigned jcid;
    const std::type_info* requested;
    const std::type_info* made;
};

TEST(FactoryClassTable, EveryKnownJcidMakesItsClass) {
    const std::vector<ClassCase> cases = {
        {0x00120001, &typeid(void), &typeid(JcidReadOnlyPersistablePropertyContainerForAuthor)},
        {0x00120001, &typeid(JcidParagraphStyleObject), &typeid(JcidParagraphStyleObject)},
        {0x00120001, &typeid(JcidNoteTagSharedDefinitionContainer),
         &typeid(JcidNoteTagSharedDefinitionContainer)},
        {0x00020001, &typeid(void), &typeid(JcidPersistablePropertyContainerForTOC)},
        {0x00020001, &typeid(JcidPersistablePropertyContainerForTOCSection),
         &typeid(JcidPersistablePropertyContainerForTOCSection)},
        {0x00060007, &typeid(void), &typeid(JcidSectionNode)},
        {0x00060008, &typeid(void), &typeid(JcidPageSeriesNode)},
        {0x0006000B, &typeid(void), &typeid(JcidPageNode)},
        {0x0006000C, &typeid(void), &typeid(JcidOutlineNode)},
        {0x0006000D, &typeid(void), &typeid(JcidOutlineElementNode)},
        {0x0006000E, &typeid(void), &typeid(JcidRichTextOENode)},
        {0x00060011, &typeid(void), &typeid(JcidImageNode)},
        {0x00060012, &typeid(void), &typeid(JcidNumberListNode)},
        {0x00060014, &typeid(void), &typeid(JcidInkNode)},
        {0x00000016, &typeid(void), &typeid(JcidPictureContainer13)},
        {0x00004016, &typeid(void), &typeid(JcidPictureContainer13)},
        {0x00008016, &typeid(void), &typeid(JcidPictureContainer13)},
        {0x0000C016, &typeid(void), &typeid(JcidPictureContainer13)},
        {0x00060019, &typeid(void), &typeid(JcidOutlineGroup)},
        {0x00060022, &typeid(void), &typeid(JcidTableNode)},
        {0x00060023, &typeid(void), &typeid(JcidTableRowNode)},
        {0x00060024, &typeid(void), &typeid(JcidTableCellNode)},
        {0x0006002C, &typeid(void), &typeid(JcidTitleNode)},
        {0x00020030, &typeid(void), &typeid(JcidPageMetaData)},
        {0x00020031, &typeid(void), &typeid(JcidSectionMetaData)},
        {0x00060035, &typeid(void), &typeid(JcidEmbeddedFileNode)},
        {0x00080036, &typeid(void), &typeid(JcidEmbeddedFileContainer)},
        {0x00060037, &typeid(void), &typeid(JcidPageManifestNode)},
        {0x00020038, &typeid(void), &typeid(JcidConflictPageMetaData)},
        {0x00080039, &typeid(void), &typeid(JcidPictureContainer14)},
        {0x0008003A, &typeid(void), &typeid(JcidPictureContainer14)},
        {0x0002003B, &typeid(void), &typeid(JcidInkContainer)},
        {0x0006003C, &typeid(void), &typeid(JcidVersionHistoryContent)},
        {0x0006003D, &typeid(void), &typeid(JcidVersionProxy)},
        {0x00120043, &typeid(void), &typeid(JcidNoteTagSharedDefinitionContainer)},
        {0x00020044, &typeid(void), &typeid(JcidRevisionMetaData)},
        {0x00020046, &typeid(void), &typeid(JcidVersionHistoryMetaData)},
        {0x00020047, &typeid(void), &typeid(JcidInkStroke)},
        {0x00120048, &typeid(void), &typeid(JcidInkStrokeProperties)},
        {0x0012004D, &typeid(void), &typeid(JcidParagraphStyleObject)},
        {0x00060099, &typeid(GenericFormatObject), &typeid(GenericFormatObject)},
    };
    FormatObjectFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jcid);
        std::unique_ptr<FormatObject> made(
            factory.FormatObjectFactoryMethod(stored(testId(1), c.jcid), *c.requested, nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), *c.made);
    }
    // Index 1 with another value gives nothing.
    EXPECT_EQ(factory.FormatObjectFactoryMethod(stored(testId(1), 0x00000001), typeid(void), nullptr),
              nullptr);
}

TEST(FactoryClassTable, UnknownJcidIsLoggedAndBecomesTheInferredClass) {
    LogCapture log;
    FormatObjectFactory factory;
    EXPECT_EQ(factory.FormatObjectFactoryMethod(stored(testId(1), 0x00060099), typeid(void), nullptr),
              nullptr);
    EXPECT_EQ(log.count("Unknown JCID: 60099 Inferred Type: "), 1u);
    EXPECT_EQ(log.count("Unknown type"), 1u);

    auto detector = [](ObjectSpaceObject&) -> const std::type_info& { return typeid(JcidOutlineGroup); };
    std::unique_ptr<FormatObject> detected(
        factory.FormatObjectFactoryMethod(stored(testId(2), 0x00060098), typeid(void), detector));
    ASSERT_NE(detected, nullptr);
    EXPECT_EQ(typeid(*detected), typeid(JcidOutlineGroup));
}

TEST(FactoryChain, UntypedNewestDeclarationTakesTheOlderJcidAndKeepsItsProperties) {
    FormatObjectFactory factory(testId(900), nullptr, {});
    auto newest = untyped(testId(1), {PropertyID(0x08001C04)});
    auto older = stored(testId(1), 0x0006000E, {PropertyID(0x08001C05)});
    factory.AddObjectGroup({newest});
    EXPECT_EQ(factory.UntypedObjects().size(), 1u);
    factory.AddObjectGroup({older});
    EXPECT_TRUE(factory.UntypedObjects().empty());
    ASSERT_EQ(factory.Objects().count(testId(1)), 1u);
    EXPECT_EQ(factory.Objects().at(testId(1)), newest);
    ASSERT_NE(factory.FurtherDeclarations(testId(1)), nullptr);

    Built built;
    FormatObject* object = factory.GetFormatObject(nullptr, testId(1), typeid(void));
    built.take(factory);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(typeid(*object), typeid(JcidRichTextOENode));
    MSONE::PropertyList written;
    object->GetProperties(written);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().GetValue(), 0x08001C04u);
}

TEST(FactoryChain, ObjectWithoutAnyTypedDeclarationIsNeverBuilt) {
    FormatObjectFactory factory(testId(900), nullptr, {});
    factory.AddObjectGroup({untyped(testId(1))});
    factory.AddObjectGroup({untyped(testId(1))});
    EXPECT_EQ(factory.GetFormatObject(nullptr, testId(1), typeid(void)), nullptr);
}

TEST(FactoryChain, NewerRevisionOverrideWins) {
    FormatObjectFactory factory(testId(900), nullptr, {});
    factory.AddObjectGroup({stored(testId(1), 0x0006000C)});
    factory.AddDependencyOverride(DependencyOverride(testId(1), 5));  // newest revision
    factory.AddDependencyOverride(DependencyOverride(testId(1), 3));  // older revision
    factory.AddDependencyOverride(DependencyOverride(testId(9), 7));  // unknown object
    factory.ApplyDependencyOverrides();
    Built built;
    FormatObject* object = factory.GetFormatObject(nullptr, testId(1), typeid(void));
    built.take(factory);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 5u);
}

TEST(FactoryChain, RevisionIdentifiersFollowTheDependencies) {
    auto oldest = std::make_shared<MSONESTORE::RevisionManifestNew>(testId(31));
    auto newest = std::make_shared<MSONESTORE::RevisionManifestNew>(testId(32));
    newest->SetRevDependent(oldest);
    FormatObjectFactory factory(testId(900), newest, {});
    EXPECT_EQ(factory.RevisionId(), testId(32));
    EXPECT_EQ(factory.RevisionIds(), (std::vector<UUIDex>{testId(32), testId(31)}));
}

TEST(FactoryCache, SameIdentifierSameObjectLastRequesterIsParent) {
    FormatObjectFactory factory(testId(900), nullptr, {});
    factory.AddObjectGroup({stored(testId(1), 0x0006000C)});
    JcidPageNode first;
    JcidPageNode second;
    Built built;
    FormatObject* a = factory.GetFormatObject(&first, testId(1), typeid(void));
    FormatObject* b = factory.GetFormatObject(&second, testId(1), typeid(void));
    built.take(factory);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetParent(), &second);
    EXPECT_EQ(factory.GetFormatObject(nullptr, UUIDex(), typeid(void)), nullptr);
    EXPECT_EQ(factory.GetFormatObject(nullptr, testId(77), typeid(void)), nullptr);
}

TEST(FactoryCache, AdoptedObjectWinsOverTheStoredOne) {
    FormatObjectFactory factory(testId(900), nullptr, {});
    factory.AddObjectGroup({stored(testId(1), 0x0006000C)});
    JcidOutlineNode earlier;
    earlier.SetOid(testId(1));
    std::set<FormatObject*> existing{&earlier};
    factory.AddExistingFormatObjects(&existing);
    EXPECT_EQ(factory.GetFormatObject(nullptr, testId(1), typeid(void)), &earlier);
    EXPECT_EQ(factory.Objects().count(testId(1)), 1u);  // left unread
    EXPECT_TRUE(factory.CheckObjectExists(testId(1)));
    EXPECT_FALSE(factory.CheckObjectExists(testId(2)));
}

TEST(FactoryRoots, FirstRootOfTheRoleDecidesEvenWhenItCannotBeResolved) {
    LogCapture log;
    FormatObjectFactory factory(testId(900), nullptr,
                                {RootReference(testId(5), 1), RootReference(testId(1), 1)});
    factory.AddObjectGroup({stored(testId(1), 0x00060037)});
    EXPECT_EQ(factory.GetRootObject(RootRole::Content, typeid(JcidPageManifestNode)), nullptr);
    EXPECT_EQ(log.count("Could not find root object. This is not an error during internal copy-paste"), 1u);
    EXPECT_EQ(factory.GetRootObject(RootRole::MetaData, typeid(JcidPageMetaData)), nullptr);
}

TEST(FactoryExtract, UnknownObjectsBecomeGenericAndAreRegistered) {
    LogCapture log;
    auto factory = std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<RootReference>{});
    factory->AddObjectGroup({stored(testId(1), 0x00060099, {PropertyID(0x08001C04)})});
    PageObjectSpace space(testId(900), nullptr, nullptr);
    factory->ExtractUnknownObjects(&space);
    ASSERT_EQ(space.UnknownObjects().size(), 1u);
    FormatObject* generic = *space.UnknownObjects().begin();
    EXPECT_EQ(typeid(*generic), typeid(GenericFormatObject));
    EXPECT_TRUE(space.Contains(generic));
    EXPECT_EQ(log.count("Unknown JCID: 60099"), 1u);
}

TEST(FactoryExtract, PageWithoutManifestGivesNothingAndLeavesNoDanglingObject) {
    auto factory = std::make_shared<FormatObjectFactory>(
        testId(900), nullptr, std::vector<RootReference>{RootReference(testId(2), 2)});
    factory->AddObjectGroup({stored(testId(2), 0x00020030)});
    MSONESTORE::StreamOS stream;  // says the space is read; never touched
    auto space = factory->ExtractPageObjectSpace(stream);
    EXPECT_FALSE(space);
    Built built;
    built.take(*factory);
    EXPECT_TRUE(built.objects.empty());
}

TEST(FactoryChecks, TitleEmptinessAndDistinctReferenceCounts) {
    EXPECT_TRUE(FormatObjectFactory::IsPageTitleEmpty(String()));
    EXPECT_TRUE(FormatObjectFactory::IsPageTitleEmpty(String(L"\r")));
    EXPECT_FALSE(FormatObjectFactory::IsPageTitleEmpty(String(L" ")));

    // root -> a, b; a -> shared; b -> shared; shared -> leaf. Stored counts
    // are right for every object but the leaf.
    PageObjectSpace space(testId(900), nullptr, nullptr);
    auto own = [&](TestNode* node) {
        space.RegisterFormatObject(node);
        return node;
    };
    auto* root = own(TestNode::Read(testId(1)));
    auto* a = own(TestNode::Read(testId(2)));
    auto* b = own(TestNode::Read(testId(3)));
    auto* shared = own(TestNode::Read(testId(4), 2));
    auto* leaf = own(TestNode::Read(testId(5), 3));
    root->Link(a);
    root->Link(b);
    a->Link(shared);
    b->Link(shared);
    shared->Link(leaf);
    FormatObjectFactory factory;
    std::map<UUIDex, std::pair<uint64_t, uint64_t>> counts;
    PageCheckResult result;
    factory.CheckRefCountRecursive(root, result, counts);
    EXPECT_EQ(counts.at(testId(4)), (std::pair<uint64_t, uint64_t>{2, 2}));
    EXPECT_EQ(counts.at(testId(5)), (std::pair<uint64_t, uint64_t>{3, 1}));
}

TEST(MapFactories, ObjectsMapCachesAndKeepsTheFirstParent) {
    MSONE::ObjectSpaceObjectMap objects{{testId(1), stored(testId(1), 0x0006000C)}};
    FormatObjectFactory4ObjectsMap factory(objects);
    JcidPageNode first;
    JcidPageNode second;
    std::unique_ptr<FormatObject> made(factory.GetFormatObject(&first, testId(1), typeid(void)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(factory.GetFormatObject(&second, testId(1), typeid(void)), made.get());
    EXPECT_EQ(made->GetParent(), &first);
    EXPECT_THROW(factory.GetFormatObject(nullptr, testId(2), typeid(void)), std::out_of_range);
    EXPECT_EQ(factory.GetRootObject(RootRole::Content, typeid(void)), nullptr);

    FormatObjectFactory4ObjectsMapUnsafe unsafe(objects);
    EXPECT_EQ(unsafe.GetFormatObject(nullptr, testId(2), typeid(void)), nullptr);
}

TEST(MapFactories, PageObjectsMapFindsRootsByJcid) {
    MSONE::ObjectSpaceObjectMap objects{{testId(1), stored(testId(1), 0x00020030)}};
    FormatObjectFactory4PageObjectsMap factory(objects);
    EXPECT_EQ(factory.GetRootObject(RootRole::Content, typeid(void)), nullptr);
    std::unique_ptr<FormatObject> meta(factory.GetRootObject(RootRole::MetaData, typeid(void)));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(typeid(*meta), typeid(JcidPageMetaData));
}

TEST(MapFactories, FactoryForChildrenOfAChildlessObjectKnowsNothing) {
    TestNode lonely(testId(1));
    auto factory = format_object_factory_for_children(lonely);
    EXPECT_THROW(factory->GetFormatObject(nullptr, testId(2), typeid(void)), std::out_of_range);
    TestNode parent(testId(3));
    TestNode child(testId(4));
    parent.kids.push_back(&child);
    EXPECT_EQ(format_object_factory_for_children(parent)->GetFormatObject(nullptr, testId(4), typeid(void)),
              &child);
}

TEST(BindFromMap, ChildrenOfAStoredObjectBindAndListTheirReferences) {
    MSONE::ObjectSpaceObjectMap objects{
        {testId(1), stored(testId(1), 0x0006000C, {references(0x24001C20, {testId(2), testId(3)})})},
        {testId(2), stored(testId(2), 0x0006000D)},
    };
    LogCapture log;
    std::unique_ptr<FormatObject> outline(format_object_create(objects.at(testId(1)), nullptr));
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(outline->IsChildrenBound());
    bind_children_unsafe(*outline, objects);
    std::list<FormatObject*> children;
    outline->GetAllChildren(children);
    ASSERT_EQ(children.size(), 1u);
    std::unique_ptr<FormatObject> child(children.front());
    EXPECT_EQ(child->GetParent(), outline.get());
    EXPECT_EQ(log.count("Error when building hierarchy for OutlineNode"), 1u);
    EXPECT_FALSE(outline->HasChanges());  // binding is not a change
}
