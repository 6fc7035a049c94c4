#pragma once
// Text recognition in pictures, with Tesseract and its English data. Each
// recognised line comes back with its rectangle as fractions of the image
// size, origin at the lower-left corner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ToolsNS/Deadline.h"

namespace ToolsNS {

struct IndexRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IndexRect&) const = default;
};

struct ImageRecognizeTextResult {
    ImageRecognizeTextResult(std::string text_, IndexRect rect_) : text(std::move(text_)), rect(rect_) {}
    std::string text;
    IndexRect rect;
};

using RecognizeResults = std::vector<ImageRecognizeTextResult>;

class OneStoreImageIndexer {
public:
    explicit OneStoreImageIndexer(Deadline deadline = {}) : deadline_(deadline) {}

    // nullopt when the file cannot be read, is no image or is smaller than
    // 2 pixels either way; an empty list when no text is found. Throws
    // LimitExceeded for an image above the pixel cap or a file above the
    // size cap, and when the deadline passes.
    std::optional<RecognizeResults> indexImages(const std::string& imagePath) const;
    // The same over encoded image bytes (PNG, JPEG, GIF, TIFF, BMP, ...).
    std::optional<RecognizeResults> indexImagesFromBytes(const std::string& bytes) const;

private:
    Deadline deadline_;
};

class MWTextRecognitionWrapper {
public:
    // The recognised lines joined by single spaces; nullopt when nothing is
    // found or recognition fails. Logs counts only, never the text.
    static std::optional<std::string> recognizeTextInImage(const std::optional<std::string>& imageBytes);
};

}  // namespace ToolsNS
