#pragma once
// Whole-store changes that must not leave a half-written file behind: the
// change runs on a scratch copy of the store's bytes, and the store takes
// the result only once the change has completed.

#include <functional>

namespace Korvanth::MSONESTORE {

class StreamOS;

// Copies the store's bytes into a scratch file beside it (a SafeReplace; in
// memory for a store over a caller's stream), lets `change` work on the
// store over that copy, and on success puts the copy in the store's place:
// forced to disk and renamed over the file, the stream's lock moving with
// it, or written back into the caller's stream. When `change` throws, or the
// copy cannot be completed, the store goes back to its own bytes and to the
// header, transaction log, root list and hashed chunk list it had, the
// scratch file is removed and the exception passes on. A change nested in
// another one works on the outer one's copy. Throws std::runtime_error
// "The store is open for reading only" for a store that cannot be written.
void _replace_on_success(StreamOS& stream, const std::function<void()>& change);

}  // namespace Korvanth::MSONESTORE
