#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/OverlayRenderer.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace quarrow::CompositionFactory {

/// The widgets of a comparison of rides `a` and `b` played by `maps`, in `lanes` (A, B) split by `layout`:
/// per lane the rider label (name and date line), the stat tiles and the speedometer in the rider's colour,
/// both speedometers on one scale so that the faster rider reads higher; across the lanes the gap between
/// the riders from `alignment` and one route map with both riders, left out when no map can be made. Trip
/// values count from each map's first source time. Blocks while the map is made (see `MapWidget::make`):
/// call it from the builder's worker.
std::shared_ptr<const OverlayRenderer> compareOverlay(const Ride& a, const Ride& b, const RideAlignment::TimeMaps& maps,
                                                      const std::array<base::Rect, 2>& lanes, CompareLayout layout,
                                                      const OverlayConfig& overlay, base::Size renderSize,
                                                      const Insets& safeInsets,
                                                      const std::pair<std::string, std::string>& names,
                                                      const RideAlignment& alignment);

}  // namespace quarrow::CompositionFactory
