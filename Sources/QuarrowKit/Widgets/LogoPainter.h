#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace quarrow {

/// Turns the user's logo choice into a picture at its place in a rendered frame, once per composition. The
/// logo files are decoded once per file version into a process-wide cache. Safe from any thread, several
/// composition builds at once included.
namespace LogoPainter {

/// The longest side a logo is decoded at: far above any logo's size on a 4K frame.
inline constexpr int kMaxLogoPixels = 4096;
/// The logo cache's bound: a few logos at their largest.
inline constexpr std::size_t kCacheCostLimit = std::size_t{256} << 20;

/// A logo drawn for one composition: its picture at its final size with its opacity applied, and where it
/// goes in the frame (whole pixels, origin at the top-left corner).
struct Placed {
    std::shared_ptr<const base::Bitmap> image;
    base::Rect rect;
};

/// The picture of the image file at `url` as a viewer shows it (its orientation applied), its longest side
/// at most `kMaxLogoPixels`: from the cache when that version of the file (by path and modification time)
/// was read before, else decoded and kept. Null when the file cannot be read; nothing is kept then, so the
/// next call tries again.
std::shared_ptr<const base::Bitmap> load(const std::filesystem::path& url);

/// The logo loaded, drawn at the size `frame` gives it with its opacity (limited to 0 … 1), and its
/// rectangle. Nothing when the file cannot be read or the logo has no room.
std::optional<Placed> place(const LogoOverlay& logo, base::Size renderSize, const Insets& safeInsets);

/// The logo's rectangle (whole pixels, origin at the frame's top-left corner) for an image of `imageSize`
/// pixels in a frame of `renderSize` with the given safe margins: its long side `logo.size` of the frame's
/// shorter side (kept within `LogoOverlay::kMinSize` … `kMaxSize`), shrunk to fit the safe area less a
/// margin of 40 units, in the chosen corner of that area or centred on the whole frame. Nothing when the
/// image is smaller than a pixel or the logo would come out less than 2 pixels wide or high.
std::optional<base::Rect> frame(const LogoOverlay& logo, base::Size imageSize, base::Size renderSize,
                                const Insets& safeInsets);

}  // namespace LogoPainter
}  // namespace quarrow
