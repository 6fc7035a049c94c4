// Validation, repair and tracing of whole stores: real stores damaged on
// purpose (a wrong reference count, a dangling reference) fail validation
// and pass it after a repair in place or into a copy; a repair that fails
// leaves the store as it was; lists built in memory; the trace printout.
// (Every native store of the corpus is validated by the copy tests.)

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "ObjectResults.h"
#include "RevisionModel.h"
#include "StoreOpsSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace StoreOps;
using namespace RevisionModel;

const char* const kSection = "onenote/apache-tika/testOneNote2016.one";

// ------------------------------------------------------------ damaged stores

enum class Damage { WrongCount, DanglingReference };
enum class Repair { InPlace, IntoCopy };

// The page object space's list and current revision.
struct Page {
    UUIDex osid;
    std::shared_ptr<RevisionManifestList> list;
    RevisionPtr head;
};

Page pageOf(StreamOS& stream) {
    Page page;
    for (const auto& osid : copy_osids(stream))
        if (!is_root_osid(stream, osid)) page.osid = osid;
    page.list = read_rml(stream, page.osid);
    page.head = DefaultBranch().FindRoot(*page.list);
    return page;
}

// A live object of the revision that is no root, may have one parent only
// and has properties of its own.
ObjectPtr plainObject(const RevisionPtr& head, const ObjectsMap& live) {
    RootsMap found;
    found = roots(head);
    for (const auto& [oid, object] : live) {
        const bool root =
            std::any_of(found.begin(), found.end(), [&](const auto& r) { return r.second == oid; });
        if (!root && !is_multi_refs(*object) && object->GetRefToPropertySet()) return object;
    }
    return nullptr;
}

// Adds to the page a revision that declares a damaged version of one of its
// objects. The stream's security context, if any, reads and writes it.
void damage(StreamOS& stream, Damage kind) {
    Page page = pageOf(stream);
    ObjectsMap live;
    RefCountsMap counts;
    std::tie(live, counts) = split(objects_alive_counted(page.head));
    const auto victim = plainObject(page.head, live);
    ASSERT_NE(victim, nullptr);
    auto changed = copy_new(*victim);
    if (kind == Damage::WrongCount) {
        changed->SetRefCount(counts.at(victim->GetOID()) + 3);
    } else {
        ObjectSpaceObjectFetcher fetcher(*victim);
        auto properties = victim->GetProperties();
        PropertyID reference((PropertyType_ObjectID << 26) | 0x1C0F);
        reference.SetAsExtendedGuid(UUIDex::Generate());
        properties.push_back(reference);
        changed = std::make_shared<ObjectSpaceObjectNewWithProps>(victim->GetOID(), victim->GetJCID(),
                                                                  victim->GetRefCount(), properties,
                                                                  victim->GetAdditionalProperties());
    }
    write(*page.list, page.head, {changed});
}

class DamagedStoreValidation : public ::testing::TestWithParam<std::tuple<Damage, Repair>> {};

INSTANTIATE_TEST_SUITE_P(All, DamagedStoreValidation,
                         ::testing::Combine(::testing::Values(Damage::WrongCount, Damage::DanglingReference),
                                            ::testing::Values(Repair::InPlace, Repair::IntoCopy)),
                         [](const ::testing::TestParamInfo<std::tuple<Damage, Repair>>& info) {
                             return std::string(std::get<0>(info.param) == Damage::WrongCount
                                                    ? "WrongCount"
                                                    : "DanglingReference") +
                                    (std::get<1>(info.param) == Repair::InPlace ? "InPlace" : "IntoCopy");
                         });

TEST_P(DamagedStoreValidation, FailsValidationAndPassesAfterRepair) {
    const auto [kind, repair] = GetParam();
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    {
        auto stream = openStore(path, true);
        ASSERT_TRUE(validate(*stream));
        damage(*stream, kind);
    }
    auto damaged = openStore(path, repair == Repair::InPlace);
    ASSERT_FALSE(validate(*damaged));
    if (repair == Repair::InPlace) {
        fix(*damaged);
        EXPECT_TRUE(validate(*damaged));
        damaged.reset();
        EXPECT_TRUE(validate(*openStore(path)));
        return;
    }
    std::vector<UUIDex> called;
    {
        auto copy = openStore(dir / "repaired.one", true);
        fix(*damaged, *copy, [&](const UUIDex& osid, RevisionPtr revision) {
            called.push_back(osid);
            EXPECT_NE(revision, nullptr);
        });
        EXPECT_TRUE(validate(*copy));
    }
    EXPECT_EQ(called.size(), copy_osids(*damaged).size());
    EXPECT_TRUE(validate(*openStore(dir / "repaired.one")));
    // The source of the repair is not touched.
    EXPECT_FALSE(validate(*damaged));
}

