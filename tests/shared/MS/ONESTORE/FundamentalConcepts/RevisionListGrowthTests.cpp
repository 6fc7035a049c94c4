#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/StoreWalk.h"
#include "StoreFixture.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

// A section with a long history: 29 revisions in its object spaces.
const char* const kHistory = "onenote/interop-testsuites/history/cd1e1e01/OneWithFileData.one";

uint64_t loadLE(const std::vector<unsigned char>& bytes, uint64_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t(bytes.at(at + i)) << (8 * i);
    return value;
}

// The fragments of the list whose first fragment is `first`, as the chain of
// next-fragment references in the bytes gives them.
std::vector<std::pair<uint64_t, uint64_t>> fragmentsOf(const std::vector<unsigned char>& bytes,
                                                       std::pair<uint64_t, uint64_t> first) {
    std::vector<std::pair<uint64_t, uint64_t>> fragments;
    for (auto at = first; at.second >= 36 && at.first + at.second <= bytes.size();) {
        fragments.push_back(at);
        if (fragments.size() > 10000) break;
        const uint64_t next = at.first + at.second - 20;
        at = {loadLE(bytes, next, 8), loadLE(bytes, next + 8, 4)};
    }
    return fragments;
}

// Every object space's revision list: its first fragment.
std::vector<std::pair<uint64_t, uint64_t>> revisionLists(StreamOS& stream) {
    std::vector<std::pair<uint64_t, uint64_t>> lists;
    for (const auto& osid : copy_osids(stream)) {
        const auto reference = read_rml_ref_try(stream, osid);
        if (!reference) continue;
        const auto& chunk = reference->GetFndChunkRef();
        lists.emplace_back(chunk->GetPosition(), chunk->GetSize());
    }
    return lists;
}

// Writes every revision of every object space `factor - 1` more times, as
// version history on the same bases, each object space in one write.
void grow(const std::filesystem::path& path, int factor) {
    auto stream = RevisionTests::open(path, true);
    for (const auto& osid : copy_osids(*stream)) {
        auto list = read_rml_try(*stream, osid);
        if (!list) continue;
        const auto originals = list->GetRevisions();
        for (int copy = 1; copy < factor; ++copy) {
            for (const auto& revision : originals) {
                auto grown = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
                grown->SetRoleAndContext(RoleAndContext::VersionHistory);
                grown->SetRidDependent(revision->GetRidDependent());
                grown->SetRevDependent(revision->GetRevDependent());
                grown->SetEncryptionData(revision->GetEncryptionData());
                for (const auto& reference : revision->GetRootObjectReferences())
                    grown->AddRootReference(reference);
                insert_copy(*grown, revision->GetObjectGroups());
                for (const auto& object : revision->GetObjects())
                    grown->AddObject(MSONESTORE::copy(object, nullptr));
                list->Insert(grown, false);
            }
        }
        TransactionLogger logger(*stream);
        list->Write();
    }
}

