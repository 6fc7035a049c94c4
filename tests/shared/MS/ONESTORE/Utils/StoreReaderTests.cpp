// The store reader on real sections, intact and damaged on purpose in one
// place: the damage is reported where it is (object space, revision, object)
// with its error type, and everything else reads as from the intact file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/StoreWalk.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectGroupNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

using Bytes = std::vector<unsigned char>;

// A section with three object spaces: the section's own and two pages.
const char* const kThreeSpaces = "onenote/apache-tika/testOneNote1.one";
const char* const kProtected = "onenote/interop-testsuites/Resources/Encryption.one";

Bytes fixtureBytes(const char* relative) {
    return TestSupport::readFile(TestSupport::fixture(relative));
}

StoreContents readBytes(const Bytes& bytes) {
    return StoreReader().read(bytes.data(), bytes.size());
}

// Overwrites `count` bytes at `position` with 0xFF.
void spoil(Bytes& bytes, uint64_t position, size_t count) {
    ASSERT_LE(position + count, bytes.size());
    std::memset(bytes.data() + position, 0xFF, count);
}

// The summary of one object space, as text, for comparing it between reads.
std::string spaceText(const StoreContents& contents, const UUIDex& osid) {
    StoreContents one;
    one.stream = contents.stream;
    for (const auto& space : contents.spaces)
        if (space.osid == osid) one.spaces.push_back(space);
    return TestSupport::summarize(one).text();
}

TEST(StoreReader, ReadsAnIntactSectionWhole) {
    const auto contents = StoreReader().read(String(TestSupport::fixture(kThreeSpaces).wstring()));
    ASSERT_TRUE(contents.intact()) << contents.failures.front().message;
    ASSERT_EQ(contents.spaces.size(), 3u);
    EXPECT_TRUE(contents.spaces[0].root);
    for (const auto& space : contents.spaces) {
        ASSERT_TRUE(space.revisions);
        ASSERT_TRUE(space.current) << space.osid.toString().toUTF8();
        EXPECT_FALSE(space.objects.empty());
        EXPECT_TRUE(space.locked.empty());
        // Properties are released after decoding unless asked to stay.
        for (const auto& [oid, object] : space.objects) EXPECT_FALSE(object->HasProperties());
    }
    // The same bytes from memory read the same.
    EXPECT_EQ(TestSupport::summarize(readBytes(fixtureBytes(kThreeSpaces))).text(),
              TestSupport::summarize(contents).text());
}

TEST(StoreReader, KeepsPropertiesWhenAsked) {
    StoreReadOptions options;
    options.keepProperties = true;
    const auto bytes = fixtureBytes(kThreeSpaces);
    const auto contents = StoreReader(options).read(bytes.data(), bytes.size());
    ASSERT_TRUE(contents.intact());
    for (const auto& space : contents.spaces)
        for (const auto& [oid, object] : space.objects) EXPECT_TRUE(object->HasProperties());
}

TEST(StoreReader, LockedObjectsAreNoFailure) {
    const auto contents = readBytes(fixtureBytes(kProtected));
    EXPECT_TRUE(contents.intact());
    size_t objects = 0, locked = 0;
    for (const auto& space : contents.spaces) {
        objects += space.objects.size();
        locked += space.locked.size();
    }
    EXPECT_GT(objects, 0u);
    EXPECT_EQ(locked, objects);
}

TEST(StoreReader, StoresThatDoNotOpenFailAsAWhole) {
    const auto section = fixtureBytes(kThreeSpaces);
    struct Case {
        const char* name;
        Bytes bytes;
        bool damaged;  // a store cut short, not some other kind of file
    };
    const Case cases[] = {
        {"empty", Bytes{}, true},
        {"zeros", Bytes(2048, 0), false},
        {"cut inside the header", Bytes(section.begin(), section.begin() + 500), true},
        {"cut inside the transaction log", Bytes(section.begin(), section.begin() + 1025), true},
        {"cabinet", fixtureBytes("onenote/strelka/test.onepkg"), false},
    };
    for (const auto& c : cases) {
        const auto contents = readBytes(c.bytes);
        EXPECT_FALSE(contents.stream) << c.name;
        EXPECT_TRUE(contents.spaces.empty()) << c.name;
        ASSERT_EQ(contents.failures.size(), 1u) << c.name;
        EXPECT_EQ(contents.failures[0].scope, StoreFailureScope::File) << c.name;
        EXPECT_FALSE(contents.failures[0].message.empty()) << c.name;
        EXPECT_THROW(contents.throwIfUnopened(), std::runtime_error) << c.name;
        if (c.damaged) {
            EXPECT_TRUE(contents.failures[0].is<DamagedFileError>()) << c.name;
            EXPECT_THROW(contents.throwIfUnopened(), DamagedFileError) << c.name;
        }
    }
    const auto missing = StoreReader().read(String(L"/nonexistent/folder/section.one"));
    ASSERT_EQ(missing.failures.size(), 1u);
    EXPECT_EQ(missing.failures[0].scope, StoreFailureScope::File);
    EXPECT_FALSE(missing.stream);
}

