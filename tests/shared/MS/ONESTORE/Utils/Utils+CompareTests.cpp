// Comparison of stores, lists, objects and properties: a store equals
// itself under every option, different stores differ, and every level finds
// what only the second side holds as surely as what only the first holds.
// (Stores against their copies: the copy tests.)

#include <gtest/gtest.h>

#include "RevisionModel.h"
#include "StoreOpsSupport.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace StoreOps;
using namespace RevisionModel;

// The message of the difference found under CompareThrowException, or ""
// when the comparison passes; the same comparison without the option must
// agree.
template <class Compare>
std::string difference(Compare compare, CompareOptions options = CompareOptionsNone) {
    bool quiet = false;
    EXPECT_NO_THROW(quiet = compare(options));
    try {
        const bool result = compare(options | CompareThrowException);
        EXPECT_TRUE(result);
        EXPECT_TRUE(quiet);
        return "";
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(quiet);
        return e.what();
    }
}

std::string id(const UUIDex& oid) {
    return oid.toString().utf8();
}

// ------------------------------------------------------------ stores

TEST(StoreComparison, StoreEqualsItselfUnderEveryOption) {
    for (const char* fixture :
         {"onenote/apache-tika/testOneNote2016.one", "onenote/interop-testsuites/Resources/Encryption.one",
          "onenote/interop-testsuites/Resources/Testing.onetoc2",
          "onenote/onenote.rs/non-legacy/Open Notebook.onetoc2"}) {
        SCOPED_TRACE(fixture);
        auto first = openFixture(fixture);
        auto second = openFixture(fixture);
        for (unsigned options = 0; options < 8; ++options)
            EXPECT_EQ(difference([&](CompareOptions o) { return isequal(*first, *second, o); },
                                 static_cast<CompareOptions>(options & ~CompareThrowException)),
                      "")
                << "options " << options;
    }
}

TEST(StoreComparison, DifferentStoresDiffer) {
    auto first = openFixture("onenote/apache-tika/testOneNote2016.one");
    auto second = openFixture("onenote/apache-tika/testOneNote.one");
    EXPECT_EQ(difference([&](CompareOptions o) { return isequal(*first, *second, o); }),
              "Root object spaces are different");
    EXPECT_EQ(difference([&](CompareOptions o) { return isequal(*second, *first, o); }),
              "Root object spaces are different");
}

// ------------------------------------------------------------ lists

TEST(ListComparison, ObjectsOfOneSideOnlyDifferBothWays) {
    const UUIDex root = UUIDex::Generate(), x = UUIDex::Generate(), y = UUIDex::Generate();
    const UUIDex rid = UUIDex::Generate();
    MemoryList fewer;
    fewer.add(revision(rid, nullptr, {object(root, {x, y}), object(x)}, root));
    MemoryList more;
    more.add(revision(rid, nullptr, {object(root, {x, y}), object(x), object(y)}, root));
    for (CompareOptions options : {CompareOptionsNone, CompareRevisionsMutable}) {
        SCOPED_TRACE(options);
        EXPECT_EQ(
            difference([&](CompareOptions o) { return _isequal_objects_meta(*fewer.list, *more.list, o); },
                       options),
            "Object #1 is null");
        EXPECT_EQ(
            difference([&](CompareOptions o) { return _isequal_objects_meta(*more.list, *fewer.list, o); },
                       options),
            "Object #2 is null");
        EXPECT_FALSE(isequal(*fewer.list, *more.list, options));
        EXPECT_FALSE(isequal(*more.list, *fewer.list, options));
        EXPECT_TRUE(isequal(*more.list, *more.list, options));
    }
}

