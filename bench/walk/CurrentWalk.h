#pragma once
// The walk a reader of a section's content makes: every object space's
// current revision of the default branch, the objects of its chain, and the
// property set of each. Shared by the benchmarks and onestore_walk.

#include <cstddef>

namespace Korvanth::MSONESTORE {
class StreamOS;
}

namespace BenchWalk {

struct Counts {
    // Object declarations the walk decoded: those of every revision whose
    // objects it read.
    size_t declarations = 0;
    // Objects of the current revisions, and their properties; objects of a
    // locked section are counted, not read.
    size_t objects = 0;
    size_t properties = 0;
};

Counts walkCurrent(Korvanth::MSONESTORE::StreamOS& stream);

}  // namespace BenchWalk
