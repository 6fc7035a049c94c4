#pragma once
// New identifiers for a copy of a section file: every GUID gets a fresh
// value, except the default and version-history context GUIDs, and the
// metadata the section keeps for a page stays under the identifier derived
// from the page's new object-space identifier.

#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"

namespace Korvanth::MSONESTORE {
class StreamOS;
}

namespace Korvanth::MSONE {

MSONESTORE::IdSource ids_src_section(MSONESTORE::StreamOS& stream);
// The same over `base`, which gives the new GUID of every GUID that is not
// an object-space identifier or derived from one.
MSONESTORE::IdSource ids_src_section(MSONESTORE::StreamOS& stream, MSONESTORE::IdSource base);

}  // namespace Korvanth::MSONE
