#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "shared/UtilsNS/NS/ONEImage.h"

namespace {

// A small picture written by gdk-pixbuf in `format`.
std::string encode(int width, int height, const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        if (error) g_error_free(error);
        return std::string();
    }
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

// An Exif APP1 segment holding only the orientation tag (little-endian TIFF).
std::string exifSegment(uint16_t orientation) {
    std::string tiff("II*\0\x08\0\0\0", 8);
    tiff += std::string("\x01\0", 2);                    // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);  // orientation, SHORT, 1
    tiff += std::string(1, static_cast<char>(orientation)) + std::string(3, '\0');
    tiff += std::string(4, '\0');  // no next directory
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           body;
}

std::string writeFile(const TestSupport::TempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// 4x4 stored picture with quadrants red, green (top) and blue, white (bottom).
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

cairo_surface_t* quadrants() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = y < 2 ? (x < 2 ? R : G) : (x < 2 ? B : W);
    cairo_surface_mark_dirty(surface);
    return surface;
}

uint32_t pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                       y * cairo_image_surface_get_stride(surface))[x];
}

}  // namespace

TEST(ONEImage, SizeAndOrientationFromTheFile) {
    TestSupport::TempDir dir;
    const std::string jpeg = encode(40, 30, "jpeg");
    ASSERT_GT(jpeg.size(), 2u);
    // Exif goes right after the start-of-image marker.
    const std::string turned = jpeg.substr(0, 2) + exifSegment(6) + jpeg.substr(2);
    const std::string turnedPath = writeFile(dir, "turned.jpg", turned);
    EXPECT_EQ(ONEImageSizeForImageAtPath(turnedPath), (CGSize{30, 40}));
    EXPECT_EQ(ONEImageOrientationForImageAtPath(turnedPath), 6);
    const auto properties = ONEImageReadPropertiesForImageAtPath(turnedPath);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->format, "jpeg");
    EXPECT_EQ(properties->pixelWidth, 40);
    EXPECT_EQ(properties->orientation, 6);
    EXPECT_EQ(ONEImageSizeForImageAtURL("file://" + turnedPath), (CGSize{30, 40}));
    EXPECT_EQ(ONEImageOrientationForImageAtURL("file://" + turnedPath), 6);

    // Out of range counts as upright.
    const std::string odd = writeFile(dir, "odd.jpg", jpeg.substr(0, 2) + exifSegment(9) + jpeg.substr(2));
    EXPECT_EQ(ONEImageOrientationForImageAtPath(odd), 1);
    EXPECT_EQ(ONEImageSizeForImageAtPath(odd), (CGSize{40, 30}));

    const std::string png = writeFile(dir, "plain.png", encode(7, 5, "png"));
    EXPECT_EQ(ONEImageSizeForImageAtPath(png), (CGSize{7, 5}));
    EXPECT_EQ(ONEImageOrientationForImageAtPath(png), 1);

    const std::string text = writeFile(dir, "notes.txt", "no picture here");
    for (const std::string& path : {text, (dir.path() / "missing.png").string(), std::string()}) {
        EXPECT_EQ(ONEImageSizeForImageAtPath(path), (CGSize{0, 0})) << path;
        EXPECT_EQ(ONEImageOrientationForImageAtPath(path), 1) << path;
        EXPECT_FALSE(ONEImageReadPropertiesForImageAtPath(path)) << path;
    }
    EXPECT_FALSE(ONEImageReadPropertiesForImageAtURL("https://host" + png));
}

TEST(ONEImage, DrawsUprightForEveryOrientation) {
    // What shows in the top-left, top-right, bottom-left and bottom-right
    // quarter of the target for each stored orientation.
    const std::array<std::array<uint32_t, 4>, 10> expected = {{
        {R, G, B, W},  // 0: out of range, drawn as 1
        {R, G, B, W},  // 1: upright
        {G, R, W, B},  // 2: mirrored left to right
        {W, B, G, R},  // 3: turned half way
        {B, W, R, G},  // 4: mirrored top to bottom
        {R, B, G, W},  // 5: mirrored over the diagonal
        {B, R, W, G},  // 6: turned a quarter clockwise for display
        {W, G, B, R},  // 7: the other diagonal
        {G, W, R, B},  // 8: turned a quarter anticlockwise for display
        {R, G, B, W},  // 9: out of range, drawn as 1
    }};
    cairo_surface_t* image = quadrants();
    for (int o = 0; o <= 9; ++o) {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
        cairo_t* context = cairo_create(target);
        // Fractional: widened to (1, 1, 8, 8).
        ONEImageDrawImageOnContext(context, image, o, CGRectMake(1.5, 1.2, 7, 7.5));
        cairo_destroy(context);
        const auto& e = expected[static_cast<size_t>(o)];
        EXPECT_EQ(pixel(target, 2, 2), e[0]) << "orientation " << o;
        EXPECT_EQ(pixel(target, 7, 2), e[1]) << "orientation " << o;
        EXPECT_EQ(pixel(target, 2, 7), e[2]) << "orientation " << o;
        EXPECT_EQ(pixel(target, 7, 7), e[3]) << "orientation " << o;
        EXPECT_EQ(pixel(target, 0, 0), 0u) << "outside the widened rectangle";
        EXPECT_EQ(pixel(target, 9, 9), 0u) << "outside the widened rectangle";
        EXPECT_NE(pixel(target, 1, 1), 0u) << "widened to whole pixels";
        cairo_surface_destroy(target);
    }
    ONEImageDrawImageOnContext(nullptr, image, 1, CGRectMake(0, 0, 1, 1));
    cairo_surface_destroy(image);
}
