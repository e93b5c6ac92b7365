#pragma once

namespace quarrow::app {

/// The before/after divider's place for a pointer at `x` over an overlay `width` points wide: x / width,
/// or x itself when the width is below 1, kept within 0 … 1 (0 when it is not a number), so a click
/// anywhere moves the divider there and a drag past an edge leaves it at that edge.
double splitAt(double x, double width);

}  // namespace quarrow::app
