/*
 * Works out what each overlay widget shows at one composition time and turns the results into
 * images. faces() builds one LaneInstant per lane, which maps the time to the lane's source time
 * and samples its telemetry once, so that the lane's widgets agree with each other; its face()
 * then chooses the content for each widget. Widgets shared by the lanes, the common map and the
 * gap, follow after the lanes. render() draws the faces in that order and leaves out those that
 * give no image.
 */
#include "QuarrowKit/Widgets/OverlayRenderer.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"
#include "QuarrowKit/Widgets/Zones.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

// Stands in the place of a value wherever a reading is missing, so the widget keeps its place
// instead of vanishing.
const std::string kNone = "--";

/// The display units of one call.
struct Units {
    double speedFactor;  // from metres per second
    std::string speed;
    // Distances are divided by this, while speeds and heights are multiplied by their factors:
    // 5000 metres over 1000 is 5 KM, and 10 metres per second times 3.6 is 36 KM/H.
    double distanceDivisor;  // metres per display unit
    std::string distance;
    double heightFactor;  // from metres
    std::string height;
    std::string temperature;
    bool imperial;

    explicit Units(UnitSystem system)
        : speedFactor(system == UnitSystem::imperial ? 2.236936 : 3.6),
          speed(system == UnitSystem::imperial ? "MPH" : "KM/H"),
          distanceDivisor(system == UnitSystem::imperial ? 1609.344 : 1000),
          distance(system == UnitSystem::imperial ? "MI" : "KM"),
          heightFactor(system == UnitSystem::imperial ? 3.28084 : 1),
          height(system == UnitSystem::imperial ? "FT" : "M"),
          temperature(system == UnitSystem::imperial ? "\u00B0F" : "\u00B0C"),
          imperial(system == UnitSystem::imperial) {}
};

std::string integerOr(std::optional<double> value) { return value ? plainInteger(*value) : kNone; }

/// RPM as the engine gauges show it: grouped, to the nearest 50.
std::string rpmText(std::optional<double> rpm) { return rpm ? grouped(std::round(*rpm / 50) * 50) : kNone; }

// Without a zone the widget keeps the lane's own colour.
gfx::Color zoneColour(const std::optional<Zones::Zone>& zone, gfx::Color lane) {
    return zone ? zone->color.cgColor() : lane;
}

std::string zoneLabel(std::string label, const std::optional<Zones::Zone>& zone) {
    return zone ? label + " \u00B7 Z" + std::to_string(zone->number) : label;
}

/// Everything a lane's widgets read at one instant.
struct LaneInstant {
    // These three are references, so an instant must not outlive the config, units and lane it was
    // built from.
    const OverlayConfig& config;
    const Units& units;
    const LaneOverlay& lane;
    double t;  // composition seconds
    double s;  // source seconds
    TelemetryState now;
    bool valid;
    bool fix;
    double tripDistance;
    double elapsed;
    double average;  // display speed units
    bool blink;

    LaneInstant(const OverlayConfig& config, const Units& units, const LaneOverlay& lane, double t)
        : config(config), units(units), lane(lane), t(t), s(lane.timeMap.source(t)) {
        valid = lane.series && lane.series->isValid();
        // A lane without a series reads from this empty one, so the sampling below needs no null
        // checks. `valid` is already false then, which keeps `fix` false too.
        static const TelemetrySeries noGPS(Telemetry{}, 0);
        const TelemetrySeries& series = lane.series ? *lane.series : noGPS;
        now = series.state(s);
        const TelemetryState start = series.state(lane.clipStart);
        fix = valid && now.hasFix;
        // Totals count from the start of the clip, not of the recording. Source times before the
        // clip start would give negative differences, hence the floor at zero here and below.
        tripDistance = std::max(now.distance - start.distance, 0.0);
        const double moving = std::max(now.movingTime - start.movingTime, 0.0);
        elapsed = std::max(s - lane.clipStart, 0.0);
        // Either all the time since the clip start or only the time in motion. 100 metres over 20
        // seconds is 5 metres per second, shown as 18 in KM/H; with a base of one second or less
        // the average stays 0, which also avoids dividing by zero.
        const double base = config.averageIncludesStops ? elapsed : moving;
        average = base > 1 ? tripDistance / base * units.speedFactor : 0;
        // Changes every eighth of a source second: 0.30 gives 2 and false, 0.40 gives 3 and true.
        // It follows from the time alone, so rendering the same instant again gives the same
        // phase. Comparing with 0 instead of 1 also handles negative times, where the remainder
        // can be -1.
        blink = base::clampedCast<long long>(std::floor(8 * s)) % 2 != 0;
    }

