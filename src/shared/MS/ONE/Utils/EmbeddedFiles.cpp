#include "shared/MS/ONE/Utils/EmbeddedFiles.h"

#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"

namespace Korvanth::MSONE {

void embedded_extract(Facade& facade, std::ostream& out, const UUID& fileId) {
    MSONESTORE::embedded_extract(*stream_inp(facade), out, fileId);
}

void embedded_extract(Facade& facade, const String& path, const UUID& fileId) {
    MSONESTORE::embedded_extract(*stream_inp(facade), path, fileId);
}

void embedded_extract(std::shared_ptr<Facade> facade, const String& path, const UUID& fileId) {
    embedded_extract(*facade, path, fileId);
}

UUID embedded_append(std::istream& in, Facade& facade, const UUID& fileId) {
    return MSONESTORE::embedded_append(in, *stream_out(facade), fileId);
}

UUID embedded_append(const String& path, Facade& facade, const UUID& fileId) {
    return MSONESTORE::embedded_append(path, *stream_out(facade), fileId);
}

UUID embedded_append(const String& path, std::shared_ptr<Facade> facade, const UUID& fileId) {
    return embedded_append(path, *facade, fileId);
}

}  // namespace Korvanth::MSONE
