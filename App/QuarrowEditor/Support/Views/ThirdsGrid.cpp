/*
 * Converts the crop code's thirds lines into one painter path, lifting the pen before each line so
 * they stay unconnected.
 */
#include "Support/Views/ThirdsGrid.h"

#include "Support/CropLane.h"

namespace quarrow::app::ThirdsGrid {

QPainterPath path(const QRectF& rect) {
    QPainterPath path;
    for (const crop::Line& line : crop::thirds({rect.x(), rect.y(), rect.width(), rect.height()})) {
        path.moveTo(line.from.x, line.from.y);
        path.lineTo(line.to.x, line.to.y);
    }
    return path;
}

}  // namespace quarrow::app::ThirdsGrid
