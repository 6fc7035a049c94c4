// Walks and queries over object graphs built in memory: visiting order, shared
// objects and cycles, the stop flag, the node map, descendants, referenced
// object spaces, searches and the removal of references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../OtherStructures/PropertyTestSupport.h"
#include "ObjectGraphSupport.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"

namespace {

using namespace ObjectGraph;
using PropertyTest::LogCapture;

std::vector<uint32_t> preOrder(const ObjectPtr& start, const ObjectsMap& scope) {
    std::vector<uint32_t> seen;
    walk(start, scope, [&](ObjectPtr o, bool&) { seen.push_back(o->GetOID().N()); });
    return seen;
}

std::vector<uint32_t> postOrder(const ObjectPtr& start, const ObjectsMap& scope) {
    std::vector<uint32_t> seen;
    walk_reverse(start, scope, [&](ObjectPtr o, bool&) { seen.push_back(o->GetOID().N()); });
    return seen;
}

// ------------------------------------------------------------ walks

struct WalkCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> graph;  // object 1 starts
    std::vector<uint32_t> pre;
    std::vector<uint32_t> post;
    std::vector<uint32_t> descendants;
};
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class ObjectWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ObjectWalks, VisitEachObjectOnce) {
    ObjectsMap scope;
    for (const auto& [n, children] : GetParam().graph) scope[oid(n)] = object(n, children);
    const ObjectPtr start = scope.at(oid(1));
    EXPECT_EQ(preOrder(start, scope), GetParam().pre);
    EXPECT_EQ(postOrder(start, scope), GetParam().post);
    ObjectsMap below;
    below = descendants(start, scope);
    EXPECT_EQ(numbers(below), GetParam().descendants);
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, ObjectWalks,
    ::testing::Values(
        // A shared object is visited at its first path only.
        WalkCase{
            "Diamond", {{1, {2, 3}}, {2, {4}}, {3, {4}}, {4, {}}}, {1, 2, 4, 3}, {4, 2, 3, 1}, {2, 3, 4}},
        // A cycle ends where it closes; descendants reach the start again.
        WalkCase{"Cycle", {{1, {2}}, {2, {1}}}, {1, 2}, {2, 1}, {1, 2}},
        WalkCase{"SelfReference", {{1, {1, 2}}, {2, {}}}, {1, 2}, {2, 1}, {1, 2}},
        // References that resolve to nothing are skipped.
        WalkCase{"Unresolved", {{1, {9, 2}}, {2, {}}}, {1, 2}, {2, 1}, {2}},
        WalkCase{"Single", {{1, {}}}, {1}, {1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectWalks, SharedLadderStaysLinear) {
    // Every level holds two objects that both reference both objects of the
    // next level: 2^20 paths lead to the bottom, and a walk per path would
    // make millions of visits. Each object is visited once.
    constexpr uint32_t kLevels = 20;
    ObjectsMap scope;
    scope[oid(1)] = object(1, {2, 3});
    for (uint32_t level = 0; level < kLevels; ++level) {
        const uint32_t a = 2 + 2 * level, b = a + 1;
        const std::vector<uint32_t> next =
            level + 1 < kLevels ? std::vector<uint32_t>{a + 2, b + 2} : std::vector<uint32_t>{};
        scope[oid(a)] = object(a, next);
        scope[oid(b)] = object(b, next);
    }
    size_t visits = 0;
    walk(scope.at(oid(1)), scope, [&](ObjectPtr, bool&) { ++visits; });
    EXPECT_EQ(visits, scope.size());
    ObjectsMap below;
    below = descendants(scope.at(oid(1)), scope);
    EXPECT_EQ(below.size(), scope.size() - 1);
    EXPECT_FALSE(validate_tree(scope.at(oid(1)), scope));
}

TEST(ObjectWalks, DepthAndParentsFollowTheFirstPath) {
    const auto scope = scopeOf({object(1, {2, 3}), object(2, {4}), object(3, {4}), object(4)});
    std::vector<std::pair<uint32_t, int>> depths;
    walk(scope.at(oid(1)), scope,
         [&](ObjectPtr o, int depth, bool&) { depths.emplace_back(o->GetOID().N(), depth); });
    EXPECT_EQ(depths, (std::vector<std::pair<uint32_t, int>>{{1, 0}, {2, 1}, {4, 2}, {3, 1}}));

    std::vector<std::pair<uint32_t, uint32_t>> parents;
    bool stop = false;
    walk(
        scope.at(oid(1)), map_resolver(scope), stop,
        [&](ObjectPtr parent, ObjectPtr o, int) {
            parents.emplace_back(parent ? parent->GetOID().N() : 0, o->GetOID().N());
        },
        [](ObjectPtr, ObjectPtr, int) {});
    EXPECT_EQ(parents, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 4}, {1, 3}}));
}

