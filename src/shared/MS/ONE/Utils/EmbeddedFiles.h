#pragma once
// Files stored inside a section: copying one out to a stream or a path, and
// storing a local file or stream in the section. Each call works on its own
// store over the facade's file (read-only to extract, writable to store), so
// the facade's own store is neither needed nor disturbed.

#include <functional>
#include <iosfwd>
#include <memory>

#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class Facade;
class FormatObject;

void embedded_extract(Facade& facade, std::ostream& out, const UUID& fileId);
void embedded_extract(Facade& facade, const String& path, const UUID& fileId);
void embedded_extract(std::shared_ptr<Facade> facade, const String& path, const UUID& fileId);

// The GUID the bytes are stored under; UUID::Empty() when nothing was stored.
UUID embedded_append(std::istream& in, Facade& facade, const UUID& fileId);
UUID embedded_append(const String& path, Facade& facade, const UUID& fileId);
UUID embedded_append(const String& path, std::shared_ptr<Facade> facade, const UUID& fileId);

// Stores the local files that images and attachments below `root` still
// point to (parents before children) with `store`, and links each stored
// file to its node. A file `store` did not take (empty GUID) stays pending
// for the next save. A stored local file is deleted only when it lies inside
// `stagingFolder`, the application's own folder for files waiting to be
// stored; files elsewhere belong to the user and stay. An empty folder
// deletes nothing.
void process_embedded_files(FormatObject& root, std::function<UUID(const String& path)> store,
                            const String& stagingFolder = String());
void process_embedded_files(FormatObject& root, std::shared_ptr<Facade> facade,
                            const String& stagingFolder = String());

}  // namespace Korvanth::MSONE
