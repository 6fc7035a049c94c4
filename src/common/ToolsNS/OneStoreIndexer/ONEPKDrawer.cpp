#include "common/ToolsNS/OneStoreIndexer/ONEPKDrawer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "common/ToolsNS/Limits.h"

namespace ToolsNS {

namespace {

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void ONEPKDrawer::beginInkDrawing() {
    strokes_.clear();
}

void ONEPKDrawer::addStrokes(const std::vector<InkStroke>& strokes, double shiftX, double shiftY,
                             double scaleX, double scaleY) {
    size_t points = 0;
    for (const auto& s : strokes_) points += s.points.size();
    for (const auto& s : strokes) {
        if (strokes_.size() >= Limits::kMaxInkStrokes)
            throw LimitExceeded("Ink container has too many strokes");
        points += s.points.size();
        if (points > Limits::kMaxInkPoints) throw LimitExceeded("Ink container has too many points");
        InkStroke placed;
        placed.highlighter = s.highlighter;
        placed.width = s.width * std::max(std::fabs(scaleX), std::fabs(scaleY));
        placed.points.reserve(s.points.size());
        for (const auto& p : s.points)
            placed.points.push_back({p.x * scaleX + shiftX, p.y * scaleY + shiftY});
        strokes_.push_back(std::move(placed));
    }
}

std::optional<std::string> ONEPKDrawer::endInkDrawing(double scale, bool isPDF, double width, double height) {
    if (strokes_.empty()) return std::nullopt;
    if (isPDF) scale *= 300.0 / 72.0;
    if (!std::isfinite(scale) || !std::isfinite(width) || !std::isfinite(height) || scale <= 0)
        return std::nullopt;
    const double pw = std::ceil(width * scale);
    const double ph = std::ceil(height * scale);
    if (pw < 1 || ph < 1) return std::nullopt;
    // Cairo's image surfaces stop at 32767 pixels a side; the pixel cap
    // allows a little for rounding up.
    if (pw > 32767 || ph > 32767 || pw * ph > Limits::kMaxInkPixels * 1.01)
        throw LimitExceeded("Ink drawing too large");

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pw), static_cast<int>(ph));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_scale(cr, scale, scale);
    // Highlighter ink lies under pen ink and is drawn light, so that it does
    // not cover the handwriting the recogniser is to read.
    std::stable_partition(strokes_.begin(), strokes_.end(), [](const InkStroke& s) { return s.highlighter; });
    for (const auto& s : strokes_) {
        if (s.points.empty()) continue;
        if (s.highlighter)
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        else
            cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, s.width > 0 && std::isfinite(s.width) ? s.width : 1.0);
        cairo_move_to(cr, s.points[0].x, s.points[0].y);
        if (s.points.size() == 1) cairo_line_to(cr, s.points[0].x, s.points[0].y);  // a dot
        for (size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    strokes_.clear();
    return png;
}

}  // namespace ToolsNS