TEST(ListComparison, RevisionsOfOneSideOnlyDifferBothWays) {
    const UUIDex context(UUID::Create(), 1);
    const auto other = [&](const UUIDex& rid, const RevisionPtr& base, int role) {
        auto r = revision(rid, base, {});
        r->SetRoleAndContext(RoleAndContext(context, role));
        return r;
    };
    const UUIDex a = UUIDex::Generate();
    MemoryList first;
    const auto baseFirst = first.add(revision(a, nullptr, {}));
    first.add(other(UUIDex::Generate(), baseFirst, 2));
    MemoryList second;
    const auto baseSecond = second.add(revision(a, nullptr, {}));
    second.add(other(UUIDex::Generate(), baseSecond, 2));
    MemoryList third;
    const auto baseThird = third.add(revision(a, nullptr, {}));
    third.add(other(UUIDex::Generate(), baseThird, RoleAndContext::DefaultRole));

    struct Case {
        MemoryList* a;
        MemoryList* b;
        CompareOptions options;
        std::string expected;
    } cases[] = {
        // Revisions that never had the default role are left out...
        {&first, &second, CompareOnlyDefaultRole, ""},
        {&first, &second, CompareOptionsNone, "Revisions mismatch"},
        // ...but one of the second list that has it must be matched.
        {&first, &third, CompareOnlyDefaultRole, "Revisions mismatch"},
        {&third, &first, CompareOnlyDefaultRole, "Revisions mismatch"},
        {&first, &third, CompareRevisionsMutable, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(difference([&](CompareOptions o) { return _isequal_revisions(*c.a->list, *c.b->list, o); },
                             c.options),
                  c.expected)
            << "options " << c.options;
    }
    first.add(revision(UUIDex::Generate(), baseFirst, {}));
    EXPECT_EQ(difference([&](CompareOptions o) { return _isequal_revisions(*first.list, *second.list, o); }),
              "Revisions number is different");
}

// ------------------------------------------------------------ objects

TEST(ObjectComparison, ReferenceListsIgnoreEmptyEntriesOnly) {
    const UUIDex a = UUIDex::Generate(), b = UUIDex::Generate(), none;
    struct Case {
        std::vector<UUIDex> first;
        std::vector<UUIDex> second;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{a, none, b}, {a, b}, true},
        {{a, none}, {none, a}, true},
        {{a, b}, {b, a}, false},
        // A reference beyond the other list's last one, on either side.
        {{a, none}, {a, b}, false},
        {{a, b}, {a, none}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_isequal_objects_oids_refs(c.first, c.second, CompareOptionsNone), c.equal);
        EXPECT_EQ(_isequal_objects_oids_refs(c.second, c.first, CompareOptionsNone), c.equal);
    }
    auto x = object(UUIDex::Generate(), {a, none, b});
    auto y = object(x->GetOID(), {a, b});
    EXPECT_EQ(difference([&](CompareOptions o) { return _isequal_objects_refs(x.get(), y.get(), o); }),
              "Object OIDs mismatch " + id(x->GetOID()));
}

