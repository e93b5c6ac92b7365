#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <string_view>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace quarrow::app::bars {

/// The ride editor bars' small parts: borderless symbol buttons that take no focus (the keys belong to
/// the window's shortcuts), their shortcuts, and monospaced clock labels. GUI thread only.

/// A symbol button `iconSize` high in a 26 × 24 frame with its help text.
QToolButton* iconButton(std::string_view symbol, int iconSize, const QString& help, QWidget* parent);
/// A symbol button with a title beside the symbol, or the symbol alone when `showTitle` is false.
QToolButton* titledButton(std::string_view symbol, const QString& title, bool showTitle, const QString& help,
                          QWidget* parent);

/// Gives `button` its keys through a window-level shortcut that answers while the button is on screen and
/// enabled. `owner` is the bar: the shortcut answers in the window that shows it.
void bindKeys(QToolButton* button, const QKeySequence& keys, QWidget* owner);
/// Keys without a visible control: they answer while `carrier` (the layout variant) is on screen and
/// call `action`, which applies the command's own rule.
void bindHiddenKeys(QWidget* carrier, const QKeySequence& keys, QWidget* owner, std::function<void()> action);

/// A time label whose width does not twitch as its digits change.
void setSteadyText(QLabel* label, const QString& text);

/// A spacer that is at least `minimum` wide and takes what room is left.
void addFlexibleSpace(QHBoxLayout* layout, int minimum);

}  // namespace quarrow::app::bars
