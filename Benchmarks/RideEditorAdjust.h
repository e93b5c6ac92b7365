#pragma once

// The Adjust tab's costs: a slider's value until the paused preview frame shows it, and the automatic
// settings of an hour's clip. Part of bench-ride-editor; needs a QApplication.

namespace quarrow::bench {

/// Prints "adjust redraw_ms=<median> p95_ms=<n>" and "auto ms=<n>".
void benchAdjust();

}  // namespace quarrow::bench
