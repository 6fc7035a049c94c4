// The copy of one object space into another store, and object groups read
// straight from their object group lists, on real stores of both layouts,
// plain and password-protected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../Utils/ObjectResults.h"
#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectGroupNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

namespace fs = std::filesystem;

const char* const kSection2007 = "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one";
const char* const kFileData = "onenote/interop-testsuites/Resources/OneWithFileData.one";
// Its one object space names no revision manifest list.
const char* const kTocWithoutLists = "onenote/onenote.rs/non-legacy/Open Notebook.onetoc2";

std::string text(const UUIDex& id) {
    return id.toString().utf8();
}

std::string text(const std::vector<UUIDex>& ids) {
    std::string out;
    for (const auto& id : ids) out += text(id) + " ";
    return out;
}

// The stored property body of an object, as bytes (ciphertext in protected
// stores).
std::vector<unsigned char> body(ObjectSpaceObject& object) {
    MSUTILS::MemoryStream memory;
    object.CopyDta(memory);
    std::vector<unsigned char> bytes;
    memory.ToArray(bytes);
    return bytes;
}

// Identity, base, role and context, and roots of a revision.
std::string describe(const RevisionManifest& revision) {
    std::ostringstream out;
    out << text(revision.GetRid()) << " on " << text(revision.GetRidDependent()) << " role "
        << revision.GetRoleAndContext().role << " context " << text(revision.GetRoleAndContext().context)
        << (revision.IsEncrypted() ? " encrypted" : "") << " roots";
    for (const auto& reference : revision.GetRootObjectReferences())
        out << " " << reference.role << "=" << text(reference.oid);
    return out.str();
}

// A new, empty store of the source's kind and layout at `path`.
std::shared_ptr<StreamOS> emptyStoreLike(StreamOS& source, const fs::path& path) {
    auto stream = open(path, true);
    const Header& header = *source.header();
    write_new(*stream, header.guidFileType, UUID(), UUID(), UUIDex(), header.ffvLastCodeThatWroteToThisFile);
    return stream;
}

// ------------------------------------------------------------ copy

struct CopyCase {
    const char* fixture;
    bool encrypted;
};

class ObjectSpaceCopy : public ::testing::TestWithParam<CopyCase> {};

