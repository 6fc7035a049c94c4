// A revision list reads each revision's own nodes only when its content is
// first asked for, and the list's own nodes where they lie in memory. What
// every revision then holds must be what a read of each node as a node gives,
// revision by revision, on real files of each layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/StoreWalk.h"
#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

// Sections with a history of several revisions (2010 layout, with and
// without object groups), a protected section, a 2007 section and a table of
// contents.
const char* const kStores[] = {
    "onenote/apache-tika/testOneNote2.one",
    "onenote/interop-testsuites/history/cd1e1e01/OneWithFileData.one",
    "onenote/interop-testsuites/Resources/Encryption.one",
    "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one",
    "onenote/interop-testsuites/Resources/Testing.onetoc2",
};

// The list with every revision's nodes read as the list meets them.
std::shared_ptr<RevisionManifestList> readEagerly(StreamOS& stream, const UUIDex& osid) {
    auto reference = read_rml_ref_try(stream, osid);
    if (!reference) return nullptr;
    auto list = std::make_shared<RevisionManifestList>(stream);
    list->Read(
        reference, [&](RevisionManifest& revision, FileNodeList& nodes) { revision.Read(stream, nodes); },
        [](FileNode&) {});
    return list;
}

// What a revision holds, as text, so that a difference shows where it is.
std::string describe(const RevisionManifest& revision) {
    std::ostringstream out;
    out << "rid " << revision.GetRid().toString().utf8() << " base "
        << revision.GetRidDependent().toString().utf8() << " role " << revision.GetRoleAndContext().role
        << " context " << revision.GetRoleAndContext().context.toString().utf8() << " encrypted "
        << revision.IsEncrypted() << "\n";
    for (const auto& root : revision.GetRootObjectReferences())
        out << "root " << root.role << " " << root.oid.toString().utf8() << "\n";
    for (const auto& value : revision.GetDependencyOverrides())
        out << "override " << value.oid.toString().utf8() << " " << value.refCount << "\n";
    for (const auto& group : revision.GetObjectGroups()) out << "group " << group.objects.size() << "\n";
    for (const auto& object : revision.GetObjects())
        out << "object " << object->GetOID().toString().utf8() << " " << object->GetJCID().GetValue() << "\n";
    if (const auto* existing = dynamic_cast<const RevisionManifestExisting*>(&revision))
        out << "table " << (existing->GetGIT() != nullptr) << "\n";
    return out.str();
}

class RevisionContent : public ::testing::TestWithParam<const char*> {};

TEST_P(RevisionContent, ReadLateMatchesEveryNodeReadAsANode) {
    auto inMemory = openFixture(GetParam());
    auto asStream = TestSupport::openFixtureAsStream(GetParam());
    size_t revisions = 0;
    for (const auto& osid : copy_osids(*inMemory)) {
        auto late = read_rml_try(*inMemory, osid);
        auto eager = readEagerly(*asStream, osid);
        ASSERT_EQ(late == nullptr, eager == nullptr);
        if (!late) continue;
        ASSERT_EQ(late->GetRevisions().size(), eager->GetRevisions().size());
        for (const auto& revision : late->GetRevisions())
            EXPECT_TRUE(revision->IsDeferred()) << "reading the list read a revision's nodes";
        EXPECT_EQ(late->GetOverrides().size(), eager->GetOverrides().size());
        // The current revision first, as a reader of the section asks, then
        // the others in list order.
        if (auto current = DefaultBranch().FindRoot(*late)) {
            auto expected = find_revision(*eager, current->GetRid());
            ASSERT_TRUE(expected);
            EXPECT_EQ(describe(*current), describe(*expected));
        }
        for (size_t i = 0; i < late->GetRevisions().size(); ++i) {
            EXPECT_EQ(describe(*late->GetRevisions()[i]), describe(*eager->GetRevisions()[i]));
            ++revisions;
        }
    }
    EXPECT_GT(revisions, 0u);
}

