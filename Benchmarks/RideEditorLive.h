#pragma once

// The ride editor's edits on a 1-hour ride: an overlay change until the rebuilt preview shows, and the live
// re-render of ten titles. Part of bench-ride-editor; needs a QApplication.

namespace quarrow::bench {

/// Prints "rebuild overlay_ms=<median> p95_ms=<n>" and "texts update_ms=<median>".
void benchLiveEdits();

}  // namespace quarrow::bench
