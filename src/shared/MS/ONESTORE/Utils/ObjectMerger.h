#pragma once
// The interface through which the structural merge of one object space hands
// single objects and child lists to the layer that understands them. The
// object-model layer implements it with its object merger; the merge trace
// implements it by writing lines. It holds no data.

#include <memory>
#include <set>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;

class ObjectMerger {
public:
    virtual ~ObjectMerger() = default;

    // Objects the merger created or changed; each gets `completed` at the end.
    virtual const std::vector<std::shared_ptr<ObjectSpaceObject>>& changes() const = 0;
    // Objects the merger placed while merging child lists.
    virtual const std::set<UUIDex>& moved() const = 0;
    virtual bool conflicted(const UUIDex& id) const = 0;
    virtual bool resolved(const UUIDex& id) const = 0;
    virtual void changed(std::shared_ptr<ObjectSpaceObject> object) = 0;
    virtual void merged(std::shared_ptr<ObjectSpaceObject> object) = 0;
    virtual void completed(std::shared_ptr<ObjectSpaceObject> object) = 0;
    virtual bool merged(const UUIDex& id) = 0;
    // True when no descendant of the object is still a conflict.
    virtual bool descendants_merged(const UUIDex& id) = 0;
    // Merges one conflicted object; false asks to be called again later.
    virtual bool merge(std::shared_ptr<ObjectSpaceObject> src, std::shared_ptr<ObjectSpaceObject> dst) = 0;
    virtual bool merge_children(const UUIDex& parent) = 0;
    virtual bool moved_by_src(const UUIDex& id) = 0;
    virtual void delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) = 0;
    virtual void delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) = 0;
};

}  // namespace Korvanth::MSONESTORE
