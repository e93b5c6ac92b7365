/*
 * Derives the views' fonts from a base font by scaling its size, and picks a font whose digits
 * keep their width. Both functions work on copies and leave the font they are given untouched.
 */
#include "Support/Views/Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quarrow::app {
namespace {

// Factors on the base size. The switch has no default, so a compiler can warn when a new style
// lacks a case.
double relativeSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 2.0;
    case TextStyle::title:
        return 1.7;
    case TextStyle::title2:
        return 1.35;
    case TextStyle::title3:
        return 1.15;
    case TextStyle::headline:
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 0.93;
    case TextStyle::subheadline:
        return 0.86;
    case TextStyle::footnote:
        return 0.8;
    case TextStyle::caption:
        return 0.77;
    case TextStyle::caption2:
        return 0.72;
    }
    return 1.0;
}

}  // namespace

QFont styledFont(TextStyle style, const QFont& base) {
    QFont font = base;
    const double factor = relativeSize(style);
    // A QFont has its size in points or in pixels, and the unset one reads -1. With a 10 point
    // base a caption is 7.7; with 9, caption2 would be 6.48 and is raised to 7.
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(std::max(7.0, base.pointSizeF() * factor));
    } else if (base.pixelSize() > 0) {
        // Adding 0.5 before the cast rounds to the nearest pixel: 13 at 0.86 is 11.18 and gives
        // 11.
        font.setPixelSize(std::max(9, static_cast<int>(base.pixelSize() * factor + 0.5)));
    }
    if (style == TextStyle::headline) font.setWeight(QFont::DemiBold);
    return font;
}

QFont monospacedDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    // Compares a sample of digits with the zero; one that differs by more than 0.01 is enough to
    // switch to the fixed face.
    for (const char digit : {'1', '4', '7'}) {
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) > 0.01) {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPointSizeF(font.pointSizeF());
            fixed.setWeight(font.weight());
            return fixed;
        }
    }
    return font;
}

}  // namespace quarrow::app
