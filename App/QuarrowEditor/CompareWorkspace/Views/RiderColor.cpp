/*
 * Turns a rider's overlay colour into an opaque QColor; the colour's alpha is not used.
 */
#include "CompareWorkspace/Views/RiderColor.h"

#include "ApplicationModel/AppModel.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

QColor riderColor(const AppModel& model, int side) {
    const auto& colors = model.overlay().riderColors;
    const OverlayColor color = static_cast<std::size_t>(side) < colors.size() ? colors[static_cast<std::size_t>(side)]
                                                                              : OverlayConfig{}.riderColors[side];
    // NaN becomes 0 first, because std::clamp would pass it through; after that 1.3 becomes 1 and
    // -0.2 becomes 0.
    const auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(color.r)), static_cast<float>(unit(color.g)),
                            static_cast<float>(unit(color.b)));
}

}  // namespace quarrow::app
