#pragma once

#include <QColor>

class QAbstractButton;

namespace quarrow::app {

/// The yellow of the trim frame, its grips, the length label, the add button and the kept-trim button.
QColor trimYellow();

/// The button style of the trim strip's Trim (keep) button and the clip bar's add button: a black callout
/// label, semibold, on a yellow rounded rectangle, lighter while pressed.
void applyYellowButtonStyle(QAbstractButton& button);

}  // namespace quarrow::app