TEST(ObjectWalks, StopEndsEnteringButObjectsBeingWalkedAreLeft) {
    // 1 -> 2 -> 3, 1 -> 4; the visitor stops at 2.
    const auto scope = scopeOf({object(1, {2, 4}), object(2, {3}), object(3), object(4)});
    std::vector<std::string> events;
    bool stop = false;
    walk(
        scope.at(oid(1)), map_resolver(scope), stop,
        [&](ObjectPtr, ObjectPtr o, int) {
            events.push_back("enter " + std::to_string(o->GetOID().N()));
            if (o->GetOID().N() == 2) stop = true;
        },
        [&](ObjectPtr, ObjectPtr o, int) { events.push_back("leave " + std::to_string(o->GetOID().N())); });
    EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));

    std::vector<uint32_t> seen;
    walk(scope.at(oid(1)), scope, [&](ObjectPtr o, bool& s) {
        seen.push_back(o->GetOID().N());
        s = true;
    });
    EXPECT_EQ(seen, std::vector<uint32_t>{1});
}

TEST(ObjectWalks, ResolverFormSeesOnlyWhatItResolves) {
    const auto scope = scopeOf({object(1, {2, 3}), object(2), object(3)});
    std::vector<uint32_t> seen;
    walk(scope.at(oid(1)),
         ObjectResolver([&](const UUIDex& id) { return id == oid(3) ? nullptr : map_resolver(scope)(id); }),
         ObjectVisitor([&](ObjectPtr o, bool&) { seen.push_back(o->GetOID().N()); }));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(map_resolver(scope)(oid(9)), nullptr);
}

TEST(ObjectWalks, ChainsDeeperThanTheLimitThrow) {
    // A crafted file could chain objects deep enough to exhaust the stack.
    const uint32_t deep = Limits::MAX_OBJECT_GRAPH_DEPTH + 2;
    ObjectsMap scope;
    for (uint32_t n = 1; n <= deep; ++n)
        scope[oid(n)] = object(n, n < deep ? std::vector<uint32_t>{n + 1} : std::vector<uint32_t>{});
    const ObjectPtr start = scope.at(oid(1));
    EXPECT_THROW(walk(start, scope, [](ObjectPtr, bool&) {}), std::runtime_error);
    EXPECT_THROW(validate_tree(start, scope), std::runtime_error);
    EXPECT_THROW(nodes(oid(1), scope), std::runtime_error);
    EXPECT_THROW(find_first_oid(scope, oid(1), 99), std::runtime_error);
    // Descendants do not recurse: any depth is fine.
    const ObjectsMap below = descendants(start, scope);
    EXPECT_EQ(below.size(), deep - 1);
}

TEST(ObjectWalks, DescendantsLogObjectsTheScopeMapsToNothing) {
    LogCapture log;
    ObjectsMap scope = scopeOf({object(1, {2, 3}), object(3)});
    scope[oid(2)] = nullptr;
    ObjectsMap below;
    below = descendants(oid(1), scope);
    EXPECT_EQ(numbers(below), std::vector<uint32_t>{3});
    EXPECT_EQ(log.count("Unable to find referenced object"), 1u);
    EXPECT_THROW(descendants(oid(9), scope), std::out_of_range);
}

// ------------------------------------------------------------ structure

TEST(ObjectChildren, GroupReferencesByProperty) {
    const uint32_t p1 = (PropertyType_ObjectID << 26) | 0x1C20;
    const uint32_t p2 = (PropertyType_ArrayOfObjectIDs << 26) | 0x1C21;
    const uint32_t p3 = (PropertyType_ObjectID << 26) | 0x1C22;
    const uint32_t text = (PropertyType_FourBytesOfData << 26) | 0x1C23;
    auto o = objectWith(oid(1), {ref(p1, oid(2)), ref(p1, oid(3)), refs(p2, {oid(4), oid(5)}),
                                 refs(p2, {oid(6)}), PropertyID(text), nested(kNested, {ref(p3, oid(7))})});
    const ChildrenMap expected{{p1, {oid(2), oid(3)}}, {p2, {oid(6)}}, {p3, {oid(7)}}};
    EXPECT_EQ(children(*o), expected);
}

