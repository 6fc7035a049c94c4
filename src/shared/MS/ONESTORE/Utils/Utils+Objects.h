#pragma once
// All the object-graph, revision-chain, reference-count and store-repair
// functions at once, for code that uses several of them. New code includes
// the one it needs.

#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+StoreRepair.h"
