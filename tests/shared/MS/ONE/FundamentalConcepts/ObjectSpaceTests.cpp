// Object spaces: identifiers for new objects, the roots of new and read
// object spaces, deleted objects with their cascades, the page's shared
// authors and the small factory over the roots.

#include <gtest/gtest.h>

#include <memory>

#include "../support/TestNodes.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"

using namespace OMTest;

TEST(ObjectSpaceIds, CountersOneTo255OfOneGuidThenANewGuid) {
    Space s;
    const UUIDex first = s.space.GetNextId();
    EXPECT_EQ(first.N(), 1u);
    UUIDex last = first;
    for (uint32_t n = 2; n <= 255; ++n) {
        last = s.space.GetNextId();
        EXPECT_EQ(last.N(), n);
        EXPECT_EQ(last.ID(), first.ID());
    }
    const UUIDex next = s.space.GetNextId();
    EXPECT_EQ(next.N(), 1u);
    EXPECT_NE(next.ID(), first.ID());
}

TEST(ObjectSpaceRoots, NewPageNumbersItsRoots) {
    auto factory = std::make_shared<FormatObjectFactory>();
    PageObjectSpace page(testId(1), factory, nullptr);
    ASSERT_TRUE(page.PageManifestNode());
    ASSERT_TRUE(page.PageMetaData());
    ASSERT_TRUE(page.RevisionMetaData());
    EXPECT_EQ(page.PageManifestNode()->GetOid().N(), 10u);
    const UUIDex meta = page.PageMetaData()->GetOid();
    const UUIDex revision = page.RevisionMetaData()->GetOid();
    EXPECT_EQ(meta.ID(), revision.ID());
    EXPECT_EQ(revision.N(), meta.N() + 1);
    EXPECT_NE(meta.ID(), page.PageManifestNode()->GetOid().ID());
    for (auto root : {page.ContentRoot(), page.MetaDataRoot(), page.VersionMetaDataRoot()}) {
        EXPECT_EQ(root->GetRefCount(), 1u);
        EXPECT_EQ(root->GetObjectSpace(), &page);
        EXPECT_TRUE(root->IsNew());
    }
}

TEST(ObjectSpaceRoots, NewSectionAndTableOfContents) {
    auto factory = std::make_shared<FormatObjectFactory>();
    SectionObjectSpace section(testId(1), factory, nullptr);
    ASSERT_TRUE(section.SectionNode());
    ASSERT_TRUE(section.SectionMetaData());
    EXPECT_EQ(section.SectionNode()->GetOid().N(), 10u);
    EXPECT_FALSE(section.VersionMetaDataRoot());
    TocObjectSpace toc(testId(2), factory, nullptr);
    ASSERT_TRUE(toc.PropertyContainerForTOC());
    EXPECT_EQ(toc.ContentRoot()->GetOid().N(), 10u);
    EXPECT_FALSE(toc.MetaDataRoot());
    // Neither keeps shared objects.
    EXPECT_EQ(section.GetCurrentAuthor(), nullptr);
    EXPECT_EQ(toc.GetCurrentAuthor(), nullptr);
}

TEST(ObjectSpaceRoots, WithoutAFactoryThereAreNoRoots) {
    PageObjectSpace page(testId(1), nullptr, nullptr);
    EXPECT_FALSE(page.ContentRoot());
    EXPECT_FALSE(page.MetaDataRoot());
}

TEST(ObjectSpaceDeleted, CountTwoIsListedOnceAndCascadesAtTheSecondDeletion) {
    Space s;
    auto* node = s.own(TestNode::Read(testId(1), 2));
    auto* child = s.own(TestNode::Read(testId(2)));
    node->Link(child);
    s.space.SendDeletedToTreeRoot(node);
    EXPECT_EQ(s.space.DeletedObjects(), (std::list<FormatObject*>{node}));
    EXPECT_EQ(child->GetRefCount(), 1u);
    s.space.SendDeletedToTreeRoot(node);
    EXPECT_EQ(s.space.DeletedObjects(), (std::list<FormatObject*>{node, child}));
    EXPECT_EQ(node->GetRefCount(), 0u);
    EXPECT_EQ(child->GetRefCount(), 0u);
}

TEST(ObjectSpaceDeleted, NewObjectIsNeverListed) {
    Space s;
    auto* node = s.own(new TestNode(testId(1)));
    node->SetRefCount(1);
    s.space.SendDeletedToTreeRoot(node);
    EXPECT_TRUE(s.space.DeletedObjects().empty());
}

TEST(ObjectSpaceDeleted, SharedChildLosesOneReferencePerDeletedParent) {
    Space s;
    auto* a = s.own(TestNode::Read(testId(1)));
    auto* b = s.own(TestNode::Read(testId(2)));
    auto* shared = s.own(TestNode::Read(testId(3), 2));
    a->Link(shared);
    b->Link(shared);
    s.space.SendDeletedToTreeRoot(a);
    EXPECT_EQ(shared->GetRefCount(), 1u);
    s.space.SendDeletedToTreeRoot(b);
    EXPECT_EQ(shared->GetRefCount(), 0u);
}

