#pragma once
// Files stored inside a section: copying one out to a stream or a path, and
// storing a local file or stream in the section. Each call works on its own
// store over the facade's file (read-only to extract, writable to store), so
// the facade's own store is neither needed nor disturbed.

#include <iosfwd>
#include <memory>

#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class Facade;

void embedded_extract(Facade& facade, std::ostream& out, const UUID& fileId);
void embedded_extract(Facade& facade, const String& path, const UUID& fileId);
void embedded_extract(std::shared_ptr<Facade> facade, const String& path, const UUID& fileId);

// The GUID the bytes are stored under; UUID::Empty() when nothing was stored.
UUID embedded_append(std::istream& in, Facade& facade, const UUID& fileId);
UUID embedded_append(const String& path, Facade& facade, const UUID& fileId);
UUID embedded_append(const String& path, std::shared_ptr<Facade> facade, const UUID& fileId);

}  // namespace Korvanth::MSONE
