#pragma once
// Helpers of the store merge tests: a merger over generic objects (it knows
// no object model: it keeps dst's version of a conflicted object and merges
// every list of object references it finds), and ways to change a writable
// copy of a fixture as an editor would, one revision at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace MergeSupport {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;
using PropertyList = Korvanth::MSONESTORE::PropertyList;

// Properties no OneNote object carries, so that a test's edits are told
// apart from the file's own content.
inline constexpr uint32_t kMarkerId = 0x1FF0;
inline constexpr uint32_t kListA = (PropertyType_ArrayOfObjectIDs << 26) | 0x1FF1;
inline constexpr uint32_t kListB = (PropertyType_ArrayOfObjectIDs << 26) | 0x1FF2;

inline ObjectPtr rebuilt(ObjectSpaceObject& object, const PropertyList& properties) {
    auto result = std::make_shared<ObjectSpaceObjectNewWithProps>(object.GetOID(), object.GetJCID(),
                                                                  object.GetRefCount(), properties,
                                                                  object.GetAdditionalProperties());
    result->SetKeepsDeclaredJCID(object.GetKeepsDeclaredJCID());
    return result;
}

inline PropertyList propertiesOf(ObjectSpaceObject& object) {
    ObjectSpaceObjectFetcher fetch(object);
    return object.GetProperties();
}

inline PropertyID listProperty(uint32_t id, const std::list<UUIDex>& ids) {
    PropertyID property(id);
    property.SetAsExtendedGuidsList(&ids);
    return property;
}

// The object with a marker property of that value (replacing an earlier
// marker).
inline ObjectPtr marked(ObjectSpaceObject& object, uint32_t value) {
    PropertyList properties;
    for (const auto& property : propertiesOf(object))
        if ((property.GetValue() & 0x3FFFFFF) != kMarkerId) properties.push_back(property);
    PropertyID marker((PropertyType_FourBytesOfData << 26) | kMarkerId);
    marker.SetAsUInt32(value);
    properties.push_back(marker);
    return rebuilt(object, properties);
}

// The object's marker value, 0 without one.
inline uint32_t markerOf(ObjectSpaceObject& object) {
    for (const auto& property : propertiesOf(object))
        if ((property.GetValue() & 0x3FFFFFF) == kMarkerId) return property.GetAsUInt32();
    return 0;
}

// The object with the list property `id` set to `ids`.
inline ObjectPtr withList(ObjectSpaceObject& object, uint32_t id, const std::list<UUIDex>& ids) {
    PropertyList properties;
    for (const auto& property : propertiesOf(object))
        if (property.GetValue() != id) properties.push_back(property);
    properties.push_back(listProperty(id, ids));
    return rebuilt(object, properties);
}

inline ObjectPtr newObject(const PropertyList& properties) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        UUIDex::Generate(), JCID::CreateWithIndex(0x1FF), 1, properties,
        std::map<std::string, std::vector<unsigned char>>());
}

// Writes the objects as one new revision of the object space, with its
// reference counts corrected, as an editor saves.
inline void save(StreamOS& store, const UUIDex& osid, const ObjectsVector& objects) {
    TransactionLogger transaction(store);
    auto list = read_rml(store, osid);
    auto revision = insert(*list, objects);
    ref_counts_fix(revision);
    list->Write();
}

inline ObjectsMap current(StreamOS& store, const UUIDex& osid) {
    return objects_alive(store, osid);
}

inline UUIDex currentRid(StreamOS& store, const UUIDex& osid) {
    auto list = read_rml(store, osid);
    auto root = DefaultBranch().FindRoot(*list);
    return root ? root->GetRid() : UUIDex();
}

// Alive objects that a merge may take apart: property sets that are
// neither read-only nor shared, and not the roots.
inline std::vector<UUIDex> editable(StreamOS& store, const UUIDex& osid) {
    auto list = read_rml(store, osid);
    const RootsMap rootMap = roots(DefaultBranch().FindRoot(*list));
    std::set<UUIDex> rootIds;
    for (const auto& [role, oid] : rootMap) rootIds.insert(oid);
    std::vector<UUIDex> result;
    for (const auto& [oid, object] : current(store, osid)) {
        if (rootIds.count(oid) || is_multi_refs(*object)) continue;
        if (!object->GetJCID().GetIsPropertySet()) continue;
        result.push_back(oid);
    }
    return result;
}

