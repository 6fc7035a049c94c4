#pragma once
// Bounds on what a page hands the indexer: pictures, attached files and the
// text read from them come from files we did not write, so each costs at
// most what is set here. One place, with the reason for each number.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ToolsNS::Limits {

// An image or attached file is copied out of the section before it is read.
// Pictures pasted into pages are a few MiB; scanned PDFs and printouts run to
// tens of MiB. 256 MiB keeps every real one and stops a file object that
// claims gigabytes from filling the disk.
inline constexpr uint64_t kMaxExtractedFileBytes = 256ull * 1024 * 1024;

// Pixels of one image handed to the recogniser. A 12-megapixel photo is
// 12 M; a full page scanned at 600 dpi about 35 M. 64 M keeps those and
// refuses a header that claims an image whose decoded bitmap would take
// gigabytes.
inline constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

// Images smaller than this in either direction hold no readable text, and
// the recogniser is not run on them at all.
inline constexpr uint32_t kMinImageSide = 2;

// Ink is drawn at twice its size for recognition; the drawing never exceeds
// this many pixels (2^23), whatever size the container claims.
inline constexpr double kMaxInkPixels = 8388608.0;

// Text kept from one attached file. A novel is about 1 MiB of text; search
// gains nothing from more than the first few MiB of one attachment, and the
// reply travels in one message.
inline constexpr size_t kMaxAttachmentTextBytes = 8 * 1024 * 1024;

// Pages of one PDF read for text: real attachments (manuals, reports) stay
// below a few thousand pages.
inline constexpr int kMaxPdfPages = 5000;

// Nesting of groups in an RTF file. Word writes a dozen levels at most; the
// reader keeps one state per level.
inline constexpr size_t kMaxRtfDepth = 256;

// Strokes and points of one ink container that are drawn. A full page of
// handwriting is a few thousand strokes of a few hundred points.
inline constexpr size_t kMaxInkStrokes = 100000;
inline constexpr size_t kMaxInkPoints = 4 * 1024 * 1024;

}  // namespace ToolsNS::Limits
