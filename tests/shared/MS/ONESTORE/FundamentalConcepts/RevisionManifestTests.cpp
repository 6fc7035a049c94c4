#include <gtest/gtest.h>

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/utils/String.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

UUIDex id(uint32_t n) {
    return UUIDex(UUID::Parse("11111111-2222-3333-4444-555555555555"), n);
}

std::shared_ptr<ObjectSpaceObject> object(const UUIDex& oid, unsigned short index = 7) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        oid, JCID::CreateWithIndex(index), 1, PropertyList{},
        std::map<std::string, std::vector<unsigned char>>{});
}

std::shared_ptr<RevisionManifestNew> revision(uint32_t n) {
    auto r = std::make_shared<RevisionManifestNew>(id(n));
    r->SetRoleAndContext(RoleAndContext::Default);
    return r;
}

template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(RoleAndContext, DeclaredAndOverridden) {
    RevisionManifestNew r(id(1));
    EXPECT_EQ(messageOf([&] { r.SetRoleAndContext(RoleAndContext(UUIDex(), 0)); }),
              "Revision Role and Context should be defined");
    EXPECT_EQ(messageOf([&] { revision_manifest_validate(r); }),
              "Revision Role and Context should be defined");

    const RoleAndContext declared(UUIDex(), 1), a(id(5), 1), b(UUIDex(), 4);
    r.SetRoleAndContext(declared);
    r.OverrideRoleAndContext(RoleAndContext::Undefined);
    EXPECT_TRUE(r.GetRoleAndContextHistory().empty());
    EXPECT_EQ(messageOf([&] { r.OverrideRoleAndContext(RoleAndContext(id(5), 0)); }),
              "Revision Role and Context should be defined when overriding");

    r.OverrideRoleAndContext(a);
    r.OverrideRoleAndContext(b);
    EXPECT_EQ(r.GetRoleAndContext(), b);
    EXPECT_EQ(r.GetRoleAndContextOriginal(), declared);
    EXPECT_EQ(r.GetRoleAndContextHistory(), (std::vector<RoleAndContext>{declared, a}));
    EXPECT_EQ(r.GetRoleAndContextOverrides(), (std::vector<RoleAndContext>{a, b}));
    EXPECT_TRUE(r.HadRoleAndContext(1, id(5)));
    EXPECT_TRUE(r.HasRoleAndContext(4, UUIDex()));

    RevisionManifestNew copy(id(2));
    copy_roles_and_contexts(r, copy);
    EXPECT_EQ(copy.GetRoleAndContext(), r.GetRoleAndContext());
    EXPECT_EQ(copy.GetRoleAndContextHistory(), r.GetRoleAndContextHistory());
}

TEST(RevisionManifest, ObjectsAreReplacedInPlaceAndRootsRepeat) {
    auto r = revision(1);
    auto first = object(id(10)), second = object(id(11)), replacement = object(id(10));
    r->AddObject(first);
    r->AddObject(second);
    r->AddObject(replacement);
    ASSERT_EQ(r->GetObjects().size(), 2u);
    EXPECT_EQ(r->GetObjects()[0], replacement);
    EXPECT_EQ(r->GetObjects()[1], second);

    r->AddDependencyOverride(DependencyOverride(id(10), 3));
    r->AddDependencyOverride(DependencyOverride(id(10), 4));
    ASSERT_EQ(r->GetDependencyOverrides().size(), 1u);
    EXPECT_EQ(r->GetDependencyOverrides()[0].refCount, 4u);

    r->AddRootReference(RootReference(id(10), 1));
    r->AddRootReference(RootReference(id(10), 1));
    EXPECT_EQ(r->GetRootObjectReferences().size(), 2u);
}

