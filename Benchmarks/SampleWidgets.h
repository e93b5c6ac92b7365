/*
 * Feeds each widget painter with made-up values computed from the frame number alone, so a
 * repeated call with the same arguments hands the painter the same input. The two list functions
 * pick which kinds to draw, and draw() turns one kind, unit, frame and empty flag into an image.
 * The elevation and trace kinds also read the curves of sampleProfile() and sampleTrace(), which
 * draw() builds once and keeps for the whole run. No setup call is needed before draw().
 */
#pragma once

// The widgets of `render-widgets` and `bench-widgets`, drawn at their layout sizes (the overlay unit u is 1
// at 1080p, 2 at 4K) with the values of a ride in progress that moves a little from frame to frame, or with
// no value at all.

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TraceData.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "QuarrowKit/Widgets/Zones.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::samples {

/// The kinds drawn here: every kind but the route map and the time gap, which have painters of their own.
inline std::vector<WidgetKind> drawnKinds() {
    std::vector<WidgetKind> kinds;
    for (const auto& entry : enumCases(WidgetKind{})) {
        // Keep these exclusions in step with the cases of draw() that break out of its switch,
        // since those return a null image.
        if (entry.value != WidgetKind::map && entry.value != WidgetKind::gap) kinds.push_back(entry.value);
    }
    return kinds;
}

/// The default overlay's widgets that are painted anew for every frame: the speedometer and its tiles (the
/// rider label is made once per composition; the map and the gap are not drawn here).
inline std::vector<WidgetKind> defaultSetKinds() {
    std::vector<WidgetKind> kinds;
    // widgets is reached as a plain member, not through an accessor, so the loop's reference keeps
    // the temporary config alive until the loop ends.
    for (const WidgetKind kind : OverlayConfig().widgets) {
        if (kind != WidgetKind::map && kind != WidgetKind::gap && kind != WidgetKind::label) kinds.push_back(kind);
    }
    return kinds;
}

/// A hilly ride's elevation profile of 161 samples.
inline ElevationProfile sampleProfile() {
    ElevationProfile profile;
    // The inclusive bound makes f reach exactly 1, so the last sample lies at 1800 s; the samples
    // are 11.25 s apart.
    for (int i = 0; i <= 160; ++i) {
        const double f = i / 160.0;
        const double elevation = 420 + 180 * std::sin(f * 5.1) + 60 * std::sin(f * 17.3) + 240 * f;
        profile.times.push_back(f * 1800);
        profile.x.push_back(f);
        profile.elevations.push_back(elevation);
        // The climb is left at zero, but filled in so that this list stays as long as the others.
        profile.gain.push_back(0);
    }
    // Heights can be scaled to 0..1 only once the lowest and highest are known, hence the second
    // pass. The curve varies, so the divisor is not zero.
    const auto [lo, hi] = std::minmax_element(profile.elevations.begin(), profile.elevations.end());
    for (const double e : profile.elevations) profile.y.push_back((e - *lo) / (*hi - *lo));
    return profile;
}

/// A speed trace of 481 samples with a gap where the GPS dropped out.
inline TraceData sampleTrace() {
    TraceData trace;
    trace.channel = TraceChannel::speed;
    trace.low = 0;
    trace.high = 31.2;
    trace.yMin = 0;
    // Must equal the 31.2 that divides the speeds below, because draw() multiplies a point's y by
    // yMax to get the speed back: 0.5 becomes 15.6.
    trace.yMax = 31.2;
    for (int k = 0; k <= 480; ++k) {
        const double f = k / 480.0;
        const double speed = 14 + 9 * std::sin(f * 11) + 5 * std::sin(f * 37) + 3 * std::sin(f * 3);
        trace.times.push_back(f * 1800);
        // Samples 301 to 317 have no point, yet their times are still stored, so an index means
        // the same sample in both lists.
        trace.points.push_back(k > 300 && k < 318 ? std::nullopt
                                                  : std::optional(base::Point{f, std::clamp(speed, 0.0, 31.2) / 31.2}));
    }
    // Given in the same 0..1 coordinates as the points, and set by hand rather than searched for
    // in the samples.
    trace.highPoint = {0.2, 1};
    return trace;
}

