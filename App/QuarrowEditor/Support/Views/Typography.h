#pragma once

#include <QApplication>
#include <QFont>

namespace quarrow::app {

/// The text styles of the views, from the largest title to the smallest caption.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

/// The font of a text style: a size relative to `base` (body is `base` itself), so a larger desktop font
/// makes every style larger; the headline is body in semibold. Never below 7 points.
QFont styledFont(TextStyle style, const QFont& base = QApplication::font());

/// Times and numbers that line up as they change: `font` when its digits share one width, else the
/// fixed-pitch face at its size and weight.
QFont monospacedDigits(const QFont& font);

}  // namespace quarrow::app
