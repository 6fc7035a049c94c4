#include "platform/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libexif/exif-data.h>

namespace Platform {
namespace {

std::optional<int32_t> exifOrientation(const std::string& path) {
    ExifData* data = exif_data_new_from_file(path.c_str());
    if (!data) return std::nullopt;
    std::optional<int32_t> orientation;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION)) {
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
            orientation = exif_get_short(entry->data, exif_data_get_byte_order(data));
    }
    exif_data_unref(data);
    return orientation;
}

}  // namespace

std::optional<ImageProperties> readImageProperties(const std::string& path) {
    gint width = 0, height = 0;
    // Reads only as far as the header that gives the size.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    if (!format || width <= 0 || height <= 0) return std::nullopt;
    ImageProperties properties;
    if (gchar* name = gdk_pixbuf_format_get_name(format)) {
        properties.format = name;
        g_free(name);
    }
    properties.pixelWidth = width;
    properties.pixelHeight = height;
    properties.orientation = exifOrientation(path);
    return properties;
}

}  // namespace Platform
