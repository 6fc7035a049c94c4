#pragma once
// Draws ink strokes into a picture with Cairo, black on white, so that the
// recogniser can read handwriting.

#include <optional>
#include <string>
#include <vector>

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace ToolsNS {

class ONEPKDrawer {
public:
    void beginInkDrawing();
    // Each point becomes (x * scaleX + shiftX, y * scaleY + shiftY).
    void addStrokes(const std::vector<InkStroke>& strokes, double shiftX, double shiftY, double scaleX,
                    double scaleY);
    // PNG bytes of the strokes drawn at `scale` on a picture of width x
    // height points; nullopt when no stroke was added or the picture would be
    // empty. With isPDF the scale is multiplied by 300/72. Throws
    // LimitExceeded for a picture above the ink pixel cap.
    std::optional<std::string> endInkDrawing(double scale, bool isPDF, double width, double height);

private:
    std::vector<InkStroke> strokes_;
};

}  // namespace ToolsNS
