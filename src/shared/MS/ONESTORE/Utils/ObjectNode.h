#pragma once
// Where an object sits in the object tree of a revision: the object that
// references it, its neighbours in that object's reference list of one
// property, and that property. Roots have no parent and property 0.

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
