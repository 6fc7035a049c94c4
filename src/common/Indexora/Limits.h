#pragma once
// Bounds of the search-content service on what its peers send it and on the
// time a request may take, each with its reason.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace Indexora::Limits {

// One request: a page identifier, a format and three lists of identifiers
// the application already indexed. A page with ten thousand pictures gives
// lists of well under 1 MiB; 16 MiB refuses a length prefix that would make
// the service allocate gigabytes.
inline constexpr uint32_t kMaxRequestBytes = 16u * 1024 * 1024;

// One reply: the page's index JSON. Attachment text is capped per file (see
// the indexer's limits); 512 MiB is what a client accepts at most.
inline constexpr uint32_t kMaxReplyBytes = 512u * 1024 * 1024;

// Connections served at once. The application keeps one or two; more means
// a runaway client, and each connection costs a thread.
inline constexpr size_t kMaxConnections = 16;

// The time one page request may take. Recognising a page full of pictures
// takes seconds; two minutes lets the largest real page finish while a
// hostile one (a huge PDF, thousands of images) is cut off and the service
// keeps serving.
inline constexpr std::chrono::milliseconds kCallDeadline{120'000};

// Descriptors taken from one message: one is expected; extra ones are
// closed at once.
inline constexpr size_t kMaxDescriptorsPerMessage = 4;

}  // namespace Indexora::Limits
