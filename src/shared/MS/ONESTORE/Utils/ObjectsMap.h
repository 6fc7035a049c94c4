#pragma once
// The objects of an object space by OID, as the readers of a store hand
// them out. Every walk of a store fills one and lets it go; its nodes come
// from a pool of the thread's (see NodePool.h).

#include <functional>
#include <map>
#include <memory>

#include "shared/utils/NodePool.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;

using ObjectsMap = std::map<UUIDex, std::shared_ptr<ObjectSpaceObject>, std::less<UUIDex>,
                            NodePoolAllocator<std::pair<const UUIDex, std::shared_ptr<ObjectSpaceObject>>>>;

}  // namespace Korvanth::MSONESTORE