TEST(StoreReader, OneDamagedObjectSpaceCostsOnlyItself) {
    const auto bytes = fixtureBytes(kThreeSpaces);
    const auto intact = readBytes(bytes);
    ASSERT_TRUE(intact.intact());
    const UUIDex damagedSpace = intact.spaces[1].osid;

    // Break the header of that object space's revision manifest list.
    auto reference = intact.spaces[1].revisions->GetReference();
    ASSERT_TRUE(reference);
    auto damaged = bytes;
    spoil(damaged, reference->GetFndChunkRef()->GetPosition(), 8);

    const auto contents = readBytes(damaged);
    ASSERT_TRUE(contents.stream);
    ASSERT_EQ(contents.spaces.size(), 3u);
    ASSERT_EQ(contents.failures.size(), 1u);
    const auto& failure = contents.failures[0];
    EXPECT_EQ(failure.scope, StoreFailureScope::ObjectSpace);
    EXPECT_EQ(failure.osid, damagedSpace);
    EXPECT_TRUE(failure.is<std::runtime_error>());
    EXPECT_EQ(contents.failuresOf(damagedSpace).size(), 1u);
    EXPECT_FALSE(contents.spaces[1].current);
    EXPECT_TRUE(contents.spaces[1].objects.empty());
    for (size_t i : {0u, 2u}) {
        EXPECT_TRUE(contents.failuresOf(contents.spaces[i].osid).empty());
        EXPECT_EQ(spaceText(contents, contents.spaces[i].osid), spaceText(intact, intact.spaces[i].osid));
    }
}

TEST(StoreReader, OneDamagedRevisionCostsOnlyItself) {
    const auto bytes = fixtureBytes(kThreeSpaces);
    const auto intact = readBytes(bytes);
    ASSERT_TRUE(intact.intact());
    // The page's first revision (its outline of the page title) is not the
    // current one: break its object group list.
    const auto& page = intact.spaces[1];
    ASSERT_GE(page.revisions->GetRevisions().size(), 2u);
    const auto first = page.revisions->GetRevisions().front();
    ASSERT_NE(first, page.current);
    ASSERT_FALSE(first->GetObjectGroups().empty());
    const auto group = first->GetObjectGroups().front().reference;
    ASSERT_TRUE(group);
    auto damaged = bytes;
    spoil(damaged, group->GetFndChunkRef()->GetPosition(), 8);

    const auto contents = readBytes(damaged);
    ASSERT_EQ(contents.failures.size(), 1u) << contents.failures.front().message;
    const auto& failure = contents.failures[0];
    EXPECT_EQ(failure.scope, StoreFailureScope::Revision);
    EXPECT_EQ(failure.osid, page.osid);
    EXPECT_EQ(failure.rid, first->GetRid());
    // The revisions after it and the current content are all there.
    ASSERT_TRUE(contents.spaces[1].current);
    EXPECT_EQ(contents.spaces[1].current->GetRid(), page.current->GetRid());
    EXPECT_EQ(contents.spaces[1].objects.size(), page.objects.size());
    EXPECT_EQ(contents.spaces[1].revisions->GetRevisions().size(), page.revisions->GetRevisions().size());
    for (size_t i : {0u, 2u})
        EXPECT_EQ(spaceText(contents, contents.spaces[i].osid), spaceText(intact, intact.spaces[i].osid));
}

TEST(StoreReader, OneDamagedObjectCostsOnlyItsProperties) {
    const auto bytes = fixtureBytes(kThreeSpaces);
    const auto intact = readBytes(bytes);
    ASSERT_TRUE(intact.intact());
    // An object of the second page with a stored property set of some size.
    const auto& page = intact.spaces[2];
    std::shared_ptr<ObjectSpaceObject> victim;
    for (const auto& [oid, object] : page.objects) {
        const auto set = object->GetRefToPropertySet();
        if (set && set->GetSize() >= 16) {
            victim = object;
            break;
        }
    }
    ASSERT_TRUE(victim);
    // Its identifier streams are read with the declaration; the property set
    // after them only when the properties are. Its count of properties now
    // claims far more than the block holds.
    auto damaged = bytes;
    uint64_t at = victim->GetRefToPropertySet()->GetPosition();
    const auto word = [&](uint64_t position) {
        return uint32_t(bytes[position]) | uint32_t(bytes[position + 1]) << 8 |
               uint32_t(bytes[position + 2]) << 16 | uint32_t(bytes[position + 3]) << 24;
    };
    const uint32_t oids = word(at);
    at += 4 + 4 * (oids & 0xFFFFFF);
    if (!(oids & 0x80000000u)) {  // an object space identifier stream follows
        const uint32_t osids = word(at);
        at += 4 + 4 * (osids & 0xFFFFFF);
        if (osids & 0x40000000u) at += 4 + 4 * (word(at) & 0xFFFFFF);  // and a context one
    }
    spoil(damaged, at, 2);

    const auto contents = readBytes(damaged);
    ASSERT_EQ(contents.failures.size(), 1u) << contents.failures.front().message;
    const auto& failure = contents.failures[0];
    EXPECT_EQ(failure.scope, StoreFailureScope::Object);
    EXPECT_EQ(failure.osid, page.osid);
    EXPECT_EQ(failure.rid, page.current->GetRid());
    EXPECT_EQ(failure.oid, victim->GetOID());
    EXPECT_EQ(contents.spaces[2].objects.size(), page.objects.size());
    for (size_t i : {0u, 1u})
        EXPECT_EQ(spaceText(contents, contents.spaces[i].osid), spaceText(intact, intact.spaces[i].osid));
}

}  // namespace
