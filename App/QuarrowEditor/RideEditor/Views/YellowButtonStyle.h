#pragma once

#include <QColor>

class QAbstractButton;

namespace quarrow::app {

/// The yellow of the trim frame, its grips, the length label, the add button and the kept-trim button.
QColor trimYellow();

/// The button style of the trim strip's Trim (keep) button and the clip bar's add button: a black callout
/// label, semibold, on a yellow rounded rectangle, lighter while pressed. The palette's text colours turn
/// black too, so that symbols drawn in them stay dark on the yellow; a symbol of its own is tinted with
/// `yellowButtonText()`.
void applyYellowButtonStyle(QAbstractButton& button);

/// The colour of the label and symbol on a yellow button.
QColor yellowButtonText();

}  // namespace quarrow::app