    WidgetFace::Tile tile(std::string label, std::string value, std::optional<std::string> unit) const {
        return {std::move(label), std::move(value), std::move(unit), lane.color, false};
    }

    OverlayConfig::RPMScale rpmScale() const {
        // Passes 0 as the maximum when the lane has no engine.
        return config.rpmScale(lane.extras.engine ? lane.extras.engine->profile.maxRPM : 0);
    }

    std::optional<double> gradient() const {
        const RideExtras& extras = lane.extras;
        if (extras.activity) {
            // A recorded grade takes precedence; when the activity has none at this time, the
            // slope is worked out from the telemetry series instead.
            if (const auto grade = extras.value(ActivityMetric::grade, s)) return grade;
        }
        return lane.series ? OverlayRenderer::grade(*lane.series, s) : std::nullopt;
    }

    std::optional<double> motion(DataLaneKind kind) const {
        const auto found = lane.extras.motion.find(kind);
        if (found == lane.extras.motion.end()) return std::nullopt;
        return found->second.value(s);
    }

    WidgetPainter::EngineReading engineReading() const {
        const RideExtras& extras = lane.extras;
        const auto rpm = extras.rpm(s);
        const auto scale = rpmScale();
        // Only the speed depends on a GPS fix; the engine values are passed on without one.
        return {fix ? plainInteger(now.speed * units.speedFactor) : kNone,
                units.speed,
                rpm,
                rpmText(rpm),
                scale.max,
                scale.redline,
                extras.gear(s),
                extras.rpmEstimated(s),
                blink};
    }

    WidgetFace::Trace trace(const TraceData& data) const {
        const UnitSystem system = config.units;
        const auto value = lane.series ? TraceData::value(data.channel, *lane.series, lane.extras, s) : std::nullopt;
        // The trace must hold at least one time, since front() and back() are undefined on an
        // empty list.
        const double first = data.times.front(), last = data.times.back();
        // Fraction of the trace already passed, held at its ends outside the recorded times. A
        // trace with a single time would divide by zero, so it stays at 0.
        const double position = first < last ? std::clamp((s - first) / (last - first), 0.0, 1.0) : 0;
        // Lean has no low label, and its high label is the larger lean to either side: a range
        // from -42 to 35 is labelled with 42.
        const bool lean = data.channel == TraceChannel::lean;
        WidgetFace::Trace face{
            &data,
            std::string(base::title(data.channel)),
            position,
            value ? data.format(*value, system) : kNone,
            data.unit(system),
            lean ? std::nullopt : std::optional(data.format(data.low, system)),
            data.format(lean ? std::max(std::abs(data.low), std::abs(data.high)) : data.high, system),
            std::nullopt,
            lane.color};
        if (value) {
            // The height of the marker as a fraction of the vertical range: 150 in a range from 0
            // to 200 gives 0.75. A flat range has no span to divide by and puts the marker at 0.
            // Without a value the marker is left out.
            const double span = data.yMax - data.yMin;
            face.now = base::Point{position, span > 0 ? std::clamp((*value - data.yMin) / span, 0.0, 1.0) : 0};
        }
        return face;
    }