TEST(ObjectComparison, MetadataDifferences) {
    const UUIDex oid = UUIDex::Generate();
    const auto base = object(oid, {}, 1, 0x10);
    const auto otherOid = object(UUIDex::Generate(), {}, 1, 0x10);
    const auto otherJcid = object(oid, {}, 1, 0x11);
    struct Case {
        const ObjectSpaceObject* first;
        unsigned int firstCount;
        const ObjectSpaceObject* second;
        unsigned int secondCount;
        std::string expected;
    } cases[] = {
        {base.get(), 1, base.get(), 1, ""},
        {nullptr, 0, base.get(), 1, "Object #1 is null"},
        {base.get(), 1, nullptr, 0, "Object #2 is null"},
        {base.get(), 1, otherOid.get(), 1, "Object OID mismatch " + id(oid)},
        {base.get(), 1, otherJcid.get(), 1, "Object JCID mismatch " + id(oid)},
        {base.get(), 1, base.get(), 2, "Object Ref Count mismatch " + id(oid)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(difference([&](CompareOptions o) {
                      return _isequal_objects_meta(c.first, c.firstCount, c.second, c.secondCount, o);
                  }),
                  c.expected);
}

TEST(ObjectComparison, StoredDataOfRealObjects) {
    auto stream = openFixture("onenote/apache-tika/testOneNote2016.one");
    ObjectsMap objects;
    objects = objects_all(*stream);
    std::vector<ObjectPtr> withData;
    for (const auto& [oid, o] : objects)
        if (o->GetRefToPropertySet()) withData.push_back(o);
    ASSERT_GE(withData.size(), 2u);
    for (const auto& o : withData) {
        EXPECT_TRUE(_isequal_objects_data(o.get(), o.get(), CompareOptionsNone));
        EXPECT_TRUE(equals_data(*o, *o));
        EXPECT_TRUE(equals(*o, *o));
    }
    // Objects of another content differ somewhere in their data.
    size_t different = 0;
    for (size_t i = 1; i < withData.size(); ++i)
        if (!_isequal_objects_data(withData[0].get(), withData[i].get(), CompareOptionsNone)) ++different;
    EXPECT_GT(different, 0u);
    // Objects made in memory have no stored data: equal at that level.
    auto a = object(UUIDex::Generate());
    auto b = object(UUIDex::Generate());
    EXPECT_TRUE(_isequal_objects_data(a.get(), b.get(), CompareOptionsNone));
}

// ------------------------------------------------------------ content

PropertyID text(uint32_t id, const wchar_t* value) {
    PropertyID property((PropertyType_FourBytesOfLengthFollowedByData << 26) | id);
    property.SetAsUnicodeString(String(value));
    return property;
}

ObjectPtr withProperties(const UUIDex& oid, unsigned short index, uint32_t refCount,
                         PropertyList properties) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        oid, JCID::CreateWithIndex(index), refCount, properties,
        std::map<std::string, std::vector<unsigned char>>());
}

TEST(ContentComparison, EqualsAndEqualsData) {
    const UUIDex oid = UUIDex::Generate();
    const auto first = withProperties(oid, 0x10, 1, {text(1, L"ab")});
    struct Case {
        const char* name;
        ObjectPtr second;
        bool equals;
        bool equalsData;
    } cases[] = {
        {"other OID and count", withProperties(UUIDex::Generate(), 0x10, 4, {text(1, L"ab")}), true, false},
        {"other JCID", withProperties(oid, 0x11, 1, {text(1, L"ab")}), false, true},
        {"other value", withProperties(oid, 0x10, 1, {text(1, L"abc")}), false, true},
        {"one more property", withProperties(oid, 0x10, 1, {text(1, L"ab"), text(2, L"x")}), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(equals(*first, *c.second), c.equals);
        EXPECT_EQ(equals(*c.second, *first), c.equals);
        EXPECT_EQ(equals_data(*first, *c.second), c.equalsData);
    }

    // A property comparator sees the property that only one object has,
    // with no partner, and decides.
    const auto more = cases[3].second;
    std::vector<uint32_t> unmatched;
    const PropertyComparator tolerant = [&](const PropertyID& p, const PropertyID* q) {
        if (!q) unmatched.push_back(p.GetValue());
        return true;
    };
    EXPECT_TRUE(equals(*first, *more, tolerant));
    EXPECT_EQ(unmatched, std::vector<uint32_t>{text(2, L"x").GetValue()});
    EXPECT_THROW(equals(*first, *more, PropertyComparator()), std::bad_function_call);
    EXPECT_THROW(equals(*first, *more, PropertyListComparator()), std::bad_function_call);
}

TEST(ContentComparison, PropertiesByEncoding) {
    EXPECT_TRUE(equals_data(text(1, L"ab"), text(1, L"ab")));
    EXPECT_FALSE(equals_data(text(1, L"ab"), text(1, L"abc")));
    EXPECT_FALSE(equals_data(text(1, L"ab"), text(2, L"ab")));
}

}  // namespace