// A history written at once lies in few new fragments of its revision list
// (fragments of a fixed 1 KiB made it about 40 here), side by side, since
// every revision's content is written before any of their nodes (a reader
// then fetches them in a run instead of one jump each), and the grown
// section passes validation and reads back with every revision and the same
// current objects.
TEST(RevisionListGrowth, AHistoryWrittenAtOnceKeepsItsListInFewFragments) {
    TestSupport::TempDir dir;
    const auto path = RevisionTests::copyFixture(dir, kHistory);
    TestSupport::StoreSummary before;
    std::vector<size_t> fragmentsBefore;
    {
        auto stream = RevisionTests::open(path);
        ASSERT_TRUE(validate(*stream));
        before = TestSupport::walkStore(*stream);
        const auto bytes = TestSupport::readFile(path);
        for (const auto& list : revisionLists(*stream))
            fragmentsBefore.push_back(fragmentsOf(bytes, list).size());
    }
    constexpr int kFactor = 10;
    grow(path, kFactor);

    auto stream = RevisionTests::open(path);
    EXPECT_TRUE(validate(*stream));
    const auto bytes = TestSupport::readFile(path);
    const auto lists = revisionLists(*stream);
    ASSERT_EQ(lists.size(), fragmentsBefore.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        const auto fragments = fragmentsOf(bytes, lists[i]);
        EXPECT_LE(fragments.size(), fragmentsBefore[i] + 8) << "list " << i;
        // Room in the list stays in proportion to what it holds.
        for (size_t f = 1; f < fragments.size(); ++f)
            EXPECT_LE(fragments[f].second, uint64_t{FileNodeList::MAX_GROWN_FRAGMENT_SIZE}) << "list " << i;
        for (size_t f = fragmentsBefore[i] + 1; f < fragments.size(); ++f)
            EXPECT_EQ(fragments[f].first, fragments[f - 1].first + fragments[f - 1].second)
                << "list " << i << ", fragment " << f;
    }

    const auto after = TestSupport::walkStore(*stream);
    ASSERT_EQ(after.spaces.size(), before.spaces.size());
    size_t grownSpaces = 0;
    for (size_t s = 0; s < before.spaces.size(); ++s) {
        const auto& old = before.spaces[s];
        const auto& now = after.spaces[s];
        SCOPED_TRACE(old.osid);
        EXPECT_EQ(now.osid, old.osid);
        EXPECT_EQ(now.current, old.current);
        EXPECT_EQ(now.objects, old.objects);
        EXPECT_EQ(now.properties, old.properties);
        ASSERT_EQ(now.objectList.size(), old.objectList.size());
        for (size_t o = 0; o < old.objectList.size(); ++o) {
            EXPECT_EQ(now.objectList[o].oid, old.objectList[o].oid);
            EXPECT_EQ(now.objectList[o].propertyIds, old.objectList[o].propertyIds);
            EXPECT_EQ(now.objectList[o].digest, old.objectList[o].digest);
        }
        const size_t n = old.revisions.size();
        ASSERT_EQ(now.revisions.size(), n * kFactor);
        if (n > 1) ++grownSpaces;
        for (size_t r = 0; r < now.revisions.size(); ++r) {
            const auto& source = old.revisions[r % n];
            const auto& read = now.revisions[r];
            if (r < n) {
                EXPECT_EQ(read.rid, source.rid);
            }
            EXPECT_EQ(read.ridDependent, source.ridDependent);
            EXPECT_EQ(read.objects, source.objects);
            EXPECT_EQ(read.groups, source.groups);
            EXPECT_EQ(read.rootReferences, source.rootReferences);
        }
    }
    EXPECT_GT(grownSpaces, 0u);
}

// The grown lists run over many fragments, with revisions whose nodes go on
// in the next one: the first pass over the bytes in memory keeps of each
// revision what reading every node as a node gives, and the branch it
// chooses is the same.
TEST(RevisionListGrowth, AGrownListReadInPlaceMatchesEveryNodeReadAsANode) {
    TestSupport::TempDir dir;
    const auto path = RevisionTests::copyFixture(dir, kHistory);
    grow(path, 4);
    auto inPlace = RevisionTests::open(path);
    auto bytes = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    const auto content = TestSupport::readFile(path);
    bytes->write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    StreamOS asStream;
    asStream.Open(bytes, FileReadModeAll);
    const auto describe = [](const RevisionManifest& revision) {
        std::ostringstream out;
        out << revision.GetRid().toString().utf8() << " " << revision.GetRidDependent().toString().utf8()
            << " " << revision.GetRoleAndContext().role << " "
            << revision.GetRoleAndContext().context.toString().utf8() << " "
            << revision.GetRootObjectReferences().size() << " " << revision.GetObjectGroups().size() << " "
            << revision.GetObjects().size();
        if (const auto* existing = dynamic_cast<const RevisionManifestExisting*>(&revision))
            out << " " << existing->DeclaresGIT() << " " << (existing->GetGIT() != nullptr);
        return out.str();
    };
    size_t revisions = 0;
    for (const auto& osid : copy_osids(*inPlace)) {
        auto late = read_rml_try(*inPlace, osid);
        if (!late) continue;
        auto eager = std::make_shared<RevisionManifestList>(asStream);
        eager->Read(
            read_rml_ref(asStream, osid),
            [&](RevisionManifest& revision, FileNodeList& nodes) { revision.Read(asStream, nodes); },
            [](FileNode&) {});
        auto current = DefaultBranch().FindRoot(*late);
        auto expected = DefaultBranch().FindRoot(*eager);
        ASSERT_EQ(current == nullptr, expected == nullptr);
        if (current) {
            EXPECT_EQ(describe(*current), describe(*expected));
        }
        ASSERT_EQ(late->GetRevisions().size(), eager->GetRevisions().size());
        for (size_t i = 0; i < late->GetRevisions().size(); ++i, ++revisions)
            EXPECT_EQ(describe(*late->GetRevisions()[i]), describe(*eager->GetRevisions()[i])) << i;
    }
    EXPECT_GT(revisions, 100u);
}

}  // namespace
