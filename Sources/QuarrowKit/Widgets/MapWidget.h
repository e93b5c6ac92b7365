#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Maps/SnapshotQueue.h"
#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarrow {

/// The route-map widget: where the ride goes and where each rider is. Made once when a composition is
/// built: the riders' routes are projected into a map rectangle and a static picture is drawn (a map
/// picture when the map source has one, else the plain panel) with the full routes on it. Each frame copies
/// that picture and adds the part of each route already travelled, in the rider's colour, and a dot at each
/// rider's position.
///
/// Immutable once made: `render` runs on the compositor's threads, several frames at once, without locks.
class MapWidget {
public:
    struct Rider {
        std::shared_ptr<const TelemetrySeries> series;
        TimeMap timeMap;  // composition seconds to the rider's source seconds
        gfx::Color color;
        std::pair<double, double> routeRange;  // source seconds whose route is shown
    };

    /// A rider's route in widget pixels (origin at the bottom left, y up): point k stands for series sample
    /// `start` + k × `step`. Empty for a rider without a valid series.
    struct Route {
        std::vector<base::Point> points;
        std::size_t start = 0;
        std::size_t step = 1;
    };

    /// How long a map picture may take (waiting for a worker of the map source included) before the map
    /// is drawn without one.
    static constexpr std::chrono::seconds kSnapshotTimeout{20};

    /// The map of `riders` at `size` pixels with line widths and dots in multiples of `u`. Nothing without
    /// riders, when the first rider's series is not valid, when no rider has a fixed sample in its route
    /// range, or when no picture can be made. Styles other than `route` ask `maps` (none: no map pictures)
    /// for a map picture (at most `kSnapshotTimeout`, or until `stop`) and fall back to the route-only look
    /// without one. Blocks while it waits: call it from the composition builder's worker, never from the GUI
    /// thread.
    static std::shared_ptr<const MapWidget> make(base::Size size, double u, std::vector<Rider> riders, MapStyle style,
                                                 gfx::Color accent, maps::SnapshotQueue* maps = nullptr,
                                                 std::stop_token stop = {});

    /// The map picture of `region` for a widget of `size` (taken at half that size), or null: always for the
    /// `route` style or without `maps`, and when the source has none in time.
    static std::shared_ptr<const base::Bitmap> snapshot(const maps::MapRect& region, base::Size size, MapStyle style,
                                                        maps::SnapshotQueue* maps, std::stop_token stop = {},
                                                        std::chrono::milliseconds timeout = kSnapshotTimeout);

    /// The widget at composition time `at`: the static picture, the travelled routes and the rider dots,
    /// the first rider on top. Null when no picture can be made.
    std::shared_ptr<const base::Bitmap> render(double at) const;

    /// The travelled line of rider `index` at composition time `at`: the route's points up to the rider's
    /// position, the last one interpolated.
    std::vector<base::Point> travelled(std::size_t index, double at) const;
    /// Where the dot of rider `index` sits at composition time `at`, in widget pixels (y up); nothing for a
    /// rider without a valid series.
    std::optional<base::Point> dot(std::size_t index, double at) const;

    base::Size size() const { return size_; }
    double u() const { return u_; }
    const std::vector<Rider>& riders() const { return riders_; }
    gfx::Color accent() const { return accent_; }
    const std::shared_ptr<const base::Bitmap>& staticImage() const { return staticImage_; }
    const maps::MapRect& mapRect() const { return mapRect_; }
    const std::vector<Route>& routes() const { return routes_; }
    double corner() const { return corner_; }

    /// The part of the world that shows the riders' routes at `size`: the bounding box of their fixed
    /// samples, at least 150 m on each side, widened to the widget's aspect ratio and then by 1.28 around
    /// its centre. Nothing when no rider has a fixed sample in its range or the first rider's series is not
    /// valid.
    static std::optional<maps::MapRect> frame(base::Size size, const std::vector<Rider>& riders);
    /// The route of a rider in a widget of `size` showing `region`.
    static Route route(const Rider& rider, const maps::MapRect& region, base::Size size);

private:
    MapWidget() = default;

    /// The widget pixel of a latitude and longitude.
    base::Point pixel(double latitude, double longitude) const;

    base::Size size_;
    double u_ = 1;
    std::vector<Rider> riders_;
    gfx::Color accent_;
    std::shared_ptr<const base::Bitmap> staticImage_;
    maps::MapRect mapRect_;
    std::vector<Route> routes_;
    double corner_ = 22;
};

}  // namespace quarrow
