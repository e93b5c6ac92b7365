#include "QuarrowKit/Widgets/LogoPainter.h"

#include <algorithm>
#include <cmath>

namespace quarrow::LogoPainter {

std::optional<base::Rect> frame(const LogoOverlay& logo, base::Size imageSize, base::Size renderSize,
                                const Insets& safeInsets) {
    if (!(imageSize.width >= 1) || !(imageSize.height >= 1)) return std::nullopt;
    const double W = renderSize.width;
    const double H = renderSize.height;
    const double u = std::sqrt(W * H / 2073600);  // 1 for a 1920 × 1080 frame
    const base::Rect safe =
        base::Rect{safeInsets.left * W, safeInsets.top * H, (1 - safeInsets.left - safeInsets.right) * W,
                   (1 - safeInsets.top - safeInsets.bottom) * H}
            .intersection({0, 0, W, H})
            .insetBy(40 * u, 40 * u);
    const double size =
        std::isnan(logo.size) ? 0.18 : std::clamp(logo.size, LogoOverlay::kMinSize, LogoOverlay::kMaxSize);
    const double longSide = std::min(W, H) * size;
    const double aspect = imageSize.width / imageSize.height;
    const double logoWidth = aspect >= 1 ? longSide : longSide * aspect;
    const double logoHeight = aspect >= 1 ? longSide / aspect : longSide;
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
    case LogoOverlay::Position::center:
        origin = {W / 2 - w / 2, H / 2 - h / 2};
        break;
    }
    return base::Rect{std::round(origin.x), std::round(origin.y), w, h};
}

}  // namespace quarrow::LogoPainter
