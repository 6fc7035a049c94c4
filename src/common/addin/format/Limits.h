#pragma once
// Bounds on notebook packages read from disk or downloaded, each with the
// reason for its number.

#include <cstddef>
#include <cstdint>

namespace FormatLimits {

// Entries of one package. A notebook folder holds one file per section plus
// its table of contents and a few attachments: real notebooks have tens to a
// few hundred. 20,000 leaves room for very large ones and stops an archive
// of millions of empty entries.
inline constexpr size_t kMaxPackageEntries = 20000;

// Bytes unpacked from one package in all. Section files of real notebooks
// stay well below 1 GiB each; 8 GiB in all keeps a compression bomb from
// filling the disk.
inline constexpr uint64_t kMaxPackageBytes = 8ULL * 1024 * 1024 * 1024;

// Bytes of a single entry: the revision store itself is capped at a few GiB
// by its 32-bit references in the older layout, so 4 GiB covers every section.
inline constexpr uint64_t kMaxPackageEntryBytes = 4ULL * 1024 * 1024 * 1024;

// Characters of an entry's name: file systems refuse paths past 4096 bytes.
inline constexpr size_t kMaxPackageNameBytes = 4096;

// Trace folders kept per kind of failed merge or set-aside restore. Each
// holds copies of whole sections; a few dozen let a failure that repeats be
// looked at without the folder growing with every sync run.
inline constexpr size_t kMaxMergeTraces = 20;

// A file larger than this is not copied into a trace: the trace is for
// looking at a failure, and a section of hundreds of megabytes copied on
// every failed run would fill the disk.
inline constexpr uint64_t kMaxMergeTraceFileBytes = 256ULL * 1024 * 1024;

}  // namespace FormatLimits