// A list read from a file keeps records and makes a revision when it is
// asked for: a branch chosen from the records is the one the whole list
// chooses, and only it and what it builds on are made for it.
TEST_P(RevisionContent, BranchChosenFromRecordsIsTheOneTheWholeListChooses) {
    auto stream = openFixture(GetParam());
    const RoleAndContext branches[] = {RoleAndContext::Default, RoleAndContext::DefaultVersioning,
                                       RoleAndContext::VersionHistory,
                                       RoleAndContext(RoleAndContext::VersionHistoryContext, 4)};
    size_t chosen = 0;
    for (const auto& osid : copy_osids(*stream)) {
        for (const auto& value : branches) {
            auto fromRecords = read_rml_try(*stream, osid);
            if (!fromRecords) continue;
            EXPECT_TRUE(fromRecords->GetMadeRevisions().empty()) << "reading the list made a revision";
            auto found = GenericBranch(value.role, value.context).FindRoot(*fromRecords);
            auto whole = read_rml_try(*stream, osid);
            whole->GetRevisions();
            auto expected = GenericBranch(value.role, value.context).FindRoot(*whole);
            ASSERT_EQ(found == nullptr, expected == nullptr);
            if (!found) continue;
            ++chosen;
            EXPECT_EQ(describe(*found), describe(*expected));
            // Made: the revision, what it builds on, and revisions whose
            // table of identifiers one of them resolves through.
            const auto made = fromRecords->GetMadeRevisions();
            for (auto base = found; base; base = base->GetRevDependent())
                EXPECT_NE(std::find(made.begin(), made.end(), base), made.end());
            // Once all are asked for, the list is the one read whole.
            ASSERT_EQ(fromRecords->GetRevisions().size(), whole->GetRevisions().size());
            for (size_t i = 0; i < whole->GetRevisions().size(); ++i)
                EXPECT_EQ(describe(*fromRecords->GetRevisions()[i]), describe(*whole->GetRevisions()[i]));
        }
    }
    EXPECT_GT(chosen, 0u);
}

// On a long history most revisions are never made when only the current
// one is walked.
TEST(RevisionContentLate, TheCurrentRevisionOfAHistoryMakesItsChainOnly) {
    auto stream = openFixture(kStores[1]);
    auto list = read_rml(*stream, root_osid(*stream));
    auto current = DefaultBranch().FindRoot(*list);
    ASSERT_TRUE(current);
    size_t chain = 0;
    for (auto base = current; base; base = base->GetRevDependent()) ++chain;
    const size_t made = list->GetMadeRevisions().size();
    EXPECT_GE(made, chain);
    EXPECT_LT(made, list->GetRevisions().size());
}

INSTANTIATE_TEST_SUITE_P(Stores, RevisionContent, ::testing::ValuesIn(kStores));

TEST(RevisionContentLate, IsReadBeforeTheStoreCloses) {
    std::shared_ptr<RevisionManifestList> list;
    std::string expected;
    {
        auto stream = openFixture(kStores[1]);
        list = read_rml(*stream, root_osid(*stream));
        auto eager = readEagerly(*stream, root_osid(*stream));
        for (const auto& revision : eager->GetRevisions()) expected += describe(*revision);
    }
    std::string read;
    for (const auto& revision : list->GetRevisions()) {
        EXPECT_FALSE(revision->IsDeferred());
        read += describe(*revision);
    }
    EXPECT_EQ(read, expected);
}

// A revision held on its own, its list and every other revision let go,
// still has its content read before the store closes: the late work of the
// list lives as long as one of its revisions.
TEST(RevisionContentLate, RevisionOutlivingItsListIsReadBeforeTheStoreCloses) {
    std::shared_ptr<RevisionManifest> kept;
    std::string expected;
    {
        auto stream = openFixture(kStores[1]);
        {
            auto list = read_rml(*stream, root_osid(*stream));
            kept = DefaultBranch().FindRoot(*list);
            ASSERT_TRUE(kept);
            EXPECT_TRUE(kept->IsDeferred());
        }
        auto eager = readEagerly(*stream, root_osid(*stream));
        expected = describe(*find_revision(*eager, kept->GetRid()));
    }
    EXPECT_FALSE(kept->IsDeferred());
    EXPECT_EQ(describe(*kept), expected);
}

