#pragma once
// Bounds of the OneNote object model on what a file may make it do. A tree of
// format objects is built from references that a file supplies, so the walks
// over it are bounded here; a file that goes past a bound is reported as a
// damaged object space instead of exhausting the stack or the memory.
// Each constant says why it has its value; add yours with a short reason.

#include <cstddef>

namespace Korvanth::MSONE::Limits {

// Deepest chain of parent-to-child references a tree walk follows. Real pages
// nest page, outline, outline element (one level per indent, OneNote stops
// at a few dozen), content, table, row, cell and again outline elements, so
// trees of the fixtures stay far below 100 levels; 512 leaves room for deep
// nesting in tables while a walk of that depth stays well inside a thread's
// stack.
inline constexpr size_t MAX_TREE_DEPTH = 512;

}  // namespace Korvanth::MSONE::Limits
