#include "shared/UtilsNS/NS/ONEImage.h"

#include "shared/UtilsNS/NS/KRString.h"

namespace {

int32_t normalized(std::optional<int32_t> orientation) {
    return orientation && *orientation >= 1 && *orientation <= 8 ? *orientation : 1;
}

std::optional<std::string> pathOfFileURL(const std::string& url) {
    static const std::string kScheme = "file://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::string rest = url.substr(kScheme.size());
    // "file://localhost/path" names the same file as "file:///path".
    if (rest.compare(0, 9, "localhost") == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("?#"));
    return UtilsNS::stringByURLPercentRemovingUsingUTF8(rest);
}

CGSize sizeOf(const std::optional<Platform::ImageProperties>& properties) {
    if (!properties) return CGSize{};
    const double w = static_cast<double>(properties->pixelWidth),
                 h = static_cast<double>(properties->pixelHeight);
    return normalized(properties->orientation) >= 5 ? CGSize{h, w} : CGSize{w, h};
}

}  // namespace

std::optional<Platform::ImageProperties> ONEImageReadPropertiesForImageAtPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Platform::readImageProperties(path);
}

std::optional<Platform::ImageProperties> ONEImageReadPropertiesForImageAtURL(const std::string& url) {
    const auto path = pathOfFileURL(url);
    if (!path) return std::nullopt;
    return Platform::readImageProperties(*path);
}

CGSize ONEImageSizeForImageAtPath(const std::string& path) {
    return sizeOf(ONEImageReadPropertiesForImageAtPath(path));
}
CGSize ONEImageSizeForImageAtURL(const std::string& url) {
    return sizeOf(ONEImageReadPropertiesForImageAtURL(url));
}

int32_t ONEImageOrientationForImageAtPath(const std::string& path) {
    const auto properties = ONEImageReadPropertiesForImageAtPath(path);
    return normalized(properties ? properties->orientation : std::nullopt);
}
int32_t ONEImageOrientationForImageAtURL(const std::string& url) {
    const auto properties = ONEImageReadPropertiesForImageAtURL(url);
    return normalized(properties ? properties->orientation : std::nullopt);
}

void ONEImageDrawImageOnContext(cairo_t* context, cairo_surface_t* image, int32_t orientation, CGRect rect) {
    if (!context || !image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
    const int o = normalized(orientation);
    const CGRect r = CGRectIntegral(rect);
    if (r.size.width <= 0 || r.size.height <= 0) return;
    const double storedW = cairo_image_surface_get_width(image),
                 storedH = cairo_image_surface_get_height(image);
    if (storedW <= 0 || storedH <= 0) return;
    // Displayed size: quarter-turned orientations exchange the sides.
    const double dw = o >= 5 ? storedH : storedW, dh = o >= 5 ? storedW : storedH;

    // Destination point → displayed pixel → stored pixel. For each
    // orientation, where the stored image's first row and column show.
    cairo_matrix_t toDisplayed, toStored, pattern;
    cairo_matrix_init_translate(&toDisplayed, -r.origin.x, -r.origin.y);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, dw / r.size.width, dh / r.size.height);
    cairo_matrix_multiply(&toDisplayed, &toDisplayed, &scale);
    switch (o) {
        case 2:  // first row at the top, first column at the right
            cairo_matrix_init(&toStored, -1, 0, 0, 1, dw, 0);
            break;
        case 3:  // bottom, right: turned half way
            cairo_matrix_init(&toStored, -1, 0, 0, -1, dw, dh);
            break;
        case 4:  // bottom, left
            cairo_matrix_init(&toStored, 1, 0, 0, -1, 0, dh);
            break;
        case 5:  // left, top: mirrored over the diagonal
            cairo_matrix_init(&toStored, 0, 1, 1, 0, 0, 0);
            break;
        case 6:  // right, top: shown turned a quarter clockwise
            cairo_matrix_init(&toStored, 0, -1, 1, 0, 0, dw);
            break;
        case 7:  // right, bottom
            cairo_matrix_init(&toStored, 0, -1, -1, 0, dh, dw);
            break;
        case 8:  // left, bottom: shown turned a quarter anticlockwise
            cairo_matrix_init(&toStored, 0, 1, -1, 0, dh, 0);
            break;
        default:
            cairo_matrix_init_identity(&toStored);
            break;
    }
    cairo_matrix_multiply(&pattern, &toDisplayed, &toStored);

    cairo_save(context);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(image);
    cairo_pattern_set_matrix(source, &pattern);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_set_source(context, source);
    cairo_rectangle(context, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(context);
    cairo_pattern_destroy(source);
    cairo_restore(context);
}