    /// The face of one item; nothing for a kind that draws nothing here.
    std::optional<WidgetFace> face(WidgetKind kind, const base::Rect& rect) const {
        using Content = decltype(WidgetFace::content);
        // Wraps any of the content types together with this widget's kind and rectangle, so each
        // case supplies only its content.
        const auto made = [&](Content content) { return WidgetFace{kind, rect, std::move(content)}; };
        const RideExtras& extras = lane.extras;
        const gfx::Color colour = lane.color;
        switch (kind) {
        case WidgetKind::speedometer:
            return made(WidgetFace::Speedometer{fix ? std::optional(now.speed * units.speedFactor) : std::nullopt,
                                                lane.gaugeMax, units.speed, colour});
        case WidgetKind::odometer: {
            const double distance = tripDistance / units.distanceDivisor;
            // Two decimals below 100 display units and one from there on, which limits the growth
            // of the text: 9.876 becomes 9.88 and 123.46 becomes 123.5.
            return made(tile("Distance", fix ? base::formatted(distance < 100 ? "%.2f" : "%.1f", distance) : kNone,
                             units.distance));
        }
        case WidgetKind::averageSpeed:
            return made(tile(config.averageIncludesStops ? "Avg speed" : "Moving avg",
                             fix ? base::formatted("%.1f", average) : kNone, units.speed));
        case WidgetKind::timer:
            return made(tile("Time", TimeFormat::clock(elapsed, true), std::nullopt));
        case WidgetKind::map:
            if (!lane.map) return std::nullopt;
            return made(WidgetFace::Map{lane.map.get(), t});
        case WidgetKind::gap:
            // The gap compares riders, so it belongs to no lane; faces() builds it from the global
            // items.
            return std::nullopt;
        case WidgetKind::label:
            if (!lane.label) return std::nullopt;
            return made(WidgetFace::Picture{lane.label});
        case WidgetKind::power: {
            const auto watts = extras.power3s(s);
            // A zone needs both a reading and the rider's configured threshold. With either
            // missing, the tile keeps its plain label and the lane's colour.
            const auto zone = watts && config.ftp ? std::optional(Zones::power(*watts, *config.ftp)) : std::nullopt;
            auto face = tile(zoneLabel("Power", zone), integerOr(watts), "W");
            face.accent = zoneColour(zone, colour);
            return made(face);
        }
        case WidgetKind::heartRate: {
            const auto bpm = extras.value(ActivityMetric::heartRate, s);
            const auto zone =
                bpm && config.maxHeartRate ? std::optional(Zones::heartRate(*bpm, *config.maxHeartRate)) : std::nullopt;
            auto face = tile(zoneLabel("Heart rate", zone), integerOr(bpm), "BPM");
            face.accent = zoneColour(zone, colour);
            return made(face);
        }
        case WidgetKind::cadence:
            return made(tile("Cadence", integerOr(extras.value(ActivityMetric::cadence, s)), "RPM"));
        case WidgetKind::temperature: {
            auto celsius = extras.value(ActivityMetric::temperature, s);
            // Converted before rounding to an integer, so 20 degrees Celsius shows as 68.
            if (celsius && units.imperial) *celsius = *celsius * 9 / 5 + 32;
            return made(tile("Temperature", integerOr(celsius), units.temperature));
        }
        case WidgetKind::elevation: {
            if (!lane.profile) return std::nullopt;
            const ElevationProfile::Reading reading = lane.profile->at(s);
            return made(WidgetFace::Elevation{
                &*lane.profile, reading.x, reading.elevation ? grouped(*reading.elevation * units.heightFactor) : kNone,
                reading.gain ? std::optional("+" + grouped(*reading.gain * units.heightFactor)) : std::nullopt,
                units.height, colour});
        }
        case WidgetKind::gradient: {
            const auto grade = gradient();
            return made(tile("Gradient", grade ? base::formatted("%.1f", *grade) : kNone, "%"));
        }
        case WidgetKind::lean:
            return made(WidgetFace::Lean{motion(DataLaneKind::lean), colour});
        case WidgetKind::gForce: {
            const auto g = motion(DataLaneKind::gForce);
            return made(tile("G-force", g ? base::formatted("%.2f", *g) : kNone, "G"));
        }
        case WidgetKind::trace:
            if (!lane.trace) return std::nullopt;
            return made(trace(*lane.trace));
        case WidgetKind::tachometer: {
            // Without an engine this gauge disappears, whereas the plain rpm tile below stays and
            // shows the placeholder.
            if (!extras.engine) return std::nullopt;
            const auto rpm = extras.rpm(s);
            const auto scale = rpmScale();
            return made(
                WidgetFace::Tachometer{rpm, scale.max, scale.redline, rpmText(rpm), extras.rpmEstimated(s), colour});
        }
        case WidgetKind::rpm: {
            const auto rpm = extras.rpm(s);
            auto face = tile("Engine", rpmText(rpm), "RPM");
            // Only readings strictly above the redline change the accent; one exactly on it keeps
            // the lane's colour.
            if (rpm && *rpm > rpmScale().redline) face.accent = WidgetPainter::redline;
            face.dim = extras.rpmEstimated(s);
            return made(face);
        }
        case WidgetKind::gear:
            return made(WidgetFace::Gear{extras.gear(s), colour});
        case WidgetKind::revDial:
        case WidgetKind::barDash:
            // Both kinds get the same content, and the kind stored in the face is what tells them
            // apart.
            if (!extras.engine) return std::nullopt;
            return made(WidgetFace::Engine{engineReading(), colour});
        }
        return std::nullopt;
    }
};

}  // namespace