TEST(ObjectSpaceRestored, CountZeroLeavesTheListWithNewIdentifiersButReadOnlyKeepTheirs) {
    Space s;
    auto* node = s.own(TestNode::Read(testId(1)));
    auto* child = s.own(TestNode::Read(testId(2)));
    auto* style = s.own(TestNode::Read(testId(3)));
    style->readOnly = true;
    node->Link(child);
    node->Link(style);
    s.space.SendDeletedToTreeRoot(node);
    ASSERT_EQ(s.space.DeletedObjects().size(), 3u);

    s.space.SendRestoredToTreeRoot(node);
    EXPECT_TRUE(s.space.DeletedObjects().empty());
    EXPECT_EQ(node->GetRefCount(), 1u);
    EXPECT_EQ(child->GetRefCount(), 1u);
    EXPECT_EQ(style->GetRefCount(), 1u);
    EXPECT_NE(node->GetOid(), testId(1));
    EXPECT_NE(child->GetOid(), testId(2));
    EXPECT_EQ(style->GetOid(), testId(3));
    EXPECT_TRUE(node->IsNew());
    EXPECT_TRUE(child->IsNew());
}

TEST(PageAuthors, EqualDescriptorsShareOneAuthor) {
    PageObjectSpace page(testId(1), nullptr, nullptr);
    AuthorDescriptor ann;
    ann.SetAuthorName(String(L"Ann Example"));
    ann.SetAuthorInitials(String(L"AE"));
    auto* first = page.GetAuthor(ann);
    auto* again = page.GetAuthor(ann);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    FormatObject* author = first->AsFormatObject();
    EXPECT_EQ(author->GetRefCount(), 2u);
    EXPECT_EQ(author->GetOid().N(), 12u);
    EXPECT_TRUE(author->IsReadOnly());

    AuthorDescriptor other = ann;
    other.SetAuthorInitials(String(L"ae"));  // letter case counts
    auto* second = page.GetAuthor(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->AsFormatObject()->GetOid().N(), 12u);
    EXPECT_NE(second->AsFormatObject()->GetOid().ID(), author->GetOid().ID());
    EXPECT_EQ(page.PageAuthors().size(), 2u);
}

TEST(PageAuthors, RegistrationKeepsOneObjectPerIdentifier) {
    PageObjectSpace page(testId(1), nullptr, nullptr);
    JcidReadOnlyPersistablePropertyContainerForAuthor a;
    JcidReadOnlyPersistablePropertyContainerForAuthor b;
    a.SetOid(testId(5));
    b.SetOid(testId(5));
    page.RegisterAuthorInTreeRoot(&a);
    page.RegisterAuthorInTreeRoot(&b);
    EXPECT_EQ(page.PageAuthors().size(), 1u);

    JcidParagraphStyleObject s1;
    JcidParagraphStyleObject s2;
    s1.SetOid(testId(6));
    s2.SetOid(testId(7));
    page.RegisterStyleInTreeRoot(&s1);
    page.RegisterStyleInTreeRoot(&s1);
    page.RegisterStyleInTreeRoot(&s2);
    EXPECT_EQ(page.PageStyles().size(), 2u);

    JcidNoteTagSharedDefinitionContainer tag;
    tag.SetOid(testId(8));
    page.RegisterTagDefinitionInTreeRoot(&tag);
    page.RegisterTagDefinitionInTreeRoot(&tag);
    EXPECT_EQ(page.PageTagDefinitions().size(), 1u);

    JcidInkStrokeProperties ink;
    ink.SetOid(testId(9));
    page.RegisterInkStyleInTreeRoot(&ink);
    page.RegisterInkStyleInTreeRoot(&ink);
    EXPECT_EQ(page.PageInkStyles().size(), 1u);
}

TEST(ObjectSpaceFactory, AnswersOnlyForTheThreeRoles) {
    auto factory = std::make_shared<FormatObjectFactory>();
    PageObjectSpace page(testId(1), factory, nullptr);
    ObjectSpaceFOF roots(&page);
    EXPECT_EQ(roots.GetRootObject(RootRole::Content, typeid(void)), page.ContentRoot().get());
    EXPECT_EQ(roots.GetRootObject(RootRole::MetaData, typeid(void)), page.MetaDataRoot().get());
    EXPECT_EQ(roots.GetRootObject(RootRole::VersionMetaData, typeid(void)), page.VersionMetaDataRoot().get());
    EXPECT_EQ(roots.GetRootObject(static_cast<RootRole>(3), typeid(void)), nullptr);
    EXPECT_EQ(roots.GetFormatObject(nullptr, testId(1), typeid(void)), nullptr);
    EXPECT_EQ(roots.CreateFormatObject(typeid(JcidPageNode)), nullptr);
}