TEST(ObjectNodes, SiblingsWithinOneProperty) {
    const auto scope = scopeOf({object(1, {2, 3, 4}), object(2), object(3), object(4)});
    NodesMap out;
    out = nodes(oid(1), scope);
    ASSERT_EQ(out.size(), 4u);
    const auto none = UUIDex::Empty();
    const auto same = [](const ObjectNode& a, const ObjectNode& b) {
        return a.oid == b.oid && a.parent == b.parent && a.previous == b.previous && a.next == b.next &&
               a.property == b.property;
    };
    EXPECT_TRUE(same(out.at(oid(1)), ObjectNode(oid(1), 0, none, none, none)));
    EXPECT_TRUE(same(out.at(oid(2)), ObjectNode(oid(2), kChildren, oid(1), none, oid(3))));
    EXPECT_TRUE(same(out.at(oid(3)), ObjectNode(oid(3), kChildren, oid(1), oid(2), oid(4))));
    EXPECT_TRUE(same(out.at(oid(4)), ObjectNode(oid(4), kChildren, oid(1), oid(3), none)));
    EXPECT_FALSE(out.at(oid(1)).empty());
    EXPECT_TRUE(ObjectNode::Empty.empty());
    EXPECT_TRUE(same(ObjectNode::WithParent(oid(2), 5, oid(1)), ObjectNode(oid(2), 5, oid(1), none, none)));
    EXPECT_TRUE(same(ObjectNode::WithPrevious(oid(2), 5, oid(1)), ObjectNode(oid(2), 5, none, oid(1), none)));
}

TEST(ObjectNodes, SecondParents) {
    // 5 is read-only (shared) and keeps its first parent; 4 may have one
    // parent only and takes the later one.
    const auto scope = scopeOf(
        {object(1, {2, 3}), object(2, {4, 5}), object(3, {4, 5}), object(4), object(5, {}, Options{true})});
    NodesMap out;
    out = nodes(RootsMap{{1, oid(1)}}, scope);
    EXPECT_EQ(out.at(oid(5)).parent, oid(2));
    EXPECT_EQ(out.at(oid(4)).parent, oid(3));
}

TEST(ObjectNodes, ProblemsGoToTheLogNotToStandardError) {
    LogCapture log;
    // 1 lists 2 and 3 among its references, but no property names 3, and 2
    // is not in scope.
    auto first = object(1, {2});
    first->SetOIDs({oid(2), oid(3)});
    const auto scope = scopeOf({first, object(3)});
    NodesMap out;
    testing::internal::CaptureStderr();
    out = nodes(oid(1), scope);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.count("not found in scope. While walking object: " + oid(1).toString().utf8()), 1u);
    ASSERT_EQ(log.count("Error: Not all objects have been found. Missing OIDs: "), 1u);
    for (const auto& line : log.lines)
        if (line.find("Missing OIDs") != std::string::npos) {
            EXPECT_NE(line.find(oid(2).toString().utf8()), std::string::npos);
            EXPECT_NE(line.find(oid(3).toString().utf8()), std::string::npos);
        }
    EXPECT_EQ(out.size(), 1u);
}

TEST(ObjectNodes, RootsMustBeInScope) {
    NodesMap out;
    out = nodes(oid(1), ObjectsMap());
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(nodes(oid(9), scopeOf({object(1)})), std::out_of_range);
}

