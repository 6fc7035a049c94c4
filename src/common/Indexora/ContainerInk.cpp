#include "common/Indexora/ContainerInk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"

namespace Indexora {

namespace {

using namespace Korvanth::MSONE;

// Pressure values are changes of a size factor that starts at one half, in
// units of 1/20000; the extended channels hold values times 1000.
constexpr double kPressureUnit = 20000.0;
constexpr float kPressureStart = 0.5f;
constexpr double kExtendedUnit = 1000.0;
constexpr size_t kOpacityChannel = 0;
constexpr size_t kSizeWidthChannel = 3;

const JcidInkStroke* strokeAt(JcidInkStrokeGenerated* node) {
    return dynamic_cast<const JcidInkStroke*>(node);
}

// Highlighter ink: marked so in its look, or a marker pen (type 2) with an
// oblong tip.
bool isHighlighter(const JcidInkStroke& stroke, const JcidInkStrokeProperties& look) {
    if (look.IsHighlight()) return true;
    if (stroke.GetPenType() != 2) return false;
    const double w = look.GetInkWidth() * kInkUnitToPoints, h = look.GetInkHeight() * kInkUnitToPoints;
    return !(w == h);  // a NaN counts as oblong
}

struct StrokePoints {
    std::vector<ToolsNS::InkPoint> points;
    std::vector<double> sizeWidths;
    double width = 0, height = 0;
};

// The stroke's points in points with the pen width at each of them.
StrokePoints readStroke(const JcidInkStroke& stroke, const JcidInkStrokeProperties& look) {
    StrokePoints out;
    out.width = look.GetInkWidth() * kInkUnitToPoints;
    out.height = look.GetInkHeight() * kInkUnitToPoints;
    const InkPoints* points = stroke.GetPoints();
    if (!points) return out;
    const auto& xs = points->X();
    const auto& ys = points->Y();
    const auto& pressure = points->Pressure();
    const auto& opacity = points->Extended(kOpacityChannel);
    const auto& sizes = points->Extended(kSizeWidthChannel);
    const size_t n = std::min<size_t>({static_cast<size_t>(points->GetPointCount()), xs.size(), ys.size()});
    const float w = static_cast<float>(out.width);
    float factor = kPressureStart;
    out.points.reserve(n);
    out.sizeWidths.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.points.push_back(
            {static_cast<double>(xs[i]) * kInkUnitToPoints, static_cast<double>(ys[i]) * kInkUnitToPoints});
        double size = w;
        if (!opacity.empty()) {
            if (i < sizes.size()) size = static_cast<float>(static_cast<double>(sizes[i]) / kExtendedUnit);
        } else if (!pressure.empty() && i < pressure.size()) {
            factor = static_cast<float>(factor + static_cast<double>(pressure[i]) / kPressureUnit);
            size = factor * w;
        }
        out.sizeWidths.push_back(size);
    }
    return out;
}

std::optional<ToolsNS::IndexRect> rectOf(const StrokePoints& stroke) {
    if (stroke.points.empty()) return std::nullopt;
    const double reach = 2 * std::max(stroke.width, stroke.height);
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::min(), maxY = maxX;
    for (size_t i = 0; i < stroke.points.size(); ++i) {
        const double e = std::max(reach, static_cast<double>(static_cast<float>(stroke.sizeWidths[i] / 2)));
        minX = std::min(minX, stroke.points[i].x - e);
        minY = std::min(minY, stroke.points[i].y - e);
        maxX = std::max(maxX, stroke.points[i].x + e);
        maxY = std::max(maxY, stroke.points[i].y + e);
    }
    return ToolsNS::IndexRect{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

double inkPenWidth(double width) {
    if (!std::isfinite(width)) return 2.3;
    return std::max(0.26 * width + 0.01702 * width * width + 1.8, 2.3);
}

std::optional<ToolsNS::IndexRect> inkStrokeRect(const JcidInkStroke& stroke) {
    const JcidInkStrokeProperties* look = stroke.Properties();
    if (!look) return std::nullopt;
    return rectOf(readStroke(stroke, *look));
}

ToolsNS::IndexRect inkContainerRect(const JcidInkContainer* container) {
    if (!container) return {};
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = 0, maxY = 0;
    bool any = false;
    for (JcidInkStrokeGenerated* node : *container->GetInkStrokes()) {
        const JcidInkStroke* stroke = strokeAt(node);
        if (!stroke) continue;
        const auto rect = inkStrokeRect(*stroke);
        if (!rect) continue;
        any = true;
        minX = std::min(minX, rect->x);
        minY = std::min(minY, rect->y);
        maxX = std::max(maxX, rect->x + rect->w);
        maxY = std::max(maxY, rect->y + rect->h);
    }
    // Without a measurable stroke there is nothing to enclose.
    if (!any) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

ToolsNS::InkDrawing inkDrawingOf(const JcidInkContainer* container) {
    ToolsNS::InkDrawing ink;
    if (!container) return ink;
    ink.containerId = container->GetOid().toString().utf8();
    if (const auto* node = dynamic_cast<const JcidInkNode*>(container->GetParent())) {
        // A scale that is not stored reads as 0: it means no scaling.
        ink.scaleX = node->GetScaleX() > 0 ? node->GetScaleX() : 1.0;
        ink.scaleY = node->GetScaleY() > 0 ? node->GetScaleY() : 1.0;
    }
    ink.bounds = inkContainerRect(container);
    for (JcidInkStrokeGenerated* node : *container->GetInkStrokes()) {
        const JcidInkStroke* stroke = strokeAt(node);
        const JcidInkStrokeProperties* look = stroke ? stroke->Properties() : nullptr;
        if (!look) continue;
        StrokePoints read = readStroke(*stroke, *look);
        if (read.points.empty()) continue;
        ToolsNS::InkStroke drawn;
        drawn.width = inkPenWidth(read.width);
        drawn.highlighter = isHighlighter(*stroke, *look);
        drawn.points.reserve(read.points.size());
        for (const auto& p : read.points) drawn.points.push_back({p.x - ink.bounds.x, p.y - ink.bounds.y});
        ink.strokes.push_back(std::move(drawn));
    }
    return ink;
}

}  // namespace Indexora