// How many alive objects reference `oid`, and through which of them.
inline std::vector<UUIDex> referencing(StreamOS& store, const UUIDex& osid, const UUIDex& oid) {
    std::vector<UUIDex> result;
    for (const auto& [id, object] : current(store, osid))
        for (const auto& child : object->GetOIDs())
            if (child == oid) result.push_back(id);
    return result;
}

// Two writable copies of one file, src and dst, both open for writing.
struct Pair {
    explicit Pair(const char* relative) : Pair(TestSupport::fixture(relative)) {}
    explicit Pair(const fs::path& source) {
        const std::string extension = source.extension().string();
        srcPath = TestSupport::copyInto(dir, source, "src" + extension);
        dstPath = TestSupport::copyInto(dir, source, "dst" + extension);
        open();
    }
    void open() {
        src = TestSupport::openStore(srcPath, true);
        dst = TestSupport::openStore(dstPath, true);
        osid = root_osid(*dst);
    }
    void close() {
        src.reset();
        dst.reset();
    }
    TestSupport::TempDir dir;
    fs::path srcPath;
    fs::path dstPath;
    std::shared_ptr<StreamOS> src;
    std::shared_ptr<StreamOS> dst;
    UUIDex osid;
};

// Three new parents hung below the content root by a list of their own, the
// first holding one child; saved into the file before it is copied, so that
// both copies share it as their base.
struct Tree {
    UUIDex p1, p2, p3, child;
};

inline Tree addTree(const fs::path& path) {
    auto store = TestSupport::openStore(path, true);
    const UUIDex osid = root_osid(*store);
    auto list = read_rml(*store, osid);
    const RootsMap rootMap = roots(DefaultBranch().FindRoot(*list));
    auto root = current(*store, osid).at(rootMap.at(RoleAndContext::DefaultRole));

    PropertyID marker((PropertyType_FourBytesOfData << 26) | kMarkerId);
    marker.SetAsUInt32(99);
    auto child = newObject({marker});
    auto p1 = newObject({listProperty(kListB, {child->GetOID()})});
    auto p2 = newObject({listProperty(kListB, {})});
    auto p3 = newObject({listProperty(kListB, {})});
    auto newRoot = withList(*root, kListA, {p1->GetOID(), p2->GetOID(), p3->GetOID()});
    save(*store, osid, {newRoot, p1, p2, p3, child});
    return {p1->GetOID(), p2->GetOID(), p3->GetOID(), child->GetOID()};
}

// Merges objects and child lists knowing nothing of what they mean. A
// conflicted object keeps dst's version (its lists merged); objects named in
// `refuse` never merge.
class GenericObjectMerger : public ObjectMerger {
public:
    explicit GenericObjectMerger(ObjectSpaceMerger& owner, std::set<UUIDex> refuse = {})
        : owner_(owner), refuse_(std::move(refuse)) {}

