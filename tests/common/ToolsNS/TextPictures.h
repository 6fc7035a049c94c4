#pragma once
// Pictures and PDFs of known words, drawn with Cairo, for the recognition and
// attachment tests: large black type on white, which Tesseract reads
// reliably.

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

namespace TextPictures {

inline cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// One line of text per entry, drawn from the top.
inline std::string png(const std::vector<std::string>& lines, int width = 900, int lineHeight = 80) {
    const int height = lineHeight * static_cast<int>(lines.size() + 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 48);
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_move_to(cr, 40, lineHeight * static_cast<double>(i + 1));
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// One page per entry; an empty entry gives a page without text.
inline std::string pdf(const std::vector<std::string>& pages) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    for (const auto& text : pages) {
        if (!text.empty()) {
            cairo_move_to(cr, 72, 100);
            cairo_show_text(cr, text.c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

}  // namespace TextPictures
