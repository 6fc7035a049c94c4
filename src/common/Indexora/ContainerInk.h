#pragma once
// A stored ink container turned into what the page indexer draws: its strokes
// in points, placed relative to the rectangle they occupy, and the scale of
// the ink node that holds it.

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace Korvanth::MSONE {
class JcidInkContainer;
class JcidInkStroke;
}  // namespace Korvanth::MSONE

namespace Indexora {

// Stored stroke coordinates and ink sizes are in units of 0.0378 points.
inline constexpr double kInkUnitToPoints = 0.0378;

// The rectangle (in points) that the strokes of the container occupy, each
// stroke widened by its pen; strokes without a stored look are left out.
// Zero for a null or empty container, and for one whose every stroke lacks a
// look. The far corner never lies above or left of the origin of the page.
ToolsNS::IndexRect inkContainerRect(const Korvanth::MSONE::JcidInkContainer* container);

// The rectangle of one stroke, or nothing for a stroke without a stored look
// or without points.
std::optional<ToolsNS::IndexRect> inkStrokeRect(const Korvanth::MSONE::JcidInkStroke& stroke);

// The drawing of the container: its identifier, its rectangle, its strokes
// (highlighter strokes marked) relative to the rectangle's origin, and the
// scale of the enclosing ink node (1 for an axis that is not positive, and
// for a container that does not stand in an ink node).
ToolsNS::InkDrawing inkDrawingOf(const Korvanth::MSONE::JcidInkContainer* container);

// The pen width a drawing uses for a stored ink width in points: thin pens
// are thickened so that they still show (never below 2.3 points).
double inkPenWidth(double width);

}  // namespace Indexora
