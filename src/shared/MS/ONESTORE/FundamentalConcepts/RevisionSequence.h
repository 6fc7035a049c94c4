#pragma once
// The numbers that put revisions read from a store in list order (see
// RevisionManifestExisting::NextSequence), for readers that number a whole
// list at once.

#include <cstdint>

namespace Korvanth::MSONESTORE {

// The first of `count` consecutive numbers, all after every number handed
// out so far and before every number handed out later.
uint64_t reserve_revision_sequences(uint64_t count);

}  // namespace Korvanth::MSONESTORE
