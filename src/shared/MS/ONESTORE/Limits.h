#pragma once
// Bounds on what a revision-store file may claim about itself. Every number
// that a file supplies (a length, a count, an offset, a nesting depth) is held
// against these before it is used, so that a damaged or hostile file ends in
// a std::runtime_error instead of a crash, a hang or a huge allocation.
// Each constant says why it has its value; add yours with a short reason.

#include <cstdint>

namespace Korvanth::MSONESTORE::Limits {

// The [MS-ONESTORE] header is exactly this long; a file shorter than it is
// not a revision store.
inline constexpr uint64_t HEADER_SIZE = 1024;

// A transaction entry is 8 bytes and the link to the next log fragment 12,
// so a log fragment smaller than one entry plus the link holds nothing.
inline constexpr uint64_t MIN_LOG_FRAGMENT_SIZE = 20;

// A transaction is cut after this many list entries. A transaction holds one
// entry per file node list it changed (a few dozen in real files); the cut
// only matters for damaged logs, whose reading is bounded by the log's
// fragments as well.
inline constexpr uint32_t MAX_ENTRIES_PER_TRANSACTION = 1000001;

// Positions inside the transaction log and file node lists are 32-bit in the
// format, so those structures must lie within the first 4 GiB of a file.
inline constexpr uint64_t MAX_LIST_POSITION = 0xFFFFFFFFull;

// An encryption descriptor is a few hundred bytes of XML in a small binary
// wrapper; one above this size is damage, not a descriptor, and is not
// loaded into memory.
inline constexpr uint64_t MAX_ENCRYPTION_DATA_SIZE = 1024 * 1024;

// Hash iterations of the password key derivation of a protected section.
// OneNote writes 100000; [MS-OFFCRYPTO] allows at most 10000000, which keeps
// one password test to seconds. A descriptor asking for more is refused, so
// that a crafted file cannot make opening it cost minutes of CPU.
inline constexpr uint32_t MAX_SPIN_COUNT = 10000000;

// Property sets nest through PropertySet values and arrays of property
// values; real files go two or three levels deep. Reading, sizing, the
// reference walks and the identifier rebuild recurse once per level, so the
// depth is bounded to keep the stack safe; every walk over property sets
// holds to this one bound, so that what reads also walks.
inline constexpr uint32_t MAX_PROPERTY_NESTING = 32;

// An array of property values whose element type carries no data bytes
// (NoData, Bool, identifiers, unknown types) is not bounded by the bytes
// present; files store property sets as elements. Such an array may have no
// more elements than a property set may have properties (its count is 16-bit).
inline constexpr uint32_t MAX_DATALESS_ARRAY_ELEMENTS = 0xFFFF;

// File node lists open at the same time on one store. Reading nests them at
// most five deep (root list, object space manifest list, revision manifest
// list, object group list, file data store list); a file whose lists refer
// back to one another would nest them without end in any walk that follows
// references, so more than this is taken for such a cycle.
inline constexpr unsigned MAX_OPEN_FILE_NODE_LISTS = 64;

// Object graph walks recurse once per level of object references. Pages of
// real files nest a few dozen levels at most (page, outlines, outline
// elements, tables, rich text); a file whose references chain deeper than
// this is taken for a crafted one, so that no walk can exhaust the stack.
inline constexpr int MAX_OBJECT_GRAPH_DEPTH = 1024;

}  // namespace Korvanth::MSONESTORE::Limits

namespace Korvanth::MSONESTORE::Limits {

// The stored length of an encrypted property set is read as a 31-bit
// number: a value with the top bit set is damage, not a length, and is
// refused before it is held against the bytes that remain.
inline constexpr uint32_t MAX_ENCRYPTED_PROPERTY_LENGTH = 0x7FFFFFFF;

// An ID stream's Count field has 24 bits, so a stream holds at most this
// many identifiers; writing more would corrupt the header word.
inline constexpr uint32_t MAX_ID_STREAM_COUNT = 0xFFFFFF;

}  // namespace Korvanth::MSONESTORE::Limits
