#pragma once
// Bounds of the object layer's toolbox on outside input (tokens, texts and
// files from the network or from disk), each with the reason for its number.
// One place per layer, so a reviewer sees every bound at once.

#include <cstddef>

namespace UtilsNS::Limits {

// A JSON web token travels in an HTTP header; servers refuse headers much
// past 8 KiB, so 64 KiB leaves room for any real token while keeping a
// hostile one from costing memory.
inline constexpr size_t kMaxJWTBytes = 64 * 1024;

// Real token claims are flat objects with a nested object or array here and
// there; the JSON reader recurses per level, so deep nesting is refused
// before it can exhaust the stack.
inline constexpr size_t kMaxJSONDepth = 64;

// RFC 5321 limits a mail address to 254 characters; longer text is no
// address and is not handed to the pattern matcher at all.
inline constexpr size_t kMaxEmailBytes = 254;

// A PEM file holds one key or certificate: a few KiB. 1 MiB is far above
// any real one.
inline constexpr size_t kMaxPEMBytes = 1024 * 1024;

// An HTTP answer the storage clients read whole: XML listings, SOAP
// answers, sign-in pages. The largest real ones (a folder listing of a few
// thousand items) are a few MiB; 64 MiB stops a server that never ends its
// body. Files are not downloaded through this path.
inline constexpr size_t kMaxHTTPResponseBytes = 64 * 1024 * 1024;

// Redirects one request follows. Sign-in flows take three or four hops;
// browsers stop at about 20.
inline constexpr long kMaxHTTPRedirects = 10;

// Every request ends: a connection that cannot be made within this many
// seconds fails even when the request's own time-out is longer.
inline constexpr long kMaxHTTPConnectSeconds = 30;

// An HTML page searched for a sign-in form. Real sign-in pages are well
// under 1 MiB; the parser builds a tree several times the text's size.
inline constexpr size_t kMaxHTMLBytes = 8 * 1024 * 1024;

}  // namespace UtilsNS::Limits