TEST(ReferencedObjectSpaces, FirstSeenOrderWithoutRepeats) {
    auto a = object(1, {2}), b = object(2, {3}), c = object(3, {1});
    a->SetOSIDs({osid(1), osid(2)});
    b->SetOSIDs({osid(2), osid(3)});
    c->SetOSIDs({osid(1), osid(4)});
    const auto scope = scopeOf({a, b, c});
    const std::vector<UUIDex> out = reachable_osids(a, scope, false);
    EXPECT_EQ(numbers(out), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(ReferencedObjectSpaces, MissingObjects) {
    auto a = object(1, {2});
    a->SetOSIDs({osid(1)});
    const auto scope = scopeOf({a});
    std::vector<UUIDex> out;
    try {
        out = reachable_osids(a, scope, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get object referenced osids: no referenced object in scope");
    }
    out = reachable_osids(a, scope, true);
    EXPECT_EQ(numbers(out), std::vector<uint32_t>{1});
}

// ------------------------------------------------------------ searches

TEST(ObjectSearches, ByJcidIndexAndOid) {
    const auto a = object(3, {}, Options{false, 10}), b = object(1, {}, Options{false, 20}),
               c = object(2, {}, Options{false, 10}), d = object(1, {}, Options{false, 30});
    const ObjectsVector vector{a, b, c, d};
    EXPECT_EQ(find(10, vector), a);
    EXPECT_EQ(find(99, vector), nullptr);
    EXPECT_EQ(find_last(oid(1), vector), d);
    EXPECT_EQ(find_last(oid(9), vector), nullptr);
    const auto scope = scopeOf({a, b, c});
    EXPECT_EQ(find(10, scope), c);
    EXPECT_EQ(numbers(find_all(scope, 10)), (std::vector<uint32_t>{2, 3}));
    EXPECT_TRUE(find_all(scope, 99).empty());
}

TEST(ObjectSearches, FirstMatchDepthFirst) {
    // 1 (index 7) -> 2 (index 8) -> 4 (index 9, no object space)
    //             -> 3 (index 9, references object space 5)
    auto three = object(3, {}, Options{false, 9});
    three->SetOSIDs({osid(5), osid(6)});
    const auto scope = scopeOf(
        {object(1, {2, 3}), object(2, {4}, Options{false, 8}), three, object(4, {1}, Options{false, 9})});
    EXPECT_EQ(find_first_oid(scope, oid(1), 7), oid(1));
    EXPECT_EQ(find_first_oid(scope, oid(1), 9), oid(4));
    EXPECT_EQ(find_first_oid(scope, oid(1), 42), UUIDex::Empty());
    EXPECT_EQ(find_first_osid(scope, oid(1), 9), osid(5));
    EXPECT_EQ(find_first_osid(scope, oid(1), 8), UUIDex::Empty());
    EXPECT_THROW(find_first_oid(scope, oid(9), 7), std::out_of_range);
}

// ------------------------------------------------------------ removal

TEST(ObjectRemoval, ObjectsFromAVector) {
    ObjectsVector objects{object(1), object(2), object(1), object(3)};
    remove(objects, oid(1));
    EXPECT_EQ(numbers(objects), (std::vector<uint32_t>{2, 3}));
}

TEST(ObjectRemoval, ReferencesFromProperties) {
    const uint32_t p3 = (PropertyType_ObjectID << 26) | 0x1C22;
    PropertyList properties{ref(kOneChild, oid(1)), refs(kChildren, {oid(1), oid(2), oid(1)}),
                            nested(kNested, {ref(p3, oid(1)), ref(p3, oid(3))}), refs(kChildren, {oid(1)})};
    remove(properties, oid(1));
    ASSERT_EQ(properties.size(), 3u);
    auto it = properties.begin();
    EXPECT_EQ(*(*it).GetAsExtendedGuidsList(), std::vector<UUIDex>{oid(2)});
    ++it;
    const auto& inner = (*it).GetAsPropertySet()->GetProperties();
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner.front().GetAsExtendedGuid(), oid(3));
    ++it;
    // The array stays, even when nothing is left in it.
    EXPECT_TRUE((*it).GetAsExtendedGuidsList()->empty());
}

TEST(ObjectRemoval, ACopyLosesReferencesWithoutChangingItsSource) {
    // A copy built from an object's properties shares their values; taking a
    // reference out of the copy must not take it out of the source.
    auto source =
        objectWith(oid(1), {refs(kChildren, {oid(2), oid(3)}), nested(kNested, {ref(kOneChild, oid(2))})});
    auto copy = copy_new(*source);
    copy->DeleteOID(oid(2));
    EXPECT_EQ(numbers(copy->GetOIDs()), std::vector<uint32_t>{3});
    EXPECT_EQ(children(*copy), (ChildrenMap{{kChildren, {oid(3)}}}));
    EXPECT_EQ(children(*source), (ChildrenMap{{kChildren, {oid(2), oid(3)}}, {kOneChild, {oid(2)}}}));
    EXPECT_EQ(numbers(source->GetOIDs()), (std::vector<uint32_t>{2, 3, 2}));
}

}  // namespace
