#pragma once
// An object merger that answers every question neutrally: nothing changed,
// nothing moved or conflicted, every merge succeeds, no object is found. Tests
// derive from it and answer only the questions their case is about.

#include <list>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"

namespace OMTest {

using namespace Korvanth;
using namespace Korvanth::MSONE;

class NullMerger : public FormatObjectMerger {
public:
    const std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& changes() const override {
        return changes_;
    }
    const std::set<UUIDex>& moved() const override { return moved_; }
    bool conflicted(const UUIDex&) const override { return false; }
    bool resolved(const UUIDex&) const override { return false; }
    void changed(std::shared_ptr<MSONESTORE::ObjectSpaceObject>) override {}
    void merged(std::shared_ptr<MSONESTORE::ObjectSpaceObject>) override {}
    void completed(std::shared_ptr<MSONESTORE::ObjectSpaceObject>) override {}
    bool merged(const UUIDex&) override { return false; }
    bool descendants_merged(const UUIDex&) override { return true; }
    bool merge(std::shared_ptr<MSONESTORE::ObjectSpaceObject>,
               std::shared_ptr<MSONESTORE::ObjectSpaceObject>) override {
        return true;
    }
    bool merge_children(const UUIDex&) override { return true; }
    bool moved_by_src(const UUIDex&) override { return false; }
    void delete_child_if_needed(const UUIDex&, const std::set<UUIDex>&) override {}
    void delete_child_if_empty(const UUIDex&, const std::set<UUIDex>&) override {}

    UUIDex format_object_id(RootRole) const override { return {}; }
    bool format_object_has_osid(const UUIDex&) const override { return false; }
    UUIDex format_object_ref_osid(const UUIDex&) const override { return {}; }
    FormatObject* format_object_parent(const UUIDex&) override { return nullptr; }
    FormatObject* format_object_create(const UUIDex&, FormatObject*) override { return nullptr; }
    FormatObject* format_object_create_cmn(const UUIDex&, FormatObject*) override { return nullptr; }
    FormatObject* format_object_create_src(const UUIDex&, FormatObject*) override { return nullptr; }
    FormatObject* format_object_create_dst(const UUIDex&, FormatObject*) override { return nullptr; }
    FormatObject* format_object_create_xxx(const UUIDex&, FormatObject*) override { return nullptr; }
    void format_object_bind_children(FormatObject&) override {}
    void format_object_bind_children_src(FormatObject&) override {}
    void format_object_bind_children_dst(FormatObject&) override {}
    void format_object_merge_children(FormatObject&, const uint32_t&, std::list<UUIDex>&) override {}
    bool format_object_merged(const UUIDex&) override { return false; }
    bool format_object_descendants_merged(const UUIDex&) override { return true; }
    void format_object_changed(FormatObject*) override {}
    void format_object_merged(FormatObject*) override {}

protected:
    std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>> changes_;
    std::set<UUIDex> moved_;
};

}  // namespace OMTest
