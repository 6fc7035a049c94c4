#pragma once
// Room in a vector for what is about to be added, when it comes in parts
// (a group, a revision) of known size: room grows by doubling, so that many
// small parts added one by one stay linear instead of copying the whole
// vector again for each part, as reserving exactly their size would.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Korvanth {

// Makes room in `values` for `count` more, at least `least` in all. True
// when it had to grow.
template <class T, class Allocator>
bool reserveMore(std::vector<T, Allocator>& values, size_t count, size_t least = 0) {
    const size_t needed = values.size() + count;
    if (values.capacity() >= needed) return false;
    values.reserve(std::max({needed, 2 * values.capacity(), least}));
    return true;
}

}  // namespace Korvanth