TEST(RevisionManifest, NewRevisionKeepsLooseObjectsUntilAGroupComes) {
    auto r = revision(1);
    r->AddObject(object(id(10)));
    auto data = std::make_shared<ObjectInfoDependencyOverrideData>();
    data->AddDependencyOverride(id(20), 255);
    data->AddDependencyOverride(id(21), 256);
    r->AddObjectGroup(RevisionManifest::ObjectGroup(nullptr, {object(id(11))}, data));
    r->AddObject(object(id(12)));

    ASSERT_EQ(r->GetLooseObjects().size(), 1u);
    EXPECT_EQ(r->GetLooseObjects()[0]->GetOID(), id(10));
    ASSERT_EQ(r->GetNewObjectGroups().size(), 1u);
    ASSERT_EQ(r->GetNewObjectGroups()[0].objects.size(), 2u);
    EXPECT_EQ(r->GetNewObjectGroups()[0].objects[1]->GetOID(), id(12));
    EXPECT_EQ(r->GetObjects().size(), 3u);
    // The group's overrides count for the revision (8-bit entries first) but
    // are not new overrides of its own.
    ASSERT_EQ(r->GetDependencyOverrides().size(), 2u);
    EXPECT_EQ(r->GetDependencyOverrides()[0].refCount, 255u);
    EXPECT_EQ(r->GetDependencyOverrides()[1].refCount, 256u);
    EXPECT_TRUE(r->GetNewDependencyOverrides().empty());
    EXPECT_EQ(messageOf([&] { r->Copy(false); }), "Unable to copy new revision.");
}

TEST(RevisionManifest, BaseAndDependentIdentifier) {
    auto base = revision(1);
    auto r = revision(2);
    r->SetRevDependent(base);
    EXPECT_EQ(r->GetRidDependent(), id(1));
    EXPECT_TRUE(r->HasRevDependent());

    r->SetRidDependent(id(9));
    EXPECT_EQ(r->GetRevDependent(), nullptr);
    r->SetRevDependent(base);
    r->SetRidDependent(UUIDex());
    EXPECT_EQ(r->GetRevDependent(), nullptr);
    EXPECT_FALSE(r->HasRevDependent());

    // A renamed base is followed by the revisions built on its old rid.
    r->SetRevDependent(base);
    base->SetRid(id(3));
    r->UpdRidDependent(base, id(1));
    EXPECT_EQ(r->GetRidDependent(), id(3));
}

TEST(RevisionManifest, FindsBasesAlongTheChain) {
    auto a = revision(1), b = revision(2), c = revision(3);
    b->SetRevDependent(a);
    c->SetRevDependent(b);
    EXPECT_EQ(revision_find_base(*c, id(1)), a);
    EXPECT_TRUE(revision_has_base(*c, id(2)));
    EXPECT_FALSE(revision_has_base(*c, id(3)));
}

TEST(RevisionManifest, LongChainsAreReleasedWithoutRecursion) {
    // Destroying the head of a long chain must not recurse once per base.
    std::shared_ptr<RevisionManifest> head = revision(0);
    for (uint32_t i = 1; i < 50000; ++i) {
        auto next = std::make_shared<RevisionManifestNew>(id(i));
        next->SetRevDependent(head);
        head = next;
    }
    head.reset();
    SUCCEED();
}

TEST(RevisionManifest, FindsEmbeddedFilesOfFileDataObjects) {
    const UUID guid = UUID::Parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const auto text = String(L"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}").toUTF16LE();
    std::map<std::string, std::vector<unsigned char>> embedded{{"EmbeddedFile", {text.begin(), text.end()}}};

    JCID fileData = JCID::CreateWithIndex(54);
    fileData.SetIsFileData(true);
    auto r = revision(1);
    r->AddObject(
        std::make_shared<ObjectSpaceObjectNewWithProps>(id(10), fileData, 1, PropertyList{}, embedded));
    r->AddObject(std::make_shared<ObjectSpaceObjectNewWithProps>(
        id(11), fileData, 1, PropertyList{}, std::map<std::string, std::vector<unsigned char>>{}));
    // Not file data: never looked at.
    r->AddObject(std::make_shared<ObjectSpaceObjectNewWithProps>(id(12), JCID::CreateWithIndex(7), 1,
                                                                 PropertyList{}, embedded));
    EXPECT_EQ(r->FindEmbeddedList(), std::list<UUID>{guid});
}

TEST(RevisionManifest, OverrideDataConversions) {
    std::vector<DependencyOverride> overrides{{id(1), 300}, {id(2), 5}};
    auto data = _convert(overrides);
    EXPECT_EQ(data->C8BitOverrides(), 1u);
    EXPECT_EQ(data->C32BitOverrides(), 1u);
    // 8-bit entries come first on the way back.
    auto back = _convert(*data);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].oid, id(2));
    EXPECT_EQ(back[1].oid, id(1));

    std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>> several{data, _convert(overrides)};
    _normalize(several);
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0]->C8BitOverrides() + several[0]->C32BitOverrides(), 4u);
    std::vector<std::shared_ptr<ObjectInfoDependencyOverrideData>> none{
        std::make_shared<ObjectInfoDependencyOverrideData>()};
    _normalize(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
