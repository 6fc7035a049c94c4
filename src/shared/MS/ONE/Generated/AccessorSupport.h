#pragma once
// Helpers the generated accessor classes share.

#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {
class PropertyID;
}

namespace Korvanth::MSONE {

// Whether writing `text` back (as UTF-16 or as 8-bit text) gives exactly the
// bytes the property holds. Files carry text that does not survive decoding
// (odd lengths, bytes outside ASCII, no terminator); such a property is kept
// as read so that nothing is lost.
bool text_written_alike(const MSONESTORE::PropertyID& stored, const String& text, bool unicode);

}  // namespace Korvanth::MSONE
