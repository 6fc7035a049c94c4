#pragma once
// The results of the object-graph and revision-chain functions as tuples,
// so that a test can take them apart into variables it already has:
// std::tie(objects, counts) = split(objects_all_counted(head)).

#include <tuple>
#include <utility>

#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

inline std::tuple<ObjectsMap, RefCountsMap> split(CountedObjects result) {
    return {std::move(result.objects), std::move(result.refCounts)};
}

inline std::tuple<NodesMap, ObjectsMap> split(ObjectTree result) {
    return {std::move(result.nodes), std::move(result.objects)};
}

inline std::tuple<RefCountsMap, ObjectsMap, RefCountsMap> split(RefCountsReport result) {
    return {std::move(result.computed), std::move(result.live), std::move(result.declared)};
}

}  // namespace Korvanth::MSONESTORE