// A revision whose own nodes point at damage still lets its list read: the
// revision fails when its content is asked for.
TEST(RevisionContentLate, DamageInARevisionsNodesShowsWhenItIsRead) {
    const char* const fixture = kStores[0];
    auto bytes = TestSupport::readFile(TestSupport::fixture(fixture));
    // The last revision's first object group reference is bent to point
    // past the end of the file; its header still leads past it.
    UUIDex rid;
    uint64_t position = 0;
    {
        auto stream = openFixture(fixture);
        auto reference = read_rml_ref(*stream, root_osid(*stream));
        auto nodes = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
        bool inRevision = false;
        for (FileNodeRef ref = nodes->ReadNextRef(FileNodeList::ModeFull, false); ref.node;
             ref = nodes->ReadNextRef(FileNodeList::ModeFull, false)) {
            const uint32_t id = ref.node->GetFileNodeId();
            if (id == FileNodeIDs::RevisionManifestStart6FND ||
                id == FileNodeIDs::RevisionManifestStart7FND) {
                inRevision = true;
                rid = id == FileNodeIDs::RevisionManifestStart6FND
                          ? static_cast<RevisionManifestStart6FND*>(ref.node.get())->rid
                          : static_cast<RevisionManifestStart7FND*>(ref.node.get())->base.rid;
                continue;
            }
            if (inRevision && ref.node->GetFileNodeId() == FileNodeIDs::ObjectGroupListReferenceFND) {
                position = ref.position;
                inRevision = false;
            }
        }
    }
    ASSERT_NE(position, 0u);
    // The reference's position follows the node's header.
    bytes[position + 4] ^= 0xFF;
    bytes[position + 5] ^= 0xFF;

    StreamOS stream;
    stream.OpenBytes(bytes.data(), bytes.size(), nullptr);
    auto late = read_rml(stream, root_osid(stream));
    auto revision = find_revision(*late, rid);
    ASSERT_TRUE(revision);
    EXPECT_TRUE(revision->IsDeferred());
    EXPECT_THROW(revision->GetObjects(), std::runtime_error);
}

// Passing a list's nodes by their headers alone, and taking them where they
// lie, meets the same nodes as reading each one as a node.
TEST(FileNodeListSkipping, MeetsTheNodesReadingMeets) {
    for (const char* fixture : kStores) {
        SCOPED_TRACE(fixture);
        auto stream = openFixture(fixture);
        for (const auto& osid : copy_osids(*stream)) {
            auto reference = read_rml_ref_try(*stream, osid);
            if (!reference) continue;
            std::vector<uint32_t> read, skipped, peeked;
            auto byNode = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
            while (auto node = byNode->ReadNext(FileNodeList::ModeFull, false))
                read.push_back(node->GetFileNodeId());
            const uint32_t readCount = byNode->count();

            auto byHeader = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
            for (uint32_t id = 0; byHeader->SkipNextHeader(id);) skipped.push_back(id);
            EXPECT_EQ(skipped, read);
            EXPECT_EQ(byHeader->count(), readCount);

            auto inPlace = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
            for (;;) {
                uint64_t position = 0;
                const unsigned char* body = nullptr;
                size_t available = 0;
                if (const uint32_t header = inPlace->PeekNext(position, body, available)) {
                    peeked.push_back(header & 0x3FF);
                    inPlace->SkipPeeked(header);
                    continue;
                }
                auto node = inPlace->ReadNext(FileNodeList::ModeFull, false);
                if (!node) break;
                peeked.push_back(node->GetFileNodeId());
            }
            EXPECT_EQ(peeked, read);
            EXPECT_EQ(inPlace->count(), readCount);
        }
    }
}

// Passing a revision's nodes in one call, up to its end node, meets what
// reading them one by one meets: the same count after each run and the
// same answer to whether a table of identifiers was among them, with the
// bytes in memory and through a plain stream.
TEST(FileNodeListSkipping, RunsToEachEndMeetTheNodesReadingMeets) {
    const uint32_t end = FileNodeIDs::RevisionManifestEndFND;
    const uint32_t tableA = FileNodeIDs::GlobalIdTableStart2FND;
    const uint32_t tableB = FileNodeIDs::GlobalIdTableStartFNDX;
    for (const char* fixture : kStores) {
        for (const auto& stream : {openFixture(fixture), TestSupport::openFixtureAsStream(fixture)}) {
            SCOPED_TRACE(fixture);
            for (const auto& osid : copy_osids(*stream)) {
                auto reference = read_rml_ref_try(*stream, osid);
                if (!reference) continue;
                std::vector<uint32_t> read;
                auto byNode = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
                while (auto node = byNode->ReadNext(FileNodeList::ModeFull, false))
                    read.push_back(node->GetFileNodeId());

                auto byRun = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
                size_t at = 0;
                while (at < read.size()) {
                    bool table = false;
                    while (at < read.size()) {
                        const uint32_t id = read[at++];
                        if (id == tableA || id == tableB) table = true;
                        if (id == end) break;
                    }
                    EXPECT_EQ(byRun->SkipThrough(end, tableA, tableB), table);
                    if (at < read.size()) {
                        EXPECT_EQ(byRun->count(), at);
                    }
                }
                EXPECT_FALSE(byRun->SkipThrough(end, tableA, tableB));
                EXPECT_EQ(byRun->count(), byNode->count());
            }
        }
    }
}

}  // namespace
