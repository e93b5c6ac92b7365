#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TraceChannel.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetPlace.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quarrow {

/// The look of the route-map widget.
enum class MapStyle { route, standard, satellite, hybrid };

constexpr std::array<base::EnumCase<MapStyle>, 4> enumCases(MapStyle) {
    return {{{MapStyle::route, "route"},
             {MapStyle::standard, "standard"},
             {MapStyle::satellite, "satellite"},
             {MapStyle::hybrid, "hybrid"}}};
}

/// What the widget overlay over a video shows and how: the widgets switched on and their slots, units, map
/// look, size, speedometer scale, colours, logo, the rider's training numbers, the data trace's channel and
/// the tachometer's redline. A plain value, edited on the GUI thread and handed by copy to the composition
/// builder and the renderer.
///
/// Numbers are kept exactly as stored or set; what draws from them goes through `widgetScale`,
/// `fixedGaugeMax` and `rpmScale`, which keep any stored number from making a frame hang, divide by zero or
/// ask for a huge image.
struct OverlayConfig {
    /// The top and the start of red of the RPM scale of the tachometer, rev dial and bar dash.
    struct RPMScale {
        double max = 0;
        double redline = 0;
        bool operator==(const RPMScale&) const = default;
    };

    /// The widest span of widget sizes drawn; the inspector offers 0.6 … 1.6.
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 4;
    /// The highest speedometer top drawn, in display speed units; the inspector offers 20 … 300.
    static constexpr double kMaxGaugeMax = 1000;
    /// The highest RPM any scale reaches; far above every engine's limit.
    static constexpr double kMaxRPM = 40000;

    std::set<WidgetKind> widgets = {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::averageSpeed,
                                    WidgetKind::timer,       WidgetKind::map,      WidgetKind::gap,
                                    WidgetKind::label,       WidgetKind::power,    WidgetKind::heartRate,
                                    WidgetKind::cadence};
    UnitSystem units = UnitSystem::imperial;
    MapStyle mapStyle = MapStyle::route;
    double scale = 1.0;              // size factor of the widgets, their spacing and the widget area's margin
    std::optional<double> gaugeMax;  // speedometer top in display speed units; absent = from the clip's speeds
    bool averageIncludesStops = true;
    OverlayColor accent = OverlayColor::orange;
    std::vector<OverlayColor> riderColors = {OverlayColor::orange, OverlayColor::cyan};  // rider A, rider B
    std::optional<LogoOverlay> logo;
    std::optional<double> ftp;           // watts; colours the power widget by zone
    std::optional<double> maxHeartRate;  // beats per minute; colours the heart-rate widget by zone
    /// The user's placement, in rank order; empty means every widget in its default slot and order.
    std::vector<WidgetPlace> layout;
    TraceChannel traceChannel = TraceChannel::speed;
    std::optional<double> redline;  // RPM; absent (or below 500) means 90 % of the scale's top

    bool contains(WidgetKind kind) const { return widgets.contains(kind); }
    /// Whether a widget shown needs the camera's motion sensors.
    bool needsMotion() const;
    /// Whether a widget shown needs an engine-sound reading.
    bool needsEngine() const;

    /// The RPM scale for a bike whose top RPM is `bikeMax`: from `redline` when it is at least 500, else
    /// from `bikeMax`; never above `kMaxRPM`.
    RPMScale rpmScale(double bikeMax) const;
    /// `scale` as drawn: kept within `kMinScale` … `kMaxScale`, 1 when it is not a number.
    double widgetScale() const;
    /// `gaugeMax` as drawn: at most `kMaxGaugeMax`; absent (automatic) when it is not above 0.
    std::optional<double> fixedGaugeMax() const;

    // Placement of widgets in slots.

    /// Every kind with its slot, in rank order: `layout` as stored, then each kind it lacks in its default
    /// slot, in the default order.
    std::vector<WidgetPlace> places() const;
    /// The slot a kind sits in.
    WidgetSlot slot(WidgetKind kind) const;
    /// The given kinds by slot, in rank order within each; slots holding none of them are left out.
    std::map<WidgetSlot, std::vector<WidgetKind>> arrangement(const std::vector<WidgetKind>& kinds) const;
    /// Puts `kind` into `target` in front of `before` when that sits there, else after the slot's last
    /// widget; writes the whole placement into `layout`.
    void move(WidgetKind kind, WidgetSlot target, std::optional<WidgetKind> before);
    /// Moves `kind` to the slot under `point` of the widget area, ranked by where the point lies against the
    /// widgets `shown` there (each with its rectangle in the area's space). Whether the arrangement of the
    /// shown widgets changed; false without a change when no slot lies under the point.
    bool drop(WidgetKind kind, base::Point point, const base::Rect& area,
              const std::vector<std::pair<WidgetKind, base::Rect>>& shown);
    /// Whether the placement differs from the default one: any kind in another slot, or the widgets switched
    /// on in another order. Only then is `layout` stored.
    bool hasCustomLayout() const;

    /// Every key optional; "layout", "traceChannel" and "redline" fall back to their defaults when they
    /// cannot be read, any other bad value throws `DataError`.
    static OverlayConfig fromJson(const base::Json& object);
    /// The seven keys always written, the others only when set (and "layout" only for a custom layout).
    base::Json toJson() const;

    bool operator==(const OverlayConfig&) const = default;
};

}  // namespace quarrow
