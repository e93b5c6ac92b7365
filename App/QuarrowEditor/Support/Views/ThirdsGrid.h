#pragma once

#include <QPainterPath>
#include <QRectF>

namespace quarrow::app::ThirdsGrid {

/// The rule-of-thirds grid of `rect` as four lines (vertical, horizontal, vertical, horizontal), drawn over
/// each picture area while cropping.
QPainterPath path(const QRectF& rect);

}  // namespace quarrow::app::ThirdsGrid
