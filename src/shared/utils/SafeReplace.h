#pragma once
// Korvanth::SafeReplace: the one way a whole file is rewritten. The new
// bytes go to a temporary file beside the target, are forced to disk, and
// only then is the temporary file renamed over the target, so that at every
// moment the target holds either all of its old bytes or all of its new
// ones, also across a crash or a power cut. A replacement that does not
// complete removes its temporary file and leaves the target as it was.

#include <functional>
#include <iosfwd>
#include <memory>

#include "shared/utils/String.h"

namespace Korvanth {

class SafeReplace {
public:
    // Creates an empty temporary file beside `target` (in its folder, so
    // that the rename stays within one file system and happens in one
    // step), with the target's permissions when the target exists. The name
    // starts with a dot, which keeps it out of folder listings while it
    // lives. Throws std::runtime_error when no such file can be made.
    explicit SafeReplace(const String& target);
    // Removes the temporary file unless the replacement was committed.
    ~SafeReplace();
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    const String& target() const { return target_; }
    const String& temporary() const { return temporary_; }

    // A binary stream over the temporary file, reading and writing. It
    // stays usable after the commit: it then works on the target.
    std::shared_ptr<std::iostream> stream();

    // Flushes the stream, forces the temporary file's bytes to disk, renames
    // it over the target and forces the folder entry to disk. Throws
    // std::runtime_error, the target untouched, when any step fails.
    void commit();

private:
    String target_;
    String temporary_;
    std::shared_ptr<std::iostream> stream_;
    bool committed_ = false;
};

}  // namespace Korvanth
