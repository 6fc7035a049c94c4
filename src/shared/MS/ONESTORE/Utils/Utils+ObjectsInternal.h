#pragma once
// Helpers shared by the units of the object-graph, revision-chain,
// reference-count and store-repair functions. Not part of their interface:
// only those units include it.

#include <stdexcept>

#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace Korvanth::MSONESTORE::ObjectsInternal {

inline constexpr const char* kProject = "re_vivuzodo_zid";

// A lookup that must succeed. The message is the one callers of these
// functions have always seen for a key that is not there.
template <class Map>
const typename Map::mapped_type& at(const Map& map, const typename Map::key_type& key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("map::at:  key not found");
    return it->second;
}

inline void checkDepth(int depth) {
    if (depth > Limits::MAX_OBJECT_GRAPH_DEPTH) throw std::runtime_error("Object references nest too deeply");
}

// The empty OID stands for "no object".
inline bool isNone(const UUIDex& oid) {
    return oid == UUIDex::Empty();
}

}  // namespace Korvanth::MSONESTORE::ObjectsInternal
