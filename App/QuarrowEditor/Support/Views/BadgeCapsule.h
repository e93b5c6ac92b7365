#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <string>

class QPainter;

namespace quarrow::app {

/// The small capsules of the sidebar and the editor's sensor badges: a symbol, then a title in 9-point medium
/// type (scaled with the application's font), padded 5 left and right and 1 above and below, on the primary
/// colour at 7 %. Without a title the capsule holds the symbol alone.
namespace BadgeCapsule {
/// The capsule's opacity of the primary colour.
inline constexpr double kFill = 0.07;
QFont font();
int height();
int width(const std::string& title);
/// Paints one at `x`, centred on `centerY`, symbol and title in `ink`; returns its width.
int paint(QPainter& painter, int x, int centerY, const std::string& symbol, const std::string& title, const QColor& ink,
          const QPalette& palette);
}  // namespace BadgeCapsule

}  // namespace quarrow::app
