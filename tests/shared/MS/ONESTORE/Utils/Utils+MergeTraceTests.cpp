// The merge trace and the base printout on copies of real files: what is
// printed for each kind of divergence, and that neither file is written.

#include <gtest/gtest.h>

#include <sstream>

#include "MergeSupport.h"
#include "shared/MS/ONESTORE/Utils/Utils+MergeTrace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace MergeSupport;
using TestSupport::openStore;
using TestSupport::readFile;
using TestSupport::TempDir;

const char* const k2010 = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";
const char* const kToc = "onenote/interop-testsuites/Resources/Open Notebook.onetoc2";

String noNames(unsigned int) {
    return String();
}

struct TracePair : Pair {
    using Pair::Pair;
    void mark(StreamOS& store, const UUIDex& oid, uint32_t value) {
        save(store, osid, {marked(*current(store, osid).at(oid), value)});
    }
    // Traces with the files' bytes taken before and checked after.
    std::string trace() {
        src.reset();
        dst.reset();
        const auto srcBytes = readFile(srcPath);
        const auto dstBytes = readFile(dstPath);
        std::ostringstream out;
        {
            auto s = openStore(srcPath, true);
            auto d = openStore(dstPath, true);
            trace_merge(*s, *d, noNames, out);
        }
        EXPECT_TRUE(readFile(srcPath) == srcBytes) << "src was written";
        EXPECT_TRUE(readFile(dstPath) == dstBytes) << "dst was written";
        src = openStore(srcPath, true);
        dst = openStore(dstPath, true);
        return out.str();
    }
};

const std::string kRule(85, '/');

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string line(const std::string& text) {
    return "\n" + text + "\n";
}

std::string id(const UUIDex& oid) {
    return oid.toString().utf8();
}

TEST(MergeTrace, IdenticalStoresPrintNothing) {
    for (const char* fixture : {k2010, kToc}) {
        TracePair pair(fixture);
        EXPECT_EQ(pair.trace(), "") << fixture;
    }
}

TEST(MergeTrace, ChangeOnOneSidePrintsOneBannerAndItsChanges) {
    TracePair pair(k2010);
    const UUIDex oid = editable(*pair.src, pair.osid).front();
    pair.mark(*pair.src, oid, 4);
    const std::string out = pair.trace();

    const std::string banner = "\n" + kRule + "\nMerge " + id(pair.osid) + "\n" + kRule + "\n\n";
    EXPECT_EQ(out.rfind(banner, 0), 0u) << out;
    EXPECT_EQ(count(out, kRule), 2u);
    EXPECT_NE(out.find("\nChanges\n\n" + id(oid) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nChanged in SRC\n\n" + id(oid) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Conflicts"), std::string::npos);
    EXPECT_EQ(out.find("Changed in DST"), std::string::npos);
    EXPECT_EQ(out.find(line("merge " + id(oid))), std::string::npos);
}

