#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <memory>
#include <optional>

namespace quarrow {

/// Renders a text title into a picture of its own size, once per composition build or edit: free text with
/// a soft drop shadow (`title`, `plain`), a dark panel with an accent bar (`panel`), or a capsule of dark
/// ink (`tag`). Lengths are in the unit `u` (1 for a 1920 × 1080 frame) times the title's size, limited to
/// 0.5 … 2. Lines are aligned within their block by the placement's `anchorX`: 0 left, 0.5 centred, 1
/// right. Safe from any thread.
namespace TextPainter {

/// The title's picture; null when it is blank (only spaces and tabs) or no canvas can be made.
std::shared_ptr<const base::Bitmap> image(const TextOverlay& title, double u, gfx::Color accent);

/// The pixel size `image` makes of the title, found without drawing; nothing when it makes none.
std::optional<base::Size> size(const TextOverlay& title, double u);

}  // namespace TextPainter
}  // namespace quarrow
