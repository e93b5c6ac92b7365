#pragma once

class QPushButton;

namespace quarrow::app {

/// Makes `button` the one Return presses in its dialog, or not. The one that takes Return shows it, filled with
/// the accent colour; a button that does not take it never does by having the focus or by coming first, so that a
/// sheet whose only action would replace or repeat work leaves Return to nothing. GUI thread only.
void setTakesReturn(QPushButton& button, bool takes);

}  // namespace quarrow::app