INSTANTIATE_TEST_SUITE_P(RealStores, ObjectSpaceCopy,
                         ::testing::Values(CopyCase{kSection, false}, CopyCase{kSection2007, false},
                                           CopyCase{kToc, false}, CopyCase{kProtected, true}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             std::string name = fs::path(info.param.fixture).stem().string();
                             name.erase(
                                 std::remove_if(
                                     name.begin(), name.end(),
                                     [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                                 name.end());
                             return name;
                         });

TEST_P(ObjectSpaceCopy, ReadsBackWithTheSameRevisionsAndObjects) {
    TestSupport::TempDir dir;
    auto source = openFixture(GetParam().fixture);
    const auto target = dir / fs::path(GetParam().fixture).filename().string();
    const auto osids = copy_osids(*source);
    {
        auto destination = emptyStoreLike(*source, target);
        for (const auto& osid : osids) copy(*source, *destination, osid);
    }
    auto copied = open(target);
    EXPECT_EQ(copied->header()->isSection2010(), source->header()->isSection2010());
    ASSERT_EQ(copy_osids(*copied), osids);

    for (const auto& osid : osids) {
        SCOPED_TRACE("object space " + text(osid));
        const auto original = read_rml(*source, osid);
        const auto duplicate = read_rml(*copied, osid);
        EXPECT_EQ(duplicate->GetOSID(), osid);
        ASSERT_EQ(duplicate->GetRevisions().size(), original->GetRevisions().size());
        ASSERT_FALSE(duplicate->GetRevisions().empty());
        for (size_t i = 0; i < duplicate->GetRevisions().size(); ++i) {
            const auto& from = original->GetRevisions()[i];
            const auto& to = duplicate->GetRevisions()[i];
            SCOPED_TRACE("revision " + text(from->GetRid()));
            EXPECT_EQ(describe(*to), describe(*from));
            EXPECT_EQ(to->GetRevDependent() != nullptr, from->GetRevDependent() != nullptr);

            // The objects of each revision, with the counts that hold there.
            ObjectsMap fromObjects, toObjects;
            RefCountsMap fromCounts, toCounts;
            std::tie(fromObjects, fromCounts) = split(objects_all_counted(from));
            std::tie(toObjects, toCounts) = split(objects_all_counted(to));
            ASSERT_EQ(toObjects.size(), fromObjects.size());
            for (const auto& [oid, object] : fromObjects) {
                SCOPED_TRACE("object " + text(oid));
                const auto found = toObjects.find(oid);
                ASSERT_NE(found, toObjects.end());
                ObjectSpaceObject& twin = *found->second;
                EXPECT_EQ(twin.GetJCID().GetValue(), object->GetJCID().GetValue());
                EXPECT_EQ(toCounts[oid], fromCounts[oid]);
                EXPECT_EQ(text(twin.GetOIDs()), text(object->GetOIDs()));
                EXPECT_EQ(text(twin.GetOSIDs()), text(object->GetOSIDs()));
                EXPECT_EQ(text(twin.GetContextIDs()), text(object->GetContextIDs()));
                EXPECT_EQ(twin.GetEncryptionData() != nullptr, GetParam().encrypted);
                EXPECT_EQ(is_multi_refs(twin), is_multi_refs(*object));
                EXPECT_EQ(body(twin), body(*object));
            }
        }
        for (const auto& head : find_root_revisions(*duplicate)) EXPECT_TRUE(validate(head));
    }
    EXPECT_TRUE(ref_counts_check(*copied));

    if (GetParam().encrypted) {
        // The ciphertext was copied as it is: still locked without the key.
        ObjectsMap objects;
        objects = objects_all(*copied, osids.front());
        auto object = objectWithBlock(objects);
        ASSERT_NE(object, nullptr);
        EXPECT_THROW(object->ReadProperties(), LockedError);
    }
}

TEST(ObjectSpaceCopyRoot, TheEmptyIdentifierCopiesTheRootUnderItsOwnIdentifier) {
    TestSupport::TempDir dir;
    auto source = openFixture(kSection);
    auto destination = emptyStoreLike(*source, dir / "copy.one");
    copy(*source, *destination, UUIDex());
    ASSERT_EQ(copy_osids(*destination), std::vector<UUIDex>{root_osid(*source)});
    EXPECT_EQ(read_rml(*destination, root_osid(*source))->GetRevisions().size(),
              read_rml(*source, UUIDex())->GetRevisions().size());
}

TEST(ObjectSpaceCopyCounts, WrongCountsOfTheSourceAreRightInTheCopy) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    UUIDex page;
    UUIDex victim;
    uint32_t count = 0;
    {
        // A new revision of the page declares one of its objects again with
        // a count three too high.
        auto stream = open(path, true);
        for (const auto& osid : copy_osids(*stream))
            if (!is_root_osid(*stream, osid)) page = osid;
        auto list = read_rml(*stream, page);
        auto head = DefaultBranch().FindRoot(*list);
        ASSERT_NE(head, nullptr);
        RootsMap found;
        found = roots(head);
        ObjectsMap live;
        RefCountsMap counts;
        std::tie(live, counts) = split(objects_alive_counted(head));
        std::shared_ptr<ObjectSpaceObject> object;
        for (const auto& [oid, candidate] : live) {
            const bool root = std::any_of(found.begin(), found.end(),
                                          [&](const auto& entry) { return entry.second == oid; });
            if (!root && !is_multi_refs(*candidate) && candidate->GetRefToPropertySet()) object = candidate;
        }
        ASSERT_NE(object, nullptr);
        victim = object->GetOID();
        count = counts.at(victim);
        ObjectSpaceObjectFetcher fetcher(*object);
        write(*list, head,
              {std::make_shared<ObjectSpaceObjectNewWithProps>(victim, object->GetJCID(), count + 3,
                                                               object->GetProperties(),
                                                               object->GetAdditionalProperties())});
    }
    auto source = open(path);
    ASSERT_FALSE(ref_counts_check(*source, page));
    {
        auto destination = emptyStoreLike(*source, dir / "copy.one");
        copy(*source, *destination, page);
    }
    auto copied = open(dir / "copy.one");
    EXPECT_TRUE(ref_counts_check(*copied, page));
    ObjectsMap objects;
    RefCountsMap counts;
    std::tie(objects, counts) =
        split(objects_all_counted(DefaultBranch().FindRoot(*read_rml(*copied, page))));
    EXPECT_EQ(counts.at(victim), count);
}

TEST(ObjectSpaceCopyRefused, ExistingOrUnknownObjectSpacesLeaveTheDestinationAsItWas) {
    TestSupport::TempDir dir;
    auto source = openFixture(kSection);
    const auto path = copyFixture(dir, kSection);
    const auto before = TestSupport::readFile(path);
    const UUIDex unknown(UUID::Parse("01234567-89ab-cdef-0123-456789abcdef"), 1);
    {
        auto destination = open(path, true);
        for (const auto& osid : copy_osids(*source)) {
            try {
                copy(*source, *destination, osid);
                ADD_FAILURE() << "copied into an object space that exists";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Object space already exists in the destination");
            }
        }
        try {
            copy(*source, *destination, unknown);
            ADD_FAILURE() << "copied an object space that does not exist";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Object Space [", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
}

// ------------------------------------------------------------ object groups

class ObjectGroupRead : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(RealStores, ObjectGroupRead, ::testing::Values(kSection, kFileData, kProtected),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::to_string(info.index);
                         });

TEST_P(ObjectGroupRead, FindsEveryGroupOfTheRevisions) {
    auto stream = openFixture(GetParam());
    size_t groups = 0;
    for (const auto& osid : copy_osids(*stream)) {
        const auto list = read_rml(*stream, osid);
        for (const auto& revision : list->GetRevisions()) {
            for (const auto& group : revision->GetObjectGroups()) {
                SCOPED_TRACE("group " + text(group.id));
                ++groups;
                const auto expected = find_og(*stream, *list, group.id);
                const auto found = read_og(*stream, osid, group.id);
                EXPECT_EQ(found.id, group.id);
                ASSERT_NE(found.reference, nullptr);
                EXPECT_EQ(found.reference->GetFndChunkRef()->GetPosition(),
                          expected.reference->GetFndChunkRef()->GetPosition());
                EXPECT_TRUE(found.overrides.empty());
                ASSERT_EQ(found.objects.size(), expected.objects.size());
                for (size_t i = 0; i < found.objects.size(); ++i) {
                    const auto& object = found.objects[i];
                    const auto& known = expected.objects[i];
                    EXPECT_EQ(object->GetOID(), known->GetOID());
                    EXPECT_EQ(object->GetJCID().GetValue(), known->GetJCID().GetValue());
                    EXPECT_EQ(object->GetRefCount(), known->GetRefCount());
                    EXPECT_EQ(text(object->GetOIDs()), text(known->GetOIDs()));
                    EXPECT_EQ(object->GetEncryptionData() != nullptr, known->GetEncryptionData() != nullptr);
                    if (!object->GetRefToPropertySet() || object->GetJCID().GetIsFileData()) continue;
                    if (known->GetEncryptionData()) {
                        // Without the key an encrypted body is refused, never
                        // decoded as if it were plain.
                        EXPECT_THROW(object->ReadProperties(), LockedError);
                    } else {
                        ObjectSpaceObjectFetcher a(*object), b(*known);
                        EXPECT_EQ(object->GetProperties().size(), known->GetProperties().size());
                    }
                }
            }
        }
    }
    EXPECT_GT(groups, 0u);
}

TEST(ObjectGroupReadLists, GroupsOfEveryListOfTheObjectSpaceAreFound) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    UUIDex osid;
    std::map<UUIDex, uint64_t> before;
    {
        // The list is rewritten with deep copies of its revisions: the new
        // list, now current, writes their groups anew under new identifiers.
        auto stream = open(path, true);
        osid = root_osid(*stream);
        const auto list = read_rml(*stream, osid);
        std::map<UUIDex, std::shared_ptr<RevisionManifest>> copies;
        for (const auto& revision : list->GetRevisions()) {
            copies[revision->GetRid()] = revision->Copy(true);
            for (const auto& group : revision->GetObjectGroups())
                before[group.id] = group.reference->GetFndChunkRef()->GetPosition();
        }
        list->Overwrite(copies)->Write();
    }
    ASSERT_FALSE(before.empty());
    auto stream = open(path);
    ASSERT_EQ(read_rml_all_refs(*stream, osid).size(), 2u);
    for (const auto& [id, position] : before) {
        SCOPED_TRACE("group of the first list " + text(id));
        const auto found = read_og(*stream, osid, id);
        ASSERT_NE(found.reference, nullptr);
        EXPECT_EQ(found.reference->GetFndChunkRef()->GetPosition(), position);
    }
    const auto current = read_rml(*stream, osid);
    size_t groups = 0;
    for (const auto& revision : current->GetRevisions()) {
        for (const auto& group : revision->GetObjectGroups()) {
            SCOPED_TRACE("group of the current list " + text(group.id));
            ++groups;
            EXPECT_FALSE(before.count(group.id));
            const auto found = read_og(*stream, osid, group.id);
            ASSERT_NE(found.reference, nullptr);
            EXPECT_EQ(found.reference->GetFndChunkRef()->GetPosition(),
                      group.reference->GetFndChunkRef()->GetPosition());
            EXPECT_EQ(found.objects.size(), group.objects.size());
        }
    }
    EXPECT_EQ(groups, before.size());
}

TEST(ObjectGroupReadMissing, AGroupNoListReferencesIsEmpty) {
    const UUIDex unknown(UUID::Parse("01234567-89ab-cdef-0123-456789abcdef"), 7);
    for (const char* fixture : {kSection, kSection2007, kToc, kTocWithoutLists}) {
        SCOPED_TRACE(fixture);
        auto stream = openFixture(fixture);
        for (const auto& osid : copy_osids(*stream)) {
            const auto group = read_og(*stream, osid, unknown);
            EXPECT_EQ(group.id, UUIDex());
            EXPECT_EQ(group.reference, nullptr);
            EXPECT_TRUE(group.objects.empty());
            EXPECT_TRUE(group.overrides.empty());
        }
    }
}

}  // namespace