TEST(StoreRepair, FailingRepairLeavesTheStoreAsItWas) {
    TestSupport::TempDir dir;
    auto context = newContext("secret");
    {
        auto plain = openFixture(kSection);
        auto protectedStore = openStore(dir / "protected.one", true);
        compress_encrypt(*plain, *protectedStore, context, ObjectConverter());
        damage(*protectedStore, Damage::DanglingReference);
    }
    const auto path = dir / "protected.one";
    const auto before = TestSupport::readFile(path);
    {
        // Repairing the tree needs the objects' properties, which stay
        // locked without the password: the repair fails midway.
        auto locked = openStore(path, true);
        EXPECT_THROW(fix(*locked), LockedError);
        EXPECT_FALSE(validate(*locked));
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_THROW(fix(*openStore(path)), std::runtime_error);  // open for reading only
    EXPECT_EQ(TestSupport::readFile(path), before);

    auto unlocked = openStore(path, true);
    unlocked->setSecurityContext(context);
    fix(*unlocked);
    EXPECT_TRUE(validate(*unlocked));
}

// ------------------------------------------------------------ lists in memory

TEST(InMemoryListValidation, CyclesAndEmptyLists) {
    MemoryList empty;
    EXPECT_TRUE(validate(*empty.list));
    EXPECT_TRUE(ref_counts_check(*empty.list));

    MemoryList cyclic;
    const auto a = cyclic.add(revision(UUIDex::Generate(), nullptr, {}));
    const auto b = cyclic.add(revision(UUIDex::Generate(), a, {}));
    a->SetRevDependent(b);
    EXPECT_FALSE(validate(*cyclic.list));
    a->SetRevDependent(nullptr);  // lets the two revisions go
}

TEST(InMemoryListValidation, EveryHeadIsCheckedAndRepaired) {
    const UUIDex root = UUIDex::Generate(), child = UUIDex::Generate(), ghost = UUIDex::Generate();
    const UUIDex otherContext(UUID::Create(), 1);
    MemoryList memory;
    const auto base =
        memory.add(revision(UUIDex::Generate(), nullptr, {object(root, {child}), object(child)}, root));
    memory.add(revision(UUIDex::Generate(), base, {}));
    memory.add(revision(UUIDex::Generate(), base, {object(child, {ghost})}, UUIDex(), otherContext));
    EXPECT_TRUE(ref_counts_check(*memory.list));
    // Only the second head has the dangling reference.
    EXPECT_FALSE(validate(*memory.list));

    fix_objects(*memory.list);
    ASSERT_EQ(memory.list->GetRevisions().size(), 4u);
    const auto& repaired = memory.list->GetRevisions().back();
    EXPECT_EQ(repaired->GetRoleAndContext().context, otherContext);
    ASSERT_EQ(repaired->GetObjects().size(), 1u);
    EXPECT_TRUE(repaired->GetObjects()[0]->GetOIDs().empty());
    EXPECT_TRUE(validate(*memory.list));

    // A wrong count on the first head is found by the list check.
    memory.add(revision(UUIDex::Generate(), memory.list->GetRevisions()[1], {object(child, {}, 4)}));
    EXPECT_FALSE(ref_counts_check(*memory.list));
}

// ------------------------------------------------------------ trace

String jcidName(unsigned int value) {
    return String(L"J" + std::to_wstring(value));
}

TEST(StoreTrace, TreeIndentsEachLevelAndLeavesOutSharedObjects) {
    const UUIDex root = UUIDex::Generate(), child = UUIDex::Generate(), grandchild = UUIDex::Generate();
    const UUIDex shared = UUIDex::Generate(), underShared = UUIDex::Generate();
    ObjectsMap objects;
    for (const auto& o : {object(root, {child, shared}, 1, 0x0C), object(child, {grandchild}),
                          object(grandchild), readOnlyObject(shared, {underShared}), object(underShared)})
        objects[o->GetOID()] = o;
    std::ostringstream out;
    trace(objects.at(root), objects, jcidName, out);

    const auto line = [&](int depth, const UUIDex& oid) {
        return std::string(4 * depth, ' ') + jcidName(objects.at(oid)->GetJCID().GetValue()).utf8() + " (" +
               oid.toString().utf8() + ")\n";
    };
    EXPECT_EQ(out.str(), line(0, root) + line(1, child) + line(2, grandchild) + line(2, underShared));
}

// The object spaces named by the headers of a store trace, in order: each
// header is a line "ObjectSpace OSID" after a line break, then a line
// "RID ..." and an empty line.
std::vector<std::string> headerObjectSpaces(const std::string& text) {
    const std::string mark = "\nObjectSpace ";
    // The rest of a line from `start`: at least one character, then "\n".
    const auto lineEnd = [&](size_t start) -> size_t {
        const size_t end = text.find_first_of("\r\n", start);
        return end == std::string::npos || end == start || text[end] != '\n' ? std::string::npos : end;
    };
    std::vector<std::string> osids;
    size_t at = text.find(mark);
    while (at != std::string::npos) {
        const size_t idStart = at + mark.size();
        const size_t idEnd = lineEnd(idStart);
        if (idEnd != std::string::npos && text.compare(idEnd + 1, 4, "RID ") == 0) {
            const size_t ridEnd = lineEnd(idEnd + 5);
            if (ridEnd != std::string::npos && text.compare(ridEnd, 2, "\n\n") == 0) {
                osids.push_back(text.substr(idStart, idEnd - idStart));
                at = text.find(mark, ridEnd + 2);
                continue;
            }
        }
        at = text.find(mark, at + 1);
    }
    return osids;
}

// A line of an object tree: four spaces per level, then "J<digits> (...)".
bool isTreeLine(const std::string& line) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || i % 4 != 0 || line[i] != 'J') return false;
    const size_t digits = ++i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits || line.compare(i, 2, " (") != 0) return false;
    const size_t inner = i + 2;
    return line.size() >= inner + 2 && line.back() == ')' &&
           line.find_first_of("\r\n", inner) == std::string::npos;
}

