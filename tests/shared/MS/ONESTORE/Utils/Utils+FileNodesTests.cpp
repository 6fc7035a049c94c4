#include <gtest/gtest.h>

#include <set>

#include "NewStore.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace WritingTests;

namespace {

const char* const kFixtures[] = {
    "onenote/apache-tika/testOneNote2016.one",
    "onenote/interop-testsuites/Resources/Testing.onetoc2",
    "onenote/interop-testsuites/Resources/OneWithFileData.one",
};

TEST(WalkFileNodes, ReachesEveryListOfARealStore) {
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        auto stream = openStore(TestSupport::fixture(fixture), false);
        std::set<uint64_t> positions;
        std::vector<UUIDex> spaces, starts;
        size_t revisions = 0, visits = 0;
        walk_file_nodes(*stream, [&](const FileNodeRef& ref) {
            ++visits;
            EXPECT_TRUE(positions.insert(ref.position).second) << "node visited twice at " << ref.position;
            EXPECT_EQ(ref.size, ref.node->GetSize());
            if (auto* reference = dynamic_cast<ObjectSpaceManifestListReferenceFND*>(ref.node.get()))
                spaces.push_back(reference->gosid);
            if (auto* start = dynamic_cast<ObjectSpaceManifestListStartFND*>(ref.node.get()))
                starts.push_back(start->gosid);
            const auto id = ref.node->GetFileNodeId();
            if (id == FileNodeIDs::RevisionManifestStart4FND ||
                id == FileNodeIDs::RevisionManifestStart6FND || id == FileNodeIDs::RevisionManifestStart7FND)
                ++revisions;
        });
        // Each object space's manifest list is entered right after its
        // reference, depth first.
        EXPECT_EQ(spaces, copy_osids(*stream));
        EXPECT_EQ(starts, spaces);

        size_t expected = 0;
        for (const auto& osid : copy_osids(*stream))
            for (const auto& reference : read_rml_all_refs(*stream, osid))
                expected += read_stub(*stream, reference)->GetRevisions().size();
        EXPECT_EQ(revisions, expected);

        // One object space only: its manifest list first, nothing of the
        // others.
        const UUIDex osid = copy_osids(*stream).back();
        std::vector<uint32_t> ids;
        object_space_walk_file_nodes(*stream, osid, [&](const FileNodeRef& ref) {
            ids.push_back(ref.node->GetFileNodeId());
            if (auto* start = dynamic_cast<ObjectSpaceManifestListStartFND*>(ref.node.get())) {
                EXPECT_EQ(start->gosid, osid);
            }
        });
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), FileNodeIDs::ObjectSpaceManifestListStartFND);
        EXPECT_LT(ids.size(), visits);
    }
}

TEST(WalkFileNodes, UnknownObjectSpaceVisitsNothing) {
    auto stream = openStore(TestSupport::fixture(kFixtures[0]), false);
    size_t visits = 0;
    object_space_walk_file_nodes(*stream, UUIDex::Generate(), [&](const FileNodeRef&) { ++visits; });
    EXPECT_EQ(visits, 0u);
}

TEST(WalkFileNodes, ListThatReferencesItselfIsNotEnteredAgain) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    {
        auto stream = newStore(path, UUIDex::Generate());
        TransactionLogger logger(*stream);
        // An object space whose manifest list would be the root list itself.
        auto loop = std::make_shared<ObjectSpaceManifestListReferenceFND>();
        loop->gosid = UUIDex::Generate();
        const auto& root = stream->header()->fcrFileNodeListRoot;
        loop->SetFndChunkRef(std::make_shared<FileNodeChunkReference>(root->GetPosition(), root->GetSize()));
        stream->rootFN()->WriteAddOS(loop, *stream);
    }
    auto stream = openStore(path, false);
    std::map<uint64_t, int> seen;
    walk_file_nodes(*stream, [&](const FileNodeRef& ref) { ++seen[ref.position]; });
    ASSERT_FALSE(seen.empty());
    for (const auto& [position, count] : seen) EXPECT_EQ(count, 1) << position;
}

TEST(FndRef, RewriteInPlaceAndReadBack) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    const UUIDex osid(UUID::Parse("7e1f0000-0000-4000-8000-000000000001"), 1);
    const UUIDex other(UUID::Parse("7e1f0000-0000-4000-8000-000000000002"), 9);
    auto stream = newStore(path, osid);
    const auto before = TestSupport::readFile(path);

    FileNodeRef start;
    walk_file_nodes(*stream, [&](const FileNodeRef& ref) {
        if (dynamic_cast<RevisionManifestListStartFND*>(ref.node.get())) start = ref;
    });
    ASSERT_NE(start.node, nullptr);
    auto* node = static_cast<RevisionManifestListStartFND*>(start.node.get());
    node->gosid = other;
    fnd_ref_write(*stream, start);
    node->gosid = UUIDex::Empty();
    fnd_ref_read(*stream, start);
    EXPECT_EQ(node->gosid, other);

    // Only the node's own bytes changed.
    const auto after = TestSupport::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (i < start.position || i >= start.position + start.size) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
}

TEST(FndRef, NodeThatChangesSizeIsNotWritten) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    auto stream = newStore(path, UUIDex::Generate());
    const auto before = TestSupport::readFile(path);

    FileNodeRef reference;
    walk_file_nodes(*stream, [&](const FileNodeRef& ref) {
        if (dynamic_cast<ObjectSpaceManifestListReferenceFND*>(ref.node.get())) reference = ref;
    });
    ASSERT_NE(reference.node, nullptr);
    // A position beyond 4 GiB needs a wider reference than the one read.
    reference.node->SetFndChunkRef(FileNodeChunkReference::CreateNew(0x100000000ull, 288));
    try {
        fnd_ref_write(*stream, reference);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FileNode (8) should keep it size when rewriting");
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
}

}  // namespace
