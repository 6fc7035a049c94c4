#pragma once
// The object merger of the object model: the store merge decides object by
// object which side changed what; whenever a decision needs to know what an
// object means (two versions of one node, a child list, children to drop) it
// asks this class, which turns the stored objects of the four versions into
// nodes, lets the node classes' merge hooks decide, and hands the nodes they
// wrote back to the store merge as new stored objects.
//
// One merger serves one object-space merge on one thread. Nodes are made
// anew in every callback ("creation scope"): a node made in one callback is
// never mistaken for a member of a version's tree in a later one. The merger
// keeps every node it made alive until it is destroyed.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class FormatObject;
class ObjectSpace;
class ObjectMerger;

// Binds children through the merger instead of a file: the plain form picks
// the version by context, the src and dst forms take that version only.
class _FOF : public IFormatObjectFactory {
public:
    explicit _FOF(ObjectMerger* merger) : merger_(merger) {}

    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo&) override;
    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate) override;
    FormatObject* GetFormatObject(FormatObject*,
                                  std::function<bool(std::shared_ptr<MSONESTORE::ObjectSpaceObject>)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return {};
    }
    FormatObject* GetRootObject(RootRole role, const TypeInfo& type) override;

    virtual FormatObject* Create(const UUIDex& id, FormatObject* parent);

protected:
    ObjectMerger* merger_;
};

class _FOF_SRC : public _FOF {
public:
    using _FOF::_FOF;
    FormatObject* Create(const UUIDex& id, FormatObject* parent) override;
};

class _FOF_DST : public _FOF {
public:
    using _FOF::_FOF;
    FormatObject* Create(const UUIDex& id, FormatObject* parent) override;
};

class ObjectMerger : public FormatObjectMerger {
public:
    ObjectMerger(const MSONESTORE::ObjectSpaceMerger& engine, const std::set<UUIDex>& conflicts,
                 std::shared_ptr<ObjectSpace> cmn, std::shared_ptr<ObjectSpace> src,
                 std::shared_ptr<ObjectSpace> dst, std::shared_ptr<ObjectSpace> res);
    ~ObjectMerger() override;
    ObjectMerger(const ObjectMerger&) = delete;
    ObjectMerger& operator=(const ObjectMerger&) = delete;

    // Page metadata object -> identifier of the page's object space.
    void setOID2OSID(const std::map<UUIDex, UUIDex>& map) { oid2osid_ = map; }

    const std::set<FormatObject*>& src_format_objects() const { return srcSet_; }
    const std::set<FormatObject*>& dst_format_objects() const { return dstSet_; }
    const std::set<FormatObject*>& cmn_format_objects() const { return cmnSet_; }
    const std::set<FormatObject*>& res_format_objects() const { return resSet_; }

    // Runs `fn` inside one creation scope; std::bad_function_call when empty.
    void format_objects(const std::function<void()>& fn);

    // --- the store merge's callbacks ----------------------------------------
    const std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& changes() const override;
    const std::set<UUIDex>& moved() const override;
    bool conflicted(const UUIDex& oid) const override;
    bool resolved(const UUIDex& oid) const override;
    void changed(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
    void merged(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
    void completed(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
    bool merged(const UUIDex& oid) override;
    bool descendants_merged(const UUIDex& oid) override;
    bool merge(std::shared_ptr<MSONESTORE::ObjectSpaceObject> src,
               std::shared_ptr<MSONESTORE::ObjectSpaceObject> dst) override;
    bool merge_children(const UUIDex& oid) override;
    bool moved_by_src(const UUIDex& oid) override;
    void delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) override;
    void delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) override;

    // --- what the node classes ask ------------------------------------------
    UUIDex format_object_id(RootRole role) const override;
    bool format_object_has_osid(const UUIDex& oid) const override;
    UUIDex format_object_ref_osid(const UUIDex& oid) const override;
    FormatObject* format_object_parent(const UUIDex& oid) override;
    FormatObject* format_object_create(const UUIDex& oid, FormatObject* context) override;
    FormatObject* format_object_create_cmn(const UUIDex& oid, FormatObject* node) override;
    FormatObject* format_object_create_src(const UUIDex& oid, FormatObject* node) override;
    FormatObject* format_object_create_dst(const UUIDex& oid, FormatObject* node) override;
    FormatObject* format_object_create_xxx(const UUIDex& oid, FormatObject* parent) override;
    void format_object_bind_children(FormatObject& node) override;
    void format_object_bind_children_src(FormatObject& node) override;
    void format_object_bind_children_dst(FormatObject& node) override;
    void format_object_merge_children(FormatObject& node, const uint32_t& propertyId,
                                      std::list<UUIDex>& ids) override;
    bool format_object_merged(const UUIDex& oid) override;
    bool format_object_descendants_merged(const UUIDex& oid) override;
    void format_object_changed(FormatObject* node) override;
    void format_object_merged(FormatObject* node) override;

    // One version of the object space: its stored objects, the object space
    // its nodes are attached to and the nodes made from it in this scope.
    struct Version {
        const MSONESTORE::ObjectsMap* objects;
        std::shared_ptr<ObjectSpace> space;
        std::set<FormatObject*>* created;
    };
    Version cmn() { return {&engine_.cmn().all, cmnSpace_, &cmnSet_}; }
    Version src() { return {&engine_.src().all, srcSpace_, &srcSet_}; }
    Version dst() { return {&engine_.dst().all, dstSpace_, &dstSet_}; }
    Version res() { return {&engine_.res().all, resSpace_, &resSet_}; }

    // Hands a node the merger made to its keeping (null passes).
    FormatObject* keep(FormatObject* node);

private:
    class Scope;
    void clearScope();
    FormatObject* createFrom(const UUIDex& oid, Version version);
    FormatObject* createOnly(const UUIDex& oid, Version version);
    void deleteChildren(const UUIDex& parent, const std::set<UUIDex>& children,
                        const std::function<bool(FormatObject&)>& predicate);

    const MSONESTORE::ObjectSpaceMerger& engine_;
    std::map<UUIDex, UUIDex> oid2osid_;
    std::set<UUIDex> conflicts_;
    std::set<UUIDex> resolved_;
    std::set<UUIDex> moved_;
    std::map<std::pair<UUIDex, uint32_t>, std::list<UUIDex>> childLists_;
    std::shared_ptr<ObjectSpace> cmnSpace_, srcSpace_, dstSpace_, resSpace_;
    std::set<FormatObject*> cmnSet_, srcSet_, dstSet_, resSet_, throwaway_;
    std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>> changes_;
    std::vector<std::unique_ptr<FormatObject>> owned_;
    int scopeDepth_ = 0;
};

// Attaches a new node to the object space and records it; throws
// std::runtime_error "Couldn't create Format Object" for a null node.
FormatObject* _format_object_created(FormatObject* node, std::shared_ptr<ObjectSpace> space,
                                     std::set<FormatObject*>& created);

// merge_gather_changes lives with the node frame (NodeFrame.h).

}  // namespace Korvanth::MSONE