/// The widget of `kind` as the layout sizes it for unit `u`, drawn at frame `frame` of a ride in progress,
/// or with no value when `empty`.
inline WidgetPainter::Image draw(WidgetKind kind, double u, int frame, bool empty) {
    // Function statics are built on the first call, whatever its kind, so that call alone bears
    // their cost.
    static const ElevationProfile profile = sampleProfile();
    static const TraceData trace = sampleTrace();
    const gfx::Color accent = OverlayColor::orange.cgColor();
    const OverlayConfig::RPMScale rpmScale = OverlayConfig().rpmScale(12000);
    // Swings between -1 and 1, one full cycle taking about 126 frames.
    const double wobble = std::sin(frame * 0.05);
    const std::string none = "--";
    // Callers always work out their value text; the tile swaps it for the dashes when empty, while
    // label and unit are still passed on.
    const auto tile = [&](std::string_view label, std::string value, std::optional<std::string> unit,
                          gfx::Color colour = OverlayColor::orange.cgColor(), bool dim = false) {
        return WidgetPainter::statTile(290 * u, 88 * u, label, empty ? none : value, unit, colour, dim);
    };
    const double rpm = 9300 + 2400 * wobble;
    // Shared by the tachometer, gear, rev dial and bar dash cases. The values are matched by
    // position, so their order matters. The rpm text is rounded to steps of 50, so 9337 reads as
    // 9350, while the number itself stays exact. The last flag is set on odd frames.
    WidgetPainter::EngineReading reading{empty ? none : base::formatted("%.0f", 61 + 4 * wobble),
                                         "MPH",
                                         empty ? std::nullopt : std::optional(rpm),
                                         empty ? none : grouped(std::round(rpm / 50) * 50),
                                         rpmScale.max,
                                         rpmScale.redline,
                                         empty ? std::nullopt : std::optional(4),
                                         false,
                                         frame % 2 == 1};
    switch (kind) {
    case WidgetKind::speedometer:
        return WidgetPainter::speedometer(290 * u, empty ? std::nullopt : std::optional(57.4 + 6 * wobble), 80, "MPH",
                                          accent);
    case WidgetKind::odometer:
        // Two decimals of a value growing by 0.001 mean the text changes only about every tenth
        // frame.
        return tile("Distance", base::formatted("%.2f", 23.71 + frame * 0.001), "MI");
    case WidgetKind::averageSpeed:
        return tile("Avg speed", base::formatted("%.1f", 31.4 + wobble * 0.1), "MPH");
    case WidgetKind::timer:
        return tile("Time", TimeFormat::clock(2723.4 + frame / 30.0, true), std::nullopt);
    case WidgetKind::power: {
        // Runs from 228 to 308, either side of the 250 passed below. Label and colour both come
        // from the resulting zone; when empty, the zone is left out and the accent used.
        const double watts = 268 + 40 * wobble;
        const Zones::Zone zone = Zones::power(watts, 250);
        return tile(empty ? "Power" : "Power \u00B7 Z" + std::to_string(zone.number), grouped(watts), "W",
                    empty ? accent : zone.color.cgColor());
    }
    case WidgetKind::heartRate: {
        const double bpm = 152 + 6 * wobble;
        const Zones::Zone zone = Zones::heartRate(bpm, 190);
        return tile(empty ? "Heart rate" : "Heart rate \u00B7 Z" + std::to_string(zone.number), grouped(bpm), "BPM",
                    empty ? accent : zone.color.cgColor());
    }
    case WidgetKind::cadence:
        return tile("Cadence", grouped(88 + 3 * wobble), "RPM");
    case WidgetKind::temperature:
        return tile("Temperature", "21", "\u00B0C");
    case WidgetKind::gradient:
        return tile("Gradient", base::formatted("%.1f", 6.4 + wobble), "%");
    case WidgetKind::gForce:
        return tile("G-force", base::formatted("%.2f", 0.85 + 0.2 * wobble), "G");
    case WidgetKind::rpm:
        return tile("Engine", grouped(std::round(rpm / 50) * 50), "RPM",
                    !empty && rpm > rpmScale.redline ? WidgetPainter::redline : accent, frame % 7 == 0);
    case WidgetKind::label:
        return WidgetPainter::label(54 * u, "Rider A", empty ? std::nullopt : std::optional<std::string>("KTM 300 EXC"),
                                    accent);
    case WidgetKind::elevation: {
        // The 1800 matches the time span of sampleProfile(); frame 0 falls at 1116 s.
        const double at = 1800 * (0.62 + 0.001 * frame);
        // Hides the engine reading declared above. Its x still places the position when empty;
        // only the texts are withheld.
        const auto reading = profile.at(at);
        return WidgetPainter::elevationProfile(
            600 * u, 112 * u, profile, reading.x, empty ? none : grouped(*reading.elevation * 3.28084),
            empty ? std::nullopt : std::optional("+" + grouped(1640 + frame)), "FT", accent);
    }
    case WidgetKind::trace: {
        const double position = 0.55 + 0.001 * frame;
        // Frame 0 gives sample 264. Frames 78 to 112 land on the missing samples 301 to 317, so
        // the dashes and no current point are passed, just as when empty.
        const auto index = static_cast<std::size_t>(position * 480);
        const auto now = trace.points[index];
        return WidgetPainter::trace(600 * u, 112 * u, "Speed", trace.points, position,
                                    empty || !now ? none : trace.format(now->y * trace.yMax, UnitSystem::imperial),
                                    trace.unit(UnitSystem::imperial), trace.format(trace.low, UnitSystem::imperial),
                                    trace.format(trace.high, UnitSystem::imperial), empty ? std::nullopt : now,
                                    trace.highPoint, trace.baseline(), accent);
    }
    case WidgetKind::lean:
        // Stays between -40.4 and -24.4, so the lean never changes side.
        return WidgetPainter::leanGauge(290 * u, 150 * u, empty ? std::nullopt : std::optional(-32.4 + 8 * wobble),
                                        accent);
    case WidgetKind::tachometer:
        return WidgetPainter::tachometer(290 * u, reading.rpm, rpmScale.max, rpmScale.redline, reading.rpmText,
                                         frame % 7 == 0, accent);
    case WidgetKind::gear:
        return WidgetPainter::gear(132 * u, 132 * u, reading.gear, accent);
    case WidgetKind::revDial:
        return WidgetPainter::revDial(290 * u, reading, accent);
    case WidgetKind::barDash:
        return WidgetPainter::barDash(460 * u, 140 * u, reading, accent);
    // Named instead of caught by a default, so a compiler that warns about unhandled enum values
    // can point out a newly added kind.
    case WidgetKind::map:
    case WidgetKind::gap:
        break;
    }
    return nullptr;
}

}  // namespace quarrow::samples