std::vector<WidgetFace> OverlayRenderer::faces(double at) const {
    const Units units(config.units);
    std::vector<WidgetFace> faces;
    for (const LaneOverlay& lane : lanes) {
        // Skipped before the instant is built, which would sample the series for nothing.
        if (lane.items.empty()) continue;
        const LaneInstant instant(config, units, lane, at);
        for (const auto& [kind, rect] : lane.items) {
            // A lane without valid telemetry loses only the widgets that need GPS; the others,
            // such as a timer or heart rate, are still offered to face().
            if (!instant.valid && needsGPS(kind)) continue;
            if (auto face = instant.face(kind, rect)) faces.push_back(std::move(*face));
        }
    }
    for (const auto& [kind, rect] : globalItems) {
        // A shared map that is absent, or any other kind among the global items, adds no face.
        if (kind == WidgetKind::map && sharedMap) {
            faces.push_back({kind, rect, WidgetFace::Map{sharedMap.get(), at}});
        } else if (kind == WidgetKind::gap) {
            faces.push_back({kind, rect, gapFace(at)});
        }
    }
    return faces;
}

WidgetFace::Gap OverlayRenderer::gapFace(double at) const {
    // The gap is looked up at the first lane's source time, not at composition time, so it needs
    // both an alignment and at least one lane.
    const auto gap =
        alignment && !lanes.empty() ? alignment->gap(lanes.front().timeMap.source(at)) : std::optional<double>();
    // Prefers the colour of the rider's lane, then the configured rider colour, then white, so an
    // index beyond both lists is still valid.
    const auto riderColour = [&](std::size_t index) {
        if (lanes.size() > index) return lanes[index].color;
        return config.riderColors.size() > index ? config.riderColors[index].cgColor() : OverlayColor::white.cgColor();
    };
    if (!gap) return {"GAP", gfx::Color::white(0.6), kNone, gfx::Color::white(0.8)};
    const std::string value = base::formatted("+%.2f s", std::abs(*gap));
    // A gap this small names no leader but still shows its size: 0.04 gives EVEN with +0.04 s.
    if (std::abs(*gap) < 0.05) return {"EVEN", gfx::Color::white(0.9), value, gfx::Color::white()};
    // The sign only picks the leader, as the text shows the absolute value. A gap of -1.5 shows
    // +1.50 s with the second name and the colour at index 1.
    const bool aAhead = *gap > 0;
    return {base::uppercased((aAhead ? names.first : names.second) + " AHEAD"), riderColour(aAhead ? 0 : 1), value,
            gfx::Color::white()};
}

std::vector<OverlayImage> OverlayRenderer::render(double at) const {
    std::vector<OverlayImage> images;
    for (const WidgetFace& face : faces(at)) {
        if (auto image = face.image()) images.push_back({std::move(image), face.rect});
    }
    return images;
}

std::optional<double> OverlayRenderer::grade(const TelemetrySeries& series, double at) {
    if (!series.isValid()) return std::nullopt;
    // The slope is taken across ten seconds centred on `at`, which evens out noise in single
    // altitude readings.
    const TelemetryState a = series.state(at - 5);
    const TelemetryState b = series.state(at + 5);
    const double run = b.distance - a.distance;
    // Over 15 metres or less, small altitude errors would turn into steep grades. Written as a
    // negated comparison, the test also rejects a run that is not a number.
    if (!(run > 15) || !a.hasFix || !b.hasFix) return std::nullopt;
    // A climb of 6 metres over a run of 120 gives 5 percent; steeper results are held at 40 either
    // way.
    return std::clamp((b.alt - a.alt) / run * 100, -40.0, 40.0);
}

}  // namespace quarrow
