/*
 * Decodes a logo file through a shared cache, works out its rectangle in a frame and draws it at
 * that size. `place` runs the chain: `load` gives the bitmap, `frame` turns the bitmap's
 * dimensions into a rectangle, and a canvas of just that size receives the scaled picture. A step
 * without a result ends the chain with nothing. The cache is the only state shared between calls;
 * `frame` is plain arithmetic on its arguments.
 */
#include "QuarrowKit/Widgets/LogoPainter.h"

#include "Platform/Graphics/Canvas.h"
#include "Platform/Photos/ImageCache.h"
#include "Platform/Photos/ImageFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <system_error>

namespace quarrow::LogoPainter {
namespace {

photos::ImageCache& cache() {
    static photos::ImageCache logos(kCacheCostLimit);
    return logos;
}

/// The file's modification time in seconds since 1970; 0 when it cannot be read.
double modificationTime(const std::filesystem::path& url) {
    // With an error code a missing file gives 0 here instead of an exception, so its key ends in
    // "|0.0".
    std::error_code error;
    const auto written = std::filesystem::last_write_time(url, error);
    if (error) return 0;
    const auto since1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return std::chrono::duration<double>(since1970).count();
}

/// "path|seconds", the seconds in the shortest form that reads back to the same number, with a fraction
/// always ("0.0"): a replaced or edited file gets an entry of its own.
std::string cacheKey(const std::filesystem::path& url) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, modificationTime(url)).ptr;
    std::string seconds(digits, end);
    if (seconds.find_first_of(".e") == std::string::npos) seconds += ".0";
    return url.string() + "|" + seconds;
}

}  // namespace

std::shared_ptr<const base::Bitmap> load(const std::filesystem::path& url) {
    // The key is taken before decoding: if the file changes in between, the newer picture sits
    // under the older time and the next call, with a new key, reads the file again. Taken
    // afterwards, an old picture could stay under the new time.
    const std::string key = cacheKey(url);
    if (auto cached = cache().find(key)) return cached;
    std::shared_ptr<const base::Bitmap> image;
    try {
        image = photos::ImageFile::image(url, kMaxLogoPixels);
    } catch (const std::exception&) {
        return nullptr;  // no logo rather than no frame; nothing kept, so a fixed file shows next time
    }
    cache().store(key, image);
    return image;
}

std::optional<Placed> place(const LogoOverlay& logo, base::Size renderSize, const Insets& safeInsets) {
    const auto image = load(logo.url());
    if (!image) return std::nullopt;
    const auto rect = frame(logo, {static_cast<double>(image->width()), static_cast<double>(image->height())},
                            renderSize, safeInsets);
    if (!rect) return std::nullopt;
    auto canvas = gfx::Canvas::make(rect->width, rect->height, gfx::Origin::topLeft);
    if (!canvas) return std::nullopt;
    // `clamp` hands a value that is not a number back unchanged, so that case is caught first and
    // drawn opaque.
    const double opacity = std::isnan(logo.opacity) ? 1.0 : std::clamp(logo.opacity, 0.0, 1.0);
    canvas->drawImage(image->view(), {0, 0, rect->width, rect->height}, opacity);
    return Placed{std::move(*canvas).image(), *rect};
}

std::optional<base::Rect> frame(const LogoOverlay& logo, base::Size imageSize, base::Size renderSize,
                                const Insets& safeInsets) {
    if (!(imageSize.width >= 1) || !(imageSize.height >= 1)) return std::nullopt;
    const double W = renderSize.width;
    const double H = renderSize.height;
    const double u = std::sqrt(W * H / 2073600);  // 1 for a 1920 × 1080 frame
    // Without insets a 1920 × 1080 frame leaves 1840 × 1000 at (40, 40); at 3840 × 2160 `u` is 2
    // and the margin 80.
    const base::Rect safe =
        base::Rect{safeInsets.left * W, safeInsets.top * H, (1 - safeInsets.left - safeInsets.right) * W,
                   (1 - safeInsets.top - safeInsets.bottom) * H}
            .intersection({0, 0, W, H})
            .insetBy(40 * u, 40 * u);
    const double size =
        std::isnan(logo.size) ? 0.18 : std::clamp(logo.size, LogoOverlay::kMinSize, LogoOverlay::kMaxSize);
    const double longSide = std::min(W, H) * size;
    const double aspect = imageSize.width / imageSize.height;
    // A 400 × 200 image at size 0.18 in a 1920 × 1080 frame has a long side of 194.4, so 194.4 ×
    // 97.2, rounded below to 194 × 97.
    const double logoWidth = aspect >= 1 ? longSide : longSide * aspect;
    const double logoHeight = aspect >= 1 ? longSide / aspect : longSide;
    // The 1 keeps the logo from growing to fill the area. An area with no width or height left
    // gives a scale of 0 or less, which the test on `w` and `h` turns away.
    const double scale = std::min({1.0, safe.width / logoWidth, safe.height / logoHeight});
    const double w = std::round(logoWidth * scale);
    const double h = std::round(logoHeight * scale);
    // Written so that a size that is not a number gives no logo too.
    if (!(w >= 2) || !(h >= 2)) return std::nullopt;
    base::Point origin;
    switch (logo.position) {
    case LogoOverlay::Position::topLeft:
        origin = {safe.minX(), safe.minY()};
        break;
    case LogoOverlay::Position::topRight:
        origin = {safe.maxX() - w, safe.minY()};
        break;
    case LogoOverlay::Position::bottomLeft:
        origin = {safe.minX(), safe.maxY() - h};
        break;
    case LogoOverlay::Position::bottomRight:
        origin = {safe.maxX() - w, safe.maxY() - h};
        break;
    // Centred on the frame, not the safe area, though the size was still limited by that area.
    case LogoOverlay::Position::center:
        origin = {W / 2 - w / 2, H / 2 - h / 2};
        break;
    }
    return base::Rect{std::round(origin.x), std::round(origin.y), w, h};
}

}  // namespace quarrow::LogoPainter
