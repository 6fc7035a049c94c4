#pragma once
// Image file properties and drawing that shows an image upright whatever
// orientation its camera stored. The page engine takes the displayed size
// when it lays out an image frame and draws image frames with
// ONEImageDrawImageOnContext.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Image.h"
#include "shared/UtilsNS/NS/KRGeometry.h"

// The properties of the file's first image; none when the path names no
// image.
std::optional<Platform::ImageProperties> ONEImageReadPropertiesForImageAtPath(const std::string& path);
// The same for a file URL ("file://" and a percent-escaped path); none for
// any other URL.
std::optional<Platform::ImageProperties> ONEImageReadPropertiesForImageAtURL(const std::string& url);

// The displayed size in pixels: width and height swapped for the quarter-
// turned orientations 5 to 8; the zero size when the file is no image.
CGSize ONEImageSizeForImageAtPath(const std::string& path);
CGSize ONEImageSizeForImageAtURL(const std::string& url);

// The stored orientation, 1 to 8 (1 when missing or out of range).
int32_t ONEImageOrientationForImageAtPath(const std::string& path);
int32_t ONEImageOrientationForImageAtURL(const std::string& url);

// Draws the image so that it shows upright and fills the rectangle, first
// widened to whole pixels. Cairo's y axis already points down, so the
// rectangle is taken as it is in the context's space. An orientation outside
// 1 to 8 draws as 1; nothing happens without a context or an image.
void ONEImageDrawImageOnContext(cairo_t* context, cairo_surface_t* image, int32_t orientation, CGRect rect);
