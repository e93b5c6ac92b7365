#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

class QWidget;

namespace quarrow::app::Colors {

/// The semantic colours of the views, in one place. The accent and the text shades follow the palette they
/// are read from (a widget's own, by default the application's), so a changed palette changes them all.
QColor accent(const QPalette& palette = QGuiApplication::palette());
QColor primary(const QPalette& palette = QGuiApplication::palette());
/// Text of less weight: captions, footers, help lines.
QColor secondary(const QPalette& palette = QGuiApplication::palette());
/// Text of least weight: file lines under a row, placeholders.
QColor tertiary(const QPalette& palette = QGuiApplication::palette());

/// Draws `widget`'s text in the secondary colour of its own palette: captions, notes, hints.
void dimText(QWidget* widget);

/// The named colours, tuned for the dark appearance: warnings and edited states, success, errors, and the
/// rest of the timelines' palette.
QColor orange();
QColor green();
QColor red();
QColor yellow();
QColor cyan();
QColor pink();
QColor purple();
QColor mint();
QColor indigo();

/// The application's dark palette for the Fusion style.
QPalette darkPalette();
/// The application's look: the Fusion style, with empty check boxes rimmed so they show, and `darkPalette()`.
/// After the application object is made.
void useDarkLook();

}  // namespace quarrow::app::Colors
