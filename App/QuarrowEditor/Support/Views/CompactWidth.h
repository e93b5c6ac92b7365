#pragma once

namespace quarrow::app {

/// Whether the window is narrow enough for compact layouts. The desktop window is never compact: every
/// view that asks lays itself out for a regular width.
struct CompactWidth {
    constexpr bool isCompact() const { return false; }
};

}  // namespace quarrow::app
