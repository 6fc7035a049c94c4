#pragma once
// The position of an object in a revision's tree, enough to find it again
// or put something beside it: its parent, the property of the parent that
// lists it, and the entries before and after it in that list. A root has no
// parent and property 0.

#include <cstdint>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

struct ObjectNode {
    ObjectNode() = default;
    ObjectNode(const UUIDex& oid, uint32_t property, const UUIDex& parent, const UUIDex& previous,
               const UUIDex& next)
        : oid(oid), parent(parent), previous(previous), next(next), property(property) {}

    static ObjectNode WithParent(const UUIDex& oid, uint32_t property, const UUIDex& parent) {
        return ObjectNode(oid, property, parent, UUIDex::Empty(), UUIDex::Empty());
    }
    static ObjectNode WithPrevious(const UUIDex& oid, uint32_t property, const UUIDex& previous) {
        return ObjectNode(oid, property, UUIDex::Empty(), previous, UUIDex::Empty());
    }
    static const ObjectNode Empty;

    bool empty() const { return oid == UUIDex::Empty(); }

    UUIDex oid;
    UUIDex parent;
    UUIDex previous;
    UUIDex next;
    uint32_t property = 0;
};

inline const ObjectNode ObjectNode::Empty{};

}  // namespace Korvanth::MSONESTORE
