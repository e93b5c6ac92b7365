#pragma once

#include <QColor>
#include <QIcon>

#include <string_view>
#include <vector>

namespace quarrow::app::Symbols {

/// The icon of a symbol name as the views name them ("play.fill", "film", "xmark.circle.fill"): the
/// desktop theme's icon where the symbol has a freedesktop name and the theme has it, else our own SVG,
/// drawn in the palette's text colour (the disabled and selected modes in theirs). Null for a name we do
/// not draw. GUI thread only, as every icon.
QIcon icon(std::string_view name);

/// Our own SVG of the symbol in one colour (a timeline's tint, the accent colour), whatever the theme
/// offers, since a theme's pictures cannot be tinted; dimmed when disabled. Null for an unknown name.
QIcon tinted(std::string_view name, const QColor& color);

/// The names we draw.
std::vector<std::string_view> names();

/// The freedesktop icon name tried first for `name`; empty when the theme is never asked.
std::string_view themeName(std::string_view name);

/// The application's icon: the window icon, and the one the desktop entry names.
QIcon applicationIcon();

}  // namespace quarrow::app::Symbols
