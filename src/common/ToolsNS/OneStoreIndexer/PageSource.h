#pragma once
// What the page indexer needs of an open section: the page's search view,
// the bytes of a stored file, the strokes of an ink container and the page's
// dates. The file facade answers it; tests answer it with a made-up page.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ToolsNS/OneStoreIndexer/OneStoreImageIndexer.h"
#include "common/ToolsNS/PageIndexModel.h"
#include "shared/MS/ONE/Utils/PageObjectsForSearch.h"

namespace ToolsNS {

struct InkPoint {
    double x = 0, y = 0;
};

struct InkStroke {
    std::vector<InkPoint> points;  // in points, from the container's origin
    double width = 1.0;            // pen width in points
    bool highlighter = false;      // drawn faintly, under the other strokes
};

// One ink container as it is drawn for recognition.
struct InkDrawing {
    std::string containerId;  // extended-GUID text of the container
    IndexRect bounds;         // the rectangle its strokes occupy, in points
    // The enclosing ink node's scale; 1 when the container stands alone. The
    // drawing covers the rectangle's size times the scale.
    double scaleX = 1.0, scaleY = 1.0;
    std::vector<InkStroke> strokes;
};

struct PageMetadata {
    std::optional<IndexDate> created;
    std::optional<IndexDate> lastModified;
    std::optional<std::string> mostRecentAuthor;
};

// A stored file that lives outside the section (a product-container file
// object kept beside a section the service only has a descriptor of). It is
// reported as skipped, never looked up relative to the working folder.
class ExternalFileUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageSource {
public:
    virtual ~PageSource() = default;

    // Everything the index is built from for this page; `colour`, when not
    // null, receives the background colour if the page sets one. Throws when
    // the page is not in the file or cannot be read.
    virtual Korvanth::MSONE::PageObjectsForSearch GetPageObjectsForSearch(const Korvanth::UUIDex& page,
                                                                          uint32_t* colour) = 0;
    // Writes the stored file's bytes to `path` (an existing empty file).
    // Throws LimitExceeded above the size cap, ExternalFileUnavailable for
    // data kept outside the section.
    virtual void ExtractFile(const Korvanth::UUID& fileId, const std::string& path) = 0;
    virtual InkDrawing InkOf(const Korvanth::MSONE::JcidInkContainer* container) = 0;
    virtual PageMetadata MetadataOf(const Korvanth::UUIDex& page) = 0;
};

}  // namespace ToolsNS
