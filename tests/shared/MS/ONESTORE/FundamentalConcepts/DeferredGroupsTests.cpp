// A revision read from a file reads its object group lists only when its
// objects are first asked for; what it then holds is what an eager read held.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "StoreFixture.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

// A 2010 section with five revisions, each with object group lists.
const char* const kHistory = "onenote/apache-tika/testOneNote2.one";

std::shared_ptr<RevisionManifestList> firstList(StreamOS& stream) {
    for (const auto& osid : copy_osids(stream))
        if (auto list = read_rml_try(stream, osid); list && list->GetRevisions().size() > 1) return list;
    return nullptr;
}

TEST(DeferredObjectGroups, AreReadWhenTheObjectsAreAskedFor) {
    auto stream = openFixture(kHistory);
    auto list = firstList(*stream);
    ASSERT_TRUE(list);
    size_t deferred = 0;
    for (const auto& revision : list->GetRevisions()) deferred += revision->IsDeferred() ? 1 : 0;
    EXPECT_GT(deferred, 0u) << "reading the list reads no object group list";

    // Walking the current revision reads its chain only.
    auto current = DefaultBranch().FindRoot(*list);
    ASSERT_TRUE(current);
    const ObjectsMap objects = objects_all(current);
    EXPECT_FALSE(objects.empty());
    EXPECT_FALSE(current->IsDeferred());

    // Every revision still gives all of its objects and groups.
    for (const auto& revision : list->GetRevisions()) {
        const auto& groups = revision->GetObjectGroups();
        EXPECT_FALSE(revision->IsDeferred());
        for (const auto& group : groups) {
            EXPECT_TRUE(group.reference);
            for (const auto& object : group.objects) {
                const auto& all = revision->GetObjects();
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& held) {
                    return held->GetOID() == object->GetOID();
                }));
            }
        }
    }
}

TEST(DeferredObjectGroups, ADamagedGroupListFailsOnceAsAnEagerReadDid) {
    // Where the first object group list of a revision lies.
    const auto bytes = TestSupport::readFile(TestSupport::fixture(kHistory));
    uint64_t position = 0;
    UUIDex rid;
    {
        auto stream = openFixture(kHistory);
        auto list = firstList(*stream);
        ASSERT_TRUE(list);
        for (const auto& revision : list->GetRevisions()) {
            if (revision->GetObjectGroups().empty()) continue;
            position = revision->GetObjectGroups().front().reference->GetFndChunkRef()->GetPosition();
            rid = revision->GetRid();
            break;
        }
    }
    ASSERT_NE(position, 0u);
    // The list's header starts with its magic number: break it.
    std::vector<unsigned char> damaged = bytes;
    damaged[position] ^= 0xFF;

    auto owned = std::make_unique<StreamOS>();
    StreamOS& stream = *owned;
    stream.OpenBytes(damaged.data(), damaged.size(), nullptr);
    auto list = firstList(stream);
    ASSERT_TRUE(list) << "the revision list itself is intact";
    auto revision = find_revision(*list, rid);
    ASSERT_TRUE(revision);
    EXPECT_TRUE(revision->IsDeferred());
    // The damage is reported once, as reading the revision eagerly reported
    // it; the revision then keeps the groups before the damaged one.
    EXPECT_THROW(revision->GetObjects(), std::runtime_error);
    EXPECT_FALSE(revision->IsDeferred());
    EXPECT_NO_THROW(revision->GetObjectGroups());
    EXPECT_TRUE(revision->GetObjectGroups().empty());
}

TEST(DeferredObjectGroups, AreReadBeforeTheStoreCloses) {
    std::shared_ptr<RevisionManifestList> list;
    size_t deferred = 0;
    {
        auto stream = openFixture(kHistory);
        list = firstList(*stream);
        ASSERT_TRUE(list);
        for (const auto& revision : list->GetRevisions()) deferred += revision->IsDeferred() ? 1 : 0;
    }
    EXPECT_GT(deferred, 0u);
    size_t objects = 0;
    for (const auto& revision : list->GetRevisions()) {
        EXPECT_FALSE(revision->IsDeferred());
        objects += revision->GetObjects().size();
    }
    EXPECT_GT(objects, 0u);
}

TEST(DeferredObjectGroups, ReadingDrawsNoIdentifier) {
    // A group list read from a file takes its identifier from the file; one
    // made for writing gets a new one only when written.
    EXPECT_EQ(ObjectGroupList().GetObjectGroupID(), UUIDex::Empty());
    // A store's header before anything is read holds no version identifiers:
    // they are drawn when a new file is set up.
    Header header;
    EXPECT_FALSE(header.guidFileVersion);
    EXPECT_FALSE(header.guidDenyReadFileVersion);
    header.Init(String(L"/notes/New.one"), UUID(), UUID::Create(), UUID());
    EXPECT_TRUE(header.guidFileVersion);
    EXPECT_TRUE(header.guidDenyReadFileVersion);
}

// Readers dispatch on the type identifier of nodes a list made; a node not
// made by a list (not flagged known) is of no type.
TEST(FileNodeDispatch, FollowsTheTypeIdentifierOfKnownNodes) {
    const uint32_t declarations[] = {
        FileNodeIDs::ObjectDeclarationWithRefCountFNDX,
        FileNodeIDs::ObjectDeclarationWithRefCount2FNDX,
        FileNodeIDs::ObjectRevisionWithRefCountFNDX,
        FileNodeIDs::ObjectRevisionWithRefCount2FNDX,
        FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX,
        FileNodeIDs::ObjectDeclaration2RefCountFND,
        FileNodeIDs::ObjectDeclaration2LargeRefCountFND,
        FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND,
        FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND,
        FileNodeIDs::ObjectDeclarationFileData2RefCountFND,
        FileNodeIDs::ObjectDeclarationFileData3RefCountFND,
        FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND,
    };
    for (uint32_t id = 0; id < 0x100; ++id) {
        SCOPED_TRACE(id);
        auto node = FileNodeList::InstantiateFileNode(id);
        const bool declaration =
            std::find(std::begin(declarations), std::end(declarations), id) != std::end(declarations);
        EXPECT_EQ(file_node_as_declaration(node.get()) != nullptr, declaration);
        EXPECT_EQ(file_node_as_declaration(node.get()) != nullptr,
                  dynamic_cast<ObjectSpaceObjectFileNode*>(node.get()) != nullptr);
        EXPECT_EQ(file_node_as_root(node.get()) != nullptr,
                  dynamic_cast<RootObjectFileNode*>(node.get()) != nullptr);
        EXPECT_EQ(file_node_is(node.get(), id), IsKnownFileNodeID(id));
    }
    // A generic node carrying a known identifier is none of them.
    GenericFileNode generic(FileNodeIDs::ObjectDeclaration2RefCountFND);
    EXPECT_EQ(file_node_as_declaration(&generic), nullptr);
    EXPECT_FALSE(file_node_is(&generic, FileNodeIDs::ObjectDeclaration2RefCountFND));
}

}  // namespace
