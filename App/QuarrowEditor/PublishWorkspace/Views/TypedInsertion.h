#pragma once

#include <string>

namespace quarrow::app::TypedInsertion {

/// Types `text` into the text field that has the focus in the active window, at its cursor (replacing a
/// selection), as typing would: the field's own signals and its undo follow. Only a QLineEdit or
/// QPlainTextEdit whose whole text equals `whereTextIs` takes it, so that the text never lands in another
/// field that happens to have the focus. False, changing nothing, without an active window, a focused
/// field, or with another text. GUI thread only.
bool atCursor(const std::string& text, const std::string& whereTextIs);

}  // namespace quarrow::app::TypedInsertion