TEST(MergeTrace, ConflictIsOfferedToTheObjectMergerOnce) {
    TracePair pair(k2010);
    const UUIDex oid = editable(*pair.src, pair.osid).front();
    pair.mark(*pair.src, oid, 1);
    pair.mark(*pair.dst, oid, 2);
    const std::string out = pair.trace();

    EXPECT_EQ(count(out, line("merge " + id(oid))), 1u) << out;
    EXPECT_NE(out.find("\nChanged in SRC\n\n" + id(oid) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nChanged in DST\n\n" + id(oid) + "\n"), std::string::npos) << out;
    // Resolved, so the list is empty by the time the summary is written.
    EXPECT_EQ(out.find("Conflicts"), std::string::npos);
}

TEST(MergeTrace, MovesOnBothSidesShowWhereTheObjectIsTakenOut) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(k2010));
    const Tree tree = addTree(path);
    TracePair pair(path);
    auto moveTo = [&](StreamOS& store, const UUIDex& target) {
        const auto objects = current(store, pair.osid);
        save(store, pair.osid,
             {withList(*objects.at(tree.p1), kListB, {}),
              withList(*objects.at(target), kListB, {tree.child})});
    };
    moveTo(*pair.src, tree.p2);
    moveTo(*pair.dst, tree.p3);
    const std::string out = pair.trace();
    RecordProperty("trace", out);

    // dst's parent is asked for its children first, then src's.
    const size_t dstChildren = out.find(line("merge_children " + id(tree.p3)));
    const size_t srcChildren = out.find(line("merge_children " + id(tree.p2)));
    ASSERT_NE(dstChildren, std::string::npos) << out;
    ASSERT_NE(srcChildren, std::string::npos) << out;
    EXPECT_LT(dstChildren, srcChildren);
    // Out of the base parent and out of src's parent; dst's stays.
    EXPECT_NE(out.find(line("delete_child_if_needed " + id(tree.child) + " from " + id(tree.p1))),
              std::string::npos);
    EXPECT_NE(out.find(line("delete_child_if_needed " + id(tree.child) + " from " + id(tree.p2))),
              std::string::npos);
    EXPECT_EQ(out.find(" from " + id(tree.p3)), std::string::npos);
    const std::string empty = id(UUIDex());
    EXPECT_NE(
        out.find("\nMoved in SRC\n\n" + id(tree.child) + " after " + empty + " in " + id(tree.p2) + "\n"),
        std::string::npos);
    EXPECT_NE(
        out.find("\nMoved in DST\n\n" + id(tree.child) + " after " + empty + " in " + id(tree.p3) + "\n"),
        std::string::npos);
    // Both sides emptied the first parent the same way: no conflict.
    EXPECT_EQ(out.find("\nmerge "), std::string::npos);
    EXPECT_EQ(out.find("Conflicts"), std::string::npos);
}

TEST(MergeTrace, PageObjectSpacesOfASectionAreTracedToo) {
    TracePair pair(k2010);
    UUIDex page;
    read_children(*pair.src, [&](const UUIDex& osid) {
        if (page == UUIDex()) page = osid;
    });
    ASSERT_NE(page, UUIDex());
    const auto candidates = editable(*pair.src, page);
    ASSERT_FALSE(candidates.empty());
    save(*pair.src, page, {marked(*current(*pair.src, page).at(candidates.front()), 3)});
    const std::string out = pair.trace();

    // Only the page diverged: one banner, for the page.
    EXPECT_EQ(count(out, kRule), 2u) << out;
    EXPECT_NE(out.find(line("Merge " + id(page))), std::string::npos) << out;
    EXPECT_EQ(out.find(line("Merge " + id(pair.osid))), std::string::npos);
    EXPECT_NE(out.find("\nChanged in SRC\n\n" + id(candidates.front()) + "\n"), std::string::npos);
}

TEST(MergeTrace, BasePrintoutIsTheTreeBothCopiesStartedFrom) {
    TracePair pair(k2010);
    std::ostringstream original;
    trace(*pair.dst, noNames, original);
    ASSERT_FALSE(original.str().empty());

    // src hangs a new object below its content root; dst changes an object.
    auto list = read_rml(*pair.src, pair.osid);
    const UUIDex rootId = roots(DefaultBranch().FindRoot(*list)).at(RoleAndContext::DefaultRole);
    auto added = newObject({});
    save(*pair.src, pair.osid,
         {withList(*current(*pair.src, pair.osid).at(rootId), kListA, {added->GetOID()}), added});
    pair.mark(*pair.dst, editable(*pair.dst, pair.osid).back(), 8);
    std::ostringstream now;
    trace(*pair.src, noNames, now);
    EXPECT_NE(now.str(), original.str());

    std::ostringstream base;
    trace_base(*pair.src, *pair.dst, noNames, base);
    EXPECT_EQ(base.str(), original.str());
}

}  // namespace