TEST(StoreTrace, StorePrintsEveryObjectSpace) {
    auto stream = openFixture(kSection);
    std::ostringstream out;
    trace(*stream, jcidName, out);
    const std::string text = out.str();

    const std::vector<std::string> osids = headerObjectSpaces(text);
    std::vector<std::string> expected;
    for (const auto& osid : copy_osids(*stream)) expected.push_back(osid.toString().utf8());
    EXPECT_EQ(osids, expected);

    // Below each header, the role-1 root first without indent, then its
    // tree; no shared object is named.
    std::istringstream lines(text);
    std::string current;
    size_t treeLines = 0;
    while (std::getline(lines, current)) {
        if (current.empty() || current.rfind("ObjectSpace ", 0) == 0 || current.rfind("RID ", 0) == 0)
            continue;
        EXPECT_TRUE(isTreeLine(current)) << current;
        ++treeLines;
    }
    EXPECT_GT(treeLines, osids.size());
    for (const auto& osid : copy_osids(*stream)) {
        const auto head = DefaultBranch().FindRoot(*read_rml(*stream, osid));
        ObjectsMap all;
        all = objects_all(head);
        RootsMap found;
        found = roots(head);
        const auto& rootObject = all.at(found.at(1));
        EXPECT_NE(text.find("RID " + head->GetRid().toString().utf8() + "\n\n" +
                            jcidName(rootObject->GetJCID().GetValue()).utf8() + " (" +
                            rootObject->GetOID().toString().utf8() + ")\n"),
                  std::string::npos);
        for (const auto& [oid, o] : all)
            if (is_multi_refs(*o)) {
                EXPECT_EQ(text.find("(" + oid.toString().utf8() + ")"), std::string::npos);
            }
    }
}

}  // namespace
