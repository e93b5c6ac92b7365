/*
 * Builds overlay renderers from one synthetic ride and checks what they show at chosen instants:
 * as text per widget kind, as typed face contents and as rendered pixels. The helpers chain:
 * `items` places widgets, `lane` joins them to telemetry and extras, `single` wraps the lane in a
 * renderer, and `texts` or `content` reads the faces back. A renderer takes composition time,
 * while some case tables hold source time and subtract `kClipStart` before the call. The default
 * ride is built once and shared as const, so a test that needs other data copies it or makes a
 * ride of its own.
 */
#include "QuarrowKit/Widgets/OverlayRenderer.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"
#include "QuarrowKit/Widgets/Zones.h"
#include "Support/PinnedLocale.h"
#include "SyntheticRide.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace quarrow {
namespace {

using enum WidgetKind;

constexpr double kClipStart = 20;  // composition time t shows source time 20 + t
// Doubles as the sign of an untinted widget: tests compare accents and label colours with it to
// tell the lane's own colour from a zone, redline or second-rider colour.
const gfx::Color kLaneColour = OverlayColor::orange.cgColor();

// A function-local static is built on first use, and its initialisation is thread-safe. `series`
// and `extras` both derive from this one ride, so telemetry and activity values describe the same
// instants.
const testing::SyntheticRide& synthetic() {
    static const testing::SyntheticRide ride;
    return ride;
}

// Callers get the same shared series each time, so building many lanes doesn't rebuild the
// telemetry.
std::shared_ptr<const TelemetrySeries> series() {
    static const auto made = synthetic().series();
    return made;
}

// Returned by reference and const: a test that alters the extras must first take a copy, as the
// gradient test does, or it would change what later tests see.
const RideExtras& extras() {
    static const RideExtras made = synthetic().extras();
    return made;
}

// Every widget sits at the origin in its default slot's size. The rectangles overlap, which
// doesn't matter here because each face yields a picture of its own. Faces are expected in the
// order of `kinds`.
std::vector<PlacedWidget> items(const std::vector<WidgetKind>& kinds) {
    std::vector<PlacedWidget> placed;
    for (const WidgetKind kind : kinds) {
        const base::Size size = OverlayLayout::size(kind, defaultSlot(kind));
        placed.push_back({kind, {0, 0, size.width, size.height}});
    }
    return placed;
}

// Follows the order of `enumCases`, which the drop-out test relies on when it compares whole lists
// of kinds.
std::vector<WidgetKind> allKinds() {
    std::vector<WidgetKind> kinds;
    for (const auto& entry : enumCases(WidgetKind{})) kinds.push_back(entry.value);
    return kinds;
}

// The time map starts at source 20 and runs for 280 s, so it ends at source 300. `clipStart` is
// separate from it: moving it changes where distance, average and timer begin to count, but not
// which source instant a composition time shows.
LaneOverlay lane(std::vector<WidgetKind> kinds, RideExtras rideExtras = extras(),
                 std::shared_ptr<const TelemetrySeries> laneSeries = series(), double clipStart = kClipStart) {
    return {.series = std::move(laneSeries),
            .timeMap = TimeMap::linear(kClipStart, 280),
            .clipStart = clipStart,
            .color = kLaneColour,
            .gaugeMax = 80,
            .items = items(kinds),
            .extras = std::move(rideExtras)};
}

// Sets no global items, alignment or shared map, so each face comes from the one lane.
OverlayRenderer single(LaneOverlay only, OverlayConfig config = {}) {
    return {.config = std::move(config), .lanes = {std::move(only)}};
}

/// Every face's texts, joined with " | ", by kind.
std::map<WidgetKind, std::string> texts(const OverlayRenderer& renderer, double at) {
    // A kind without a face gets no key. Looking it up with `at()` then throws and fails the test,
    // and comparing the whole map also proves which kinds are absent. If a kind appeared twice,
    // the later face would win.
    std::map<WidgetKind, std::string> joined;
    for (const WidgetFace& face : renderer.faces(at)) {
        std::string line;
        for (const std::string& text : face.texts()) line += (line.empty() ? "" : " | ") + text;
        joined[face.kind] = line;
    }
    return joined;
}

/// What the face of `kind` shows at `at`; an empty record (and a failure) when there is none.
template <class Content>
Content content(const OverlayRenderer& renderer, double at, WidgetKind kind) {
    // Takes the first face of that kind. `std::get` throws if the face holds a different content
    // type, so naming the wrong `Content` fails the test instead of returning a default record.
    for (const WidgetFace& face : renderer.faces(at)) {
        if (face.kind == kind) return std::get<Content>(face.content);
    }
    // Records a failure without ending the test, so the caller's checks go on against the empty
    // record and may fail as well.
    ADD_FAILURE() << "no face of kind " << base::storedText(kind);
    return {};
}

// `includeStops` selects between the average over all elapsed time and the one over moving time,
// which also changes the label from "Avg speed" to "Moving avg".
OverlayConfig config(UnitSystem units, bool includeStops = true) {
    OverlayConfig made;
    made.units = units;
    made.averageIncludesStops = includeStops;
    return made;
}

// At 45 km/h the ride covers 12.5 m a second, so 40 s gives 500 m: 0.50 km or 0.31 mi. At 180 s
// the minute's stop leaves 120 s of riding and 1,500 m, and 1,500 m over 180 s is 30 km/h. Past
// the map's end, source 300 less the clip start of 20 is 280 s, shown as 4:40.0.
TEST(OverlayRenderer, TripValuesInBothUnitSystems) {
    const testing::PinnedLocale locale("en_US", "UTC");
    struct Case {
        const char* name;
        OverlayConfig config;
        double clipStart;
        double at;
        // Lists just the kinds a case is about. All four widgets are built each time, but those
        // left out here go unchecked.
        std::map<WidgetKind, std::string> expected;
    };
    const auto metric = config(UnitSystem::metric);
    const auto imperial = config(UnitSystem::imperial);
    const Case cases[] = {
        {"40 s into the clip at 45 km/h",
         metric,
         kClipStart,
         40,
         {{speedometer, "45 | KM/H"},
          {odometer, "0.50 | Distance | KM"},
          {averageSpeed, "45.0 | Avg speed | KM/H"},
          {timer, "0:40.0 | Time"}}},
        {"the same in miles",
         imperial,
         kClipStart,
         40,
         {{speedometer, "28 | MPH"},
          {odometer, "0.31 | Distance | MI"},
          {averageSpeed, "28.0 | Avg speed | MPH"},
          {timer, "0:40.0 | Time"}}},
        {"before the clip's in-point everything counts from zero",
         metric,
         30,
         5,
         {{odometer, "0.00 | Distance | KM"}, {averageSpeed, "0.0 | Avg speed | KM/H"}, {timer, "0:00.0 | Time"}}},
        {"an average over exactly one second is not taken yet",
         metric,
         kClipStart,
         1,
         {{averageSpeed, "0.0 | Avg speed | KM/H"}}},
        {"just past one second it is", metric, kClipStart, 1.5, {{averageSpeed, "45.0 | Avg speed | KM/H"}}},
        {"a minute's stop lowers the average that includes stops",
         metric,
         kClipStart,
         180,
         {{odometer, "1.50 | Distance | KM"}, {averageSpeed, "30.0 | Avg speed | KM/H"}, {timer, "3:00.0 | Time"}}},
        {"the moving average leaves it out: 1,500 m in about 121 s of moving",
         config(UnitSystem::metric, false),
         kClipStart,
         180,
         {{averageSpeed, "44.6 | Moving avg | KM/H"}}},
        {"past the end of the time map the ride's last mapped instant holds",
         metric,
         kClipStart,
         500,
         {{timer, "4:40.0 | Time"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto renderer =
            single(lane({speedometer, odometer, averageSpeed, timer}, extras(), series(), c.clipStart), c.config);
        const auto shown = texts(renderer, c.at);
        for (const auto& [kind, expected] : c.expected) EXPECT_EQ(shown.at(kind), expected) << base::storedText(kind);
    }
}

// Two decimals are used below 100 km and one from there on, judged before rounding. 99,996 m is
// 99.996 km, still below 100, so it keeps two decimals and reads 100.00; 100,080 m is 100.08 km
// and reads 100.1.
TEST(OverlayRenderer, DistanceDecimalsAreChosenOnTheUnroundedDistance) {
    testing::SyntheticRide fast;
    fast.duration = 1200;
    fast.speed = 90;
    // Equal bounds make an empty stop, placed far beyond the 1,200 s ride, so distance is simply
    // 90 m times the seconds. The ride reaches 108 km, enough to cross the 100 km limit.
    fast.stopFrom = fast.stopUntil = 1e9;
    const auto fastSeries = fast.series();
    struct Case {
        double at;  // 90 m a second from the clip's start
        const char* expected;
    };
    for (const Case& c : {Case{99990 / 90.0, "99.99"}, Case{99996 / 90.0, "100.00"}, Case{100080 / 90.0, "100.1"}}) {
        SCOPED_TRACE(c.expected);
        // Built directly, not through `lane`, because its time map must start at source 0 and last
        // the full 1,200 s. With `lane`, the time at which 100 km is reached would lie beyond the
        // map's end.
        const LaneOverlay fastLane{.series = fastSeries,
                                   .timeMap = TimeMap::linear(0, 1200),
                                   .color = kLaneColour,
                                   .items = items({odometer})};
        EXPECT_EQ(texts(single(fastLane, config(UnitSystem::metric)), c.at).at(odometer),
                  std::string(c.expected) + " | Distance | KM");
    }
}

TEST(OverlayRenderer, ActivityTilesWithZones) {
    const testing::PinnedLocale locale("en_US", "UTC");
    OverlayConfig zoned = config(UnitSystem::metric);
    zoned.ftp = 250;
    zoned.maxHeartRate = 190;
    // The expected zone numbers come from `Zones` itself, so this test covers how a tile uses and
    // words a zone, not where the zone bounds lie.
    const std::string powerZone = std::to_string(Zones::power(250, 250).number);
    const std::string oneReadingZone = std::to_string(Zones::power(300, 250).number);
    const std::string heartZone = std::to_string(Zones::heartRate(150, 190).number);
    struct Case {
        const char* name;
        OverlayConfig config;
        RideExtras extras;
        double source;
        std::map<WidgetKind, std::string> expected;
    };
    // Temperature is converted before it is rounded. The same reading shows as -1 °C and 31 °F,
    // while converting the rounded -1 would give 30.2 and so 30.
    const Case cases[] = {
        {"zones from the rider's numbers",
         zoned,
         extras(),
         60,
         {{power, "250 | Power \u00B7 Z" + powerZone + " | W"},
          {heartRate, "150 | Heart rate \u00B7 Z" + heartZone + " | BPM"},
          {cadence, "85 | Cadence | RPM"},
          {temperature, "-1 | Temperature | \u00B0C"}}},
        {"no zones without them",
         config(UnitSystem::imperial),
         extras(),
         60,
         {{power, "250 | Power | W"},
          {heartRate, "150 | Heart rate | BPM"},
          {temperature, "31 | Temperature | \u00B0F"}}},
        {"one power reading of three",
         zoned,
         extras(),
         275,
         {{power, "300 | Power \u00B7 Z" + oneReadingZone + " | W"}}},
        {"no power reading: no zone either", zoned, extras(), 260, {{power, "-- | Power | W"}}},
        {"without an activity",
         zoned,
         RideExtras{},
         60,
         {{power, "-- | Power | W"},
          {heartRate, "-- | Heart rate | BPM"},
          {cadence, "-- | Cadence | RPM"},
          {temperature, "-- | Temperature | \u00B0C"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto renderer = single(lane({power, heartRate, cadence, temperature}, c.extras), c.config);
        // The table holds source times and the renderer wants composition time: source 60 becomes
        // 40.
        const auto shown = texts(renderer, c.source - kClipStart);
        for (const auto& [kind, expected] : c.expected) EXPECT_EQ(shown.at(kind), expected) << base::storedText(kind);
    }
    // A zone tints its tile; without one the lane's colour stays.
    const auto zonedRenderer = single(lane({power, heartRate}), zoned);
    EXPECT_EQ(content<WidgetFace::Tile>(zonedRenderer, 40, power).accent, Zones::power(250, 250).color.cgColor());
    // Composition 240 is source 260, the instant without a power reading in the table above. The
    // rider's FTP is still set, so it is the absent reading that removes the tint.
    EXPECT_EQ(content<WidgetFace::Tile>(zonedRenderer, 240, power).accent, kLaneColour);
}

// `grade` is called directly first and takes source time, not composition time. The later checks
// go through the renderer, where a grade channel in the activity comes before the telemetry's own
// slope.
TEST(OverlayRenderer, GradientFromTheActivityElseTheTelemetry) {
    struct Case {
        const char* name;
        double climb;
        double at;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"a 10 % climb", 0.1, 60, 10},
        {"steeper than 40 % is held there", 0.6, 60, 40},
        {"downhill likewise", -0.6, 60, -40},
        {"standing still: too little distance", 0.1, 130, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::SyntheticRide ride;
        ride.climb = c.climb;
        const auto grade = OverlayRenderer::grade(*ride.series(), c.at);
        // Stops the test on a mismatch, so `*c.expected` below is read only when both sides hold a
        // value.
        ASSERT_EQ(grade.has_value(), c.expected.has_value());
        if (grade) {
            EXPECT_NEAR(*grade, *c.expected, 1e-6);
        }
    }
    // Telemetry without samples gives no grade, even though the series has a length.
    EXPECT_FALSE(OverlayRenderer::grade(TelemetrySeries(Telemetry{}, 100), 50));

    const auto metric = config(UnitSystem::metric);
    EXPECT_EQ(texts(single(lane({gradient}), metric), 40).at(gradient), "10.0 | Gradient | %");
    // Works on a copy, because the activity behind `extras()` is shared by the other tests.
    Activity graded = *extras().activity;
    graded.channels[ActivityMetric::grade] = std::vector<double>(graded.times.size(), 7.46);
    // Cuts a gap into the channel that covers source 60 but not source 20. At source 20 the
    // channel's 7.46 shows as 7.5; at source 60 the tile falls back to the telemetry's 10 % climb.
    for (std::size_t i = 30; i < 90; ++i) graded.channels[ActivityMetric::grade][i] = std::nan("");
    RideExtras withGrade = extras();
    withGrade.activity = std::make_shared<const Activity>(graded);
    EXPECT_EQ(texts(single(lane({gradient}, withGrade), metric), 0).at(gradient), "7.5 | Gradient | %");
    EXPECT_EQ(texts(single(lane({gradient}, withGrade), metric), 60 - kClipStart).at(gradient), "10.0 | Gradient | %");
    EXPECT_EQ(texts(single(lane({gradient}), metric), 130 - kClipStart).at(gradient), "-- | Gradient | %");
}

// RPM is rounded to the nearest 50 for display: 6,237 / 50 is 124.74, which rounds to 125, and 125
// × 50 is 6,250. The tint needs a reading above the redline, so exactly 10,800 keeps the lane
// colour.
TEST(OverlayRenderer, EngineReadoutsRoundRPMAndTintPastTheRedline) {
    const testing::PinnedLocale locale("en_US", "UTC");
    const auto renderer = single(lane({rpm, tachometer, gear, revDial, barDash}), config(UnitSystem::metric));
    struct Case {
        const char* name;
        double source;
        std::map<WidgetKind, std::string> expected;
        gfx::Color tileAccent;
        // Checked twice: as the RPM tile's `dim` and as the tachometer's `estimated`, which must
        // agree about a filled-in reading.
        bool dim;
    };
    const Case cases[] = {
        {"6,237 RPM shows to the nearest 50",
         30,
         {{rpm, "6,250 | Engine | RPM"},
          {tachometer, "6,250 | RPM"},
          {gear, "1"},
          {revDial, "45 | KM/H | 6,250 | RPM | 1"},
          {barDash, "45 | KM/H | 6,250 | RPM | 1"}},
         kLaneColour,
         false},
        {"exactly at the redline keeps the lane colour",
         55,
         {{rpm, "10,800 | Engine | RPM"}, {gear, "2"}},
         kLaneColour,
         false},
        {"past it turns red", 65, {{rpm, "10,850 | Engine | RPM"}}, WidgetPainter::redline, false},
        {"a filled-in RPM is dim", 75, {{rpm, "6,250 | Engine | RPM"}}, kLaneColour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double at = c.source - kClipStart;
        const auto shown = texts(renderer, at);
        for (const auto& [kind, expected] : c.expected) EXPECT_EQ(shown.at(kind), expected) << base::storedText(kind);
        const auto tile = content<WidgetFace::Tile>(renderer, at, rpm);
        EXPECT_EQ(tile.accent, c.tileAccent);
        EXPECT_EQ(tile.dim, c.dim);
        EXPECT_EQ(content<WidgetFace::Tachometer>(renderer, at, tachometer).estimated, c.dim);
    }
    // The over-redline blink changes every eighth of a second of source time.
    EXPECT_FALSE(content<WidgetFace::Engine>(renderer, 65 - kClipStart, revDial).reading.blink);
    // 65 s is 520 eighths and 65.125 s is 521, so the two instants lie in neighbouring phases of
    // the blink. Both are past the redline.
    EXPECT_TRUE(content<WidgetFace::Engine>(renderer, 65.125 - kClipStart, revDial).reading.blink);
    const auto reading = content<WidgetFace::Engine>(renderer, 10, barDash).reading;
    EXPECT_EQ(reading.maxRPM, 12000);
    EXPECT_EQ(reading.redline, 10800);

    // Without a reading the dials go, the RPM tile and the gear stay empty.
    const auto withoutEngine = single(lane({rpm, tachometer, gear, revDial, barDash}, RideExtras{}));
    const auto shown = texts(withoutEngine, 10);
    // Compares the whole map on purpose: the tachometer and both dials have no key, and an extra
    // face would fail here where single lookups would not notice it.
    EXPECT_EQ(shown, (std::map<WidgetKind, std::string>{{rpm, "-- | Engine | RPM"}, {gear, "\u2013"}}));
}

TEST(OverlayRenderer, ElevationAndTraceStrips) {
    const testing::PinnedLocale locale("en_US", "UTC");
    LaneOverlay strips = lane({elevation, trace, lean, gForce});
    // The profile spans source 20 to 220, less than the time map does. Composition -10 therefore
    // lies before it and 500 after it, and the position is held at 0 and 1.
    strips.profile = ElevationProfile::make(*series(), extras(), {kClipStart, 220}, 160);
    ASSERT_TRUE(strips.profile);
    // The trace is filled in by hand so that its bounds are known exactly. The lean strip shows
    // one limit, the larger lean to either side: 32 from -32 and 20, with no low text.
    TraceData leanTrace;  // a ride that leaned 32° left at most and 20° right
    leanTrace.channel = TraceChannel::lean;
    leanTrace.times = {kClipStart, 220};
    leanTrace.points = {base::Point{0, 0}, base::Point{1, 1}};
    leanTrace.low = -32;
    leanTrace.high = 20;
    leanTrace.yMin = -32;
    leanTrace.yMax = 32;
    strips.trace = leanTrace;
    const auto renderer = single(strips, config(UnitSystem::metric));

    const auto before = content<WidgetFace::Elevation>(renderer, -10, elevation);
    EXPECT_EQ(before.position, 0);
    EXPECT_EQ(before.gain, "+0");
    const auto after = content<WidgetFace::Elevation>(renderer, 500, elevation);
    EXPECT_EQ(after.position, 1);
    // 240 s of riding at 1.25 m up a second, less the 60 s stop, then less the part before the profile.
    EXPECT_EQ(after.gain, "+" + grouped(strips.profile->gain.back()));
    // The profile's 200 s hold the whole 60 s stop, leaving 140 s at 1.25 m a second, or 175 m.
    // The tolerance of 5 m allows for sampling.
    EXPECT_NEAR(strips.profile->gain.back(), (200 - 60) * 1.25, 5);
    EXPECT_EQ(after.unit, "M");

    const auto strip = content<WidgetFace::Trace>(renderer, 100, trace);
    EXPECT_EQ(strip.title, "Lean angle");
    EXPECT_EQ(strip.low, std::nullopt);
    EXPECT_EQ(strip.high, "32\u00B0");
    // Composition 100 is source 120, and (120 - 20) / (220 - 20) is 0.5.
    EXPECT_DOUBLE_EQ(strip.position, 0.5);
    const double leanNow = *extras().motion.at(DataLaneKind::lean).value(100 + kClipStart);
    EXPECT_EQ(strip.value, leanTrace.format(leanNow, UnitSystem::metric));
    ASSERT_TRUE(strip.now);
    // The current point is scaled from `yMin` to `yMax`, a span of 64 from -32, so an upright 0°
    // would sit at 0.5.
    EXPECT_DOUBLE_EQ(strip.now->y, (leanNow + 32) / 64);

    const auto shown = texts(renderer, 100);
    EXPECT_EQ(shown.at(gForce),
              base::formatted("%.2f", *extras().motion.at(DataLaneKind::gForce).value(120)) + " | G-force | G");
    // The lean widget shows the angle without its sign. `starts_with` leaves the text after the
    // separator unchecked.
    EXPECT_TRUE(shown.at(lean).starts_with(plainInteger(std::abs(leanNow)) + "\u00B0 | "));

    // A speed trace without a fix has no value and no current point; its low text is there.
    TraceData speedTrace = leanTrace;
    speedTrace.channel = TraceChannel::speed;
    speedTrace.low = 0;
    // Speed limits are in metres a second and the strip converts them to the chosen units: 12.5 ×
    // 3.6 is the 45 expected below.
    speedTrace.high = 12.5;
    speedTrace.yMin = 0;
    speedTrace.yMax = 12.5;
    LaneOverlay noFix = lane({trace}, RideExtras{}, std::make_shared<const TelemetrySeries>(Telemetry{}, 300));
    noFix.trace = speedTrace;
    const auto blind = content<WidgetFace::Trace>(single(noFix, config(UnitSystem::metric)), 100, trace);
    EXPECT_EQ(blind.value, "--");
    EXPECT_EQ(blind.now, std::nullopt);
    EXPECT_EQ(blind.low, "0");
    EXPECT_EQ(blind.high, "45");
}

TEST(OverlayRenderer, GapTexts) {
    // Two marks tie rider A's time to rider B's, with B's time interpolated between them. For
    // `marks(100, 110)` at A's 50, B's time is 55: B needs 5 s longer to get there, so A is ahead.
    // With 90 it is 45, and B leads.
    const auto marks = [](double aEnd, double bEnd) {
        RideAlignment alignment;
        alignment.method = RideAlignment::Method::manual;
        alignment.aEnd = aEnd;
        alignment.marks = {SyncMark(0, 0), SyncMark(aEnd, bEnd)};
        return alignment;
    };
    // Differs from the lane colour and from the cyan used when there is no second lane, so the
    // label's colour shows which source it came from.
    const gfx::Color riderB{0.2, 0.4, 1, 1};
    struct Case {
        const char* name;
        std::optional<RideAlignment> alignment;
        // The second rider can lack a lane: the gap still comes from the alignment and the names,
        // and only B's colour needs a substitute.
        int lanes;
        double at;  // rider A's time
        std::pair<std::string, std::string> names;
        std::string expected;
        gfx::Color labelColour;
    };
    const Case cases[] = {
        {"no alignment", std::nullopt, 2, 50, {"Anna", "Ben"}, "-- | GAP", gfx::Color::white(0.6)},
        {"outside the marks", marks(100, 110), 2, 150, {"Anna", "Ben"}, "-- | GAP", gfx::Color::white(0.6)},
        {"B five seconds behind", marks(100, 110), 2, 50, {"Anna", "Ben"}, "+5.00 s | ANNA AHEAD", kLaneColour},
        {"B five seconds ahead", marks(100, 90), 2, 50, {"Anna", "Ben"}, "+5.00 s | BEN AHEAD", riderB},
        {"with one lane B takes the second rider colour",
         marks(100, 90),
         1,
         50,
         {"Anna", "Ben"},
         "+5.00 s | BEN AHEAD",
         OverlayColor::cyan.cgColor()},
        {"below 0.05 s it is even", marks(1, 1.04), 2, 1, {"Anna", "Ben"}, "+0.04 s | EVEN", gfx::Color::white(0.9)},
        {"0.05 s has a leader", marks(1, 1.05), 2, 1, {"Anna", "Ben"}, "+0.05 s | ANNA AHEAD", kLaneColour},
        {"names in capitals whatever their case",
         marks(100, 110),
         2,
         50,
         {"zo\u00EB", "ben"},
         "+5.00 s | ZO\u00CB AHEAD",
         kLaneColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LaneOverlay> lanes;
        for (int k = 0; k < c.lanes; ++k) {
            // The lanes carry no items, so the gap is the only face. Their map starts at source 0,
            // which makes the composition time equal to rider A's time.
            lanes.push_back(
                {.series = series(), .timeMap = TimeMap::linear(0, 300), .color = k == 0 ? kLaneColour : riderB});
        }
        const OverlayRenderer renderer{
            .lanes = lanes, .globalItems = items({gap}), .alignment = c.alignment, .names = c.names};
        EXPECT_EQ(texts(renderer, c.at).at(gap), c.expected);
        EXPECT_EQ(content<WidgetFace::Gap>(renderer, c.at, gap).labelColor, c.labelColour);
    }
}

TEST(OverlayRenderer, KindsThatNeedWhatTheLaneLacksDropOut) {
    const auto kindsOf = [](const OverlayRenderer& renderer) {
        std::vector<WidgetKind> kinds;
        for (const WidgetFace& face : renderer.faces(40)) kinds.push_back(face.kind);
        return kinds;
    };
    // No GPS at all: the speed widgets and the map go; without the extras the engine dials, the strips and the
    // label go too; a gap belongs to no lane.
    auto blind = lane(allKinds(), RideExtras{}, std::make_shared<const TelemetrySeries>(Telemetry{}, 300));
    // The map is made from the real ride although the lane's telemetry is empty. The lane thus has
    // a picture to show, and the map still drops out for want of GPS.
    blind.map = MapWidget::make({320, 320}, 1, {{series(), TimeMap::linear(0, 300), kLaneColour, {0, 300}}},
                                MapStyle::route, kLaneColour);
    EXPECT_EQ(kindsOf(single(blind)), (std::vector<WidgetKind>{timer, power, heartRate, cadence, temperature, gradient,
                                                               lean, gForce, rpm, gear}));
    const auto shown = texts(single(blind), 40);
    EXPECT_EQ(shown.at(timer), "0:40.0 | Time");
    EXPECT_EQ(shown.at(gradient), "-- | Gradient | %");
    EXPECT_EQ(shown.at(lean), "--");

    // With everything, every kind but the gap draws, in the items' order.
    auto full = lane(allKinds());
    full.map = blind.map;
    full.label = WidgetPainter::label(54, "Anna", std::nullopt, kLaneColour);
    full.profile = ElevationProfile::make(*series(), extras(), {kClipStart, 220}, 160);
    full.trace = TraceData::make(TraceChannel::speed, *series(), extras(), {kClipStart, 220}, 480);
    std::vector<WidgetKind> everyKindButGap = allKinds();
    std::erase(everyKindButGap, gap);
    const OverlayRenderer renderer = single(full);
    EXPECT_EQ(kindsOf(renderer), everyKindButGap);

    // Each picture has its rectangle's size, but for the label, drawn as it was prepared.
    const auto images = renderer.render(40);
    // Guards the indexing below, which pairs picture i with kind i and relies on `render` keeping
    // the order of the faces.
    ASSERT_EQ(images.size(), everyKindButGap.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(base::storedText(everyKindButGap[i]));
        ASSERT_TRUE(images[i].image);
        if (everyKindButGap[i] == label) {
            EXPECT_EQ(images[i].image, full.label);
            continue;
        }
        // Fractional sizes round up to whole pixels, so a width of 100.2 would need 101 and
        // nothing is cut off at the edge.
        EXPECT_EQ(images[i].image->width(), static_cast<int>(std::ceil(images[i].rect.width)));
        EXPECT_EQ(images[i].image->height(), static_cast<int>(std::ceil(images[i].rect.height)));
    }
    // A lane without items is skipped; the global items come after the lanes.
    const OverlayRenderer twoLanes{
        .lanes = {lane({}), lane({timer})}, .globalItems = items({map, gap}), .sharedMap = blind.map};
    EXPECT_EQ(kindsOf(twoLanes), (std::vector<WidgetKind>{timer, map, gap}));
}

// Calls the same const renderer from four threads at one instant and compares each result, byte
// for byte, with a picture set drawn beforehand on the test's own thread.
TEST(OverlayRenderer, DrawsTheSameFramesFromSeveralThreadsAtOnce) {
    auto full = lane({speedometer, odometer, timer, map, rpm, revDial});
    full.map = MapWidget::make({320, 320}, 1, {{series(), full.timeMap, kLaneColour, {kClipStart, 220}}},
                               MapStyle::route, kLaneColour);
    const OverlayRenderer renderer = single(full);
    const auto bytes = [&](double at) {
        std::vector<std::vector<std::uint8_t>> pictures;
        for (const OverlayImage& image : renderer.render(at)) {
            const auto view = image.image->view();
            std::vector<std::uint8_t> picture;
            // Copies row by row, four bytes a pixel, so that any padding between rows stays out of
            // the comparison.
            for (int y = 0; y < view.height; ++y)
                picture.insert(picture.end(), view.row(y), view.row(y) + 4 * view.width);
            pictures.push_back(std::move(picture));
        }
        return pictures;
    };
    const auto expected = bytes(77.7);
    // Sized before the threads start and never resized, so the references they hold stay valid.
    // Each thread writes to its own element, which needs no lock.
    std::vector<std::vector<std::vector<std::uint8_t>>> drawn(4);
    {
        // The inner scope matters: a `jthread` joins when destroyed, so every result is complete
        // before the comparison after the closing brace. Without it the results could be read
        // while still being written.
        std::vector<std::jthread> threads;
        for (auto& result : drawn) threads.emplace_back([&] { result = bytes(77.7); });
    }
    // Compared as a plain bool, so a failure doesn't print the pictures' bytes.
    for (const auto& result : drawn) EXPECT_TRUE(result == expected);
}

}  // namespace
}  // namespace quarrow
