/*
 * Reads and writes the overlay settings as JSON and derives from them the values that drawing
 * relies on. Stored numbers pass through `fromJson` without being limited; the limits are applied
 * at each call of `rpmScale`, `widgetScale` or `fixedGaugeMax`, so saving does not alter an odd
 * number. `fromJson` and `toJson` must agree on the keys and on the defaults, since some values
 * equal to their default are left out on writing.
 */
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include "Platform/Foundation/Json.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quarrow {

namespace json = base::json;

bool OverlayConfig::needsMotion() const {
    // The channel counts only while the trace widget is shown. `quarrow::` is needed, as the plain
    // name would find this member function.
    return contains(WidgetKind::lean) || contains(WidgetKind::gForce) ||
           (contains(WidgetKind::trace) && quarrow::needsMotion(traceChannel));
}

bool OverlayConfig::needsEngine() const {
    constexpr std::array kEngineKinds = {WidgetKind::tachometer, WidgetKind::rpm, WidgetKind::gear, WidgetKind::revDial,
                                         WidgetKind::barDash};
    return std::any_of(kEngineKinds.begin(), kEngineKinds.end(), [&](WidgetKind kind) { return contains(kind); }) ||
           (contains(WidgetKind::trace) && quarrow::needsEngine(traceChannel));
}

// From a redline the top is the next whole thousand above it, so red has room: 11500 gives 12000,
// and 12000 gives 13000. Without one, a bike's 10400 rounds up to 11000 with red from 9900; a bike
// maximum of 0 gives 1000 and 900, which keeps the scale from having no span.
OverlayConfig::RPMScale OverlayConfig::rpmScale(double bikeMax) const {
    if (redline && *redline >= 500) {
        const double red = std::min(*redline, kMaxRPM);
        return {std::floor(red / 1000) * 1000 + 1000, red};
    }
    // A bike's top RPM comes from a stored file too.
    const double bike = std::isnan(bikeMax) ? 0 : std::min(bikeMax, kMaxRPM);
    const double top = std::max(std::ceil(bike / 1000) * 1000, 1000.0);
    return {top, 0.9 * top};
}

double OverlayConfig::widgetScale() const { return std::isnan(scale) ? 1.0 : std::clamp(scale, kMinScale, kMaxScale); }

std::optional<double> OverlayConfig::fixedGaugeMax() const {
    // Written this way round, a value that is not a number counts as automatic too.
    if (!gaugeMax || !(*gaugeMax > 0)) return std::nullopt;
    return std::min(*gaugeMax, kMaxGaugeMax);
}

OverlayConfig OverlayConfig::fromJson(const base::Json& object) {
    if (!object.is_object()) json::fail("an object", object);
    OverlayConfig config;
    if (const auto kinds = json::optional<std::vector<WidgetKind>>(object, "widgets")) {
        // An empty list switches every widget off, unlike a missing key, which keeps the default
        // set.
        config.widgets = std::set<WidgetKind>(kinds->begin(), kinds->end());
    }
    config.units = json::value(object, "units", config.units);
    config.mapStyle = json::value(object, "mapStyle", config.mapStyle);
    config.scale = json::value(object, "scale", config.scale);
    config.gaugeMax = json::optional<double>(object, "gaugeMax");
    config.averageIncludesStops = json::value(object, "averageIncludesStops", config.averageIncludesStops);
    config.accent = json::value(object, "accent", config.accent);
    // Fewer than two colours would leave rider B without one, so the default pair stays.
    if (auto colors = json::optional<std::vector<OverlayColor>>(object, "riderColors"); colors && colors->size() >= 2) {
        config.riderColors = std::move(*colors);
    }
    config.logo = json::optional<LogoOverlay>(object, "logo");
    config.ftp = json::optional<double>(object, "ftp");
    config.maxHeartRate = json::optional<double>(object, "maxHeartRate");
    // Older or hand-edited files may hold placements, channels or redlines this version cannot read; they
    // fall back to their defaults rather than lose the whole overlay.
    try {
        // A throw comes before the assignment, so the member keeps its default; separate blocks
        // keep one bad value from costing the other two.
        config.layout = json::value(object, "layout", std::vector<WidgetPlace>());
    } catch (const base::DataError&) {
    }
    try {
        config.traceChannel = json::value(object, "traceChannel", TraceChannel::speed);
    } catch (const base::DataError&) {
    }
    try {
        config.redline = json::optional<double>(object, "redline");
    } catch (const base::DataError&) {
    }
    return config;
}

base::Json OverlayConfig::toJson() const {
    std::vector<std::string> kinds;
    for (const auto kind : widgets) kinds.emplace_back(base::storedText(kind));
    std::sort(kinds.begin(), kinds.end());  // by character codes: "gForce" before "gap"
    base::Json object = {{"widgets", kinds},
                         {"units", json::toJson(units)},
                         {"mapStyle", json::toJson(mapStyle)},
                         {"scale", scale},
                         {"averageIncludesStops", averageIncludesStops},
                         {"accent", accent.toJson()},
                         {"riderColors", json::toJson(riderColors)}};
    json::put(object, "gaugeMax", gaugeMax);
    json::put(object, "logo", logo);
    json::put(object, "ftp", ftp);
    json::put(object, "maxHeartRate", maxHeartRate);
    if (hasCustomLayout()) object["layout"] = json::toJson(layout);
    // Left out when it is the channel `fromJson` assumes for a missing key; the two must change
    // together.
    if (traceChannel != TraceChannel::speed) object["traceChannel"] = json::toJson(traceChannel);
    json::put(object, "redline", redline);
    return object;
}

}  // namespace quarrow