    const std::vector<ObjectPtr>& changes() const override { return changes_; }
    const std::set<UUIDex>& moved() const override { return moved_; }
    bool conflicted(const UUIDex& id) const override {
        const auto& c = owner_.conflicts();
        return std::find(c.begin(), c.end(), id) != c.end();
    }
    bool resolved(const UUIDex& id) const override { return resolved_.count(id) != 0; }
    void changed(ObjectPtr object) override { insert_or_replace(changes_, object); }
    void merged(ObjectPtr) override {}
    void completed(ObjectPtr object) override { completed_.push_back(object->GetOID()); }
    bool merged(const UUIDex& id) override { return resolved(id); }
    bool descendants_merged(const UUIDex& id) override {
        const auto& c = owner_.conflicts();
        return merge_descendants_merged(id, std::set<UUIDex>(c.begin(), c.end()), owner_.res().all);
    }
    bool merge(ObjectPtr src, ObjectPtr) override {
        const UUIDex oid = src->GetOID();
        ++attempts_;
        if (refuse_.count(oid)) return false;
        merge_children(oid);
        resolved_.insert(oid);
        return true;
    }
    bool merge_children(const UUIDex& parent) override {
        auto object = currentVersion(parent);
        if (!object) return true;
        PropertyList properties = propertiesOf(*object);
        bool changedList = false;
        for (auto& property : properties) {
            if (property.GetType() != PropertyType_ArrayOfObjectIDs) continue;
            const auto* ids = property.GetAsExtendedGuidsList();
            const std::list<UUIDex> before =
                ids ? std::list<UUIDex>(ids->begin(), ids->end()) : std::list<UUIDex>();
            std::list<UUIDex> after = before;
            merge_lists(owner_.cmn(), owner_.dst(), owner_.src(), owner_.res(), parent, property.GetValue(),
                        after, moved_);
            if (after == before) continue;
            property = listProperty(property.GetValue(), after);
            changedList = true;
        }
        if (changedList) changed(rebuilt(*object, properties));
        return true;
    }
    bool moved_by_src(const UUIDex& id) override { return MSONESTORE::moved_by_src(owner_, id); }
    void delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) override {
        auto object = currentVersion(parent);
        if (!object) return;
        PropertyList properties = propertiesOf(*object);
        for (const UUIDex& child : children) remove(properties, child);
        auto result = rebuilt(*object, properties);
        if (result->GetOIDs() != object->GetOIDs()) changed(result);
    }
    // A child has content of its own when it carries any property that is
    // not a reference.
    void delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) override {
        std::set<UUIDex> empty;
        for (const UUIDex& child : children) {
            auto object = currentVersion(child);
            bool content = false;
            if (object)
                for (const auto& property : propertiesOf(*object))
                    content = content || (property.GetType() != PropertyType_ObjectID &&
                                          property.GetType() != PropertyType_ArrayOfObjectIDs);
            if (!content) empty.insert(child);
        }
        if (!empty.empty()) delete_child_if_needed(parent, empty);
    }

    int attempts() const { return attempts_; }
    const std::vector<UUIDex>& completedIds() const { return completed_; }

private:
    ObjectPtr currentVersion(const UUIDex& oid) const {
        if (auto mine = find_last(oid, changes_)) return mine;
        const auto it = owner_.res().all.find(oid);
        return it == owner_.res().all.end() ? nullptr : it->second;
    }

    ObjectSpaceMerger& owner_;
    std::set<UUIDex> refuse_;
    std::vector<ObjectPtr> changes_;
    std::set<UUIDex> moved_;
    std::set<UUIDex> resolved_;
    std::vector<UUIDex> completed_;
    int attempts_ = 0;
};

// What a test merge records and how it may be made to fail.
struct MergeProbe {
    std::set<UUIDex> refuse;
    bool failAfterWrite = false;
    std::shared_ptr<GenericObjectMerger> objectMerger;
};

class TestObjectSpaceMerger : public ObjectSpaceMerger {
public:
    TestObjectSpaceMerger(const UUIDex& osid, MergeProbe& probe)
        : ObjectSpaceMerger(osid, nullptr), probe_(probe) {}

    std::shared_ptr<ObjectMerger> merge_conflicts() override {
        auto merger = std::make_shared<GenericObjectMerger>(*this, probe_.refuse);
        probe_.objectMerger = merger;
        merge_conflicts(*merger);
        return merger;
    }
    using ObjectSpaceMerger::merge_conflicts;

    void write(StreamOS& dst) override {
        ObjectSpaceMerger::write(dst);
        if (probe_.failAfterWrite) throw std::runtime_error("failing after the revision was written");
    }

private:
    MergeProbe& probe_;
};

class TestMerger : public Merger {
public:
    TestMerger(StreamOS& src, StreamOS& dst, MergeProbe& probe) : Merger(src, dst), probe_(probe) {}
    std::shared_ptr<ObjectSpaceMerger> create_merger(const UUIDex& osid) override {
        return std::make_shared<TestObjectSpaceMerger>(osid, probe_);
    }

private:
    MergeProbe& probe_;
};

// Runs a merge of src into dst with the generic merger.
inline bool mergeStores(StreamOS& src, StreamOS& dst, MergeProbe& probe) {
    TestMerger merger(src, dst, probe);
    return merge(src, dst, merger);
}

inline bool mergeStores(StreamOS& src, StreamOS& dst) {
    MergeProbe probe;
    return mergeStores(src, dst, probe);
}

}  // namespace MergeSupport
