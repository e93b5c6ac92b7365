#pragma once

// The Looks section's thumbnails: every look drawn on a small copy of a 1080p poster. Part of
// bench-ride-editor.

namespace quarrow::bench {

/// Prints "looks thumbs_ms=<median> looks=<n>".
void benchLookThumbs();

}  // namespace quarrow::bench
