#pragma once
// What the drawing code needs to know about an image file before decoding
// it: its format, pixel size and the orientation its camera wrote. The size
// comes from the file's header through gdk-pixbuf; the orientation from its
// Exif data through libexif.

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

struct ImageProperties {
    std::string format;  // "jpeg", "png", ...
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    // The Exif orientation tag as stored; none when the file has none.
    std::optional<int32_t> orientation;
};

// None when the path names no readable image.
std::optional<ImageProperties> readImageProperties(const std::string& path);

}  // namespace Platform
