/*
 * Checks the overlay settings: how they are written to and read from JSON, and how the values used
 * for drawing are derived from them. Reading follows two rules. Bad values under "layout",
 * "traceChannel" and "redline" fall back without harm to the rest, while a bad value under another
 * tested key rejects the whole record. Numbers are stored as given and only limited by
 * widgetScale, fixedGaugeMax and rpmScale when asked for, so the tests check both sides
 * separately. Colours in hex and the command-line names of trace channels are covered at the end.
 */
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include "Platform/Foundation/Json.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

base::Json parsed(std::string_view text) { return base::parseJson(text); }

// Gives the keys in the order the object iterates them, so the comparison covers the order as well
// as the set.
std::vector<std::string> keysOf(const base::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Optional settings such as the logo, the redline and the layout are left out while unset, so a
// new optional field must not add a key to the default record.
TEST(OverlayConfig, DefaultIsStoredWithExactlySevenKeysAndReadsBackEqual) {
    const OverlayConfig config;
    const auto stored = config.toJson();
    EXPECT_EQ(keysOf(stored), (std::vector<std::string>{"accent", "averageIncludesStops", "mapStyle", "riderColors",
                                                        "scale", "units", "widgets"}));
    EXPECT_EQ(stored["widgets"], parsed(R"(["averageSpeed", "cadence", "gap", "heartRate", "label", "map",
                                             "odometer", "power", "speedometer", "timer"])"));
    EXPECT_EQ(stored["accent"], parsed(R"({"r": 1.0, "g": 0.478, "b": 0.102, "a": 1.0})"));
    EXPECT_EQ(OverlayConfig::fromJson(stored), config);
    // An empty object reads as the default configuration: every top-level key may be absent.
    EXPECT_EQ(OverlayConfig::fromJson(base::Json::object()), config);
}

// Files already saved depend on this form: sorted keys, no spaces, and whole numbers written with
// ".0".
TEST(OverlayConfig, DefaultWritesTheseExactBytes) {
    EXPECT_EQ(
        testing::expectStoredBytes(
            OverlayConfig(),
            R"({"accent":{"a":1.0,"b":0.102,"g":0.478,"r":1.0},"averageIncludesStops":true,"mapStyle":"route",)"
            R"("riderColors":[{"a":1.0,"b":0.102,"g":0.478,"r":1.0},{"a":1.0,"b":0.933,"g":0.827,"r":0.133}],)"
            R"("scale":1.0,"units":"imperial","widgets":["averageSpeed","cadence","gap","heartRate","label","map",)"
            R"("odometer","power","speedometer","timer"]})"),
        OverlayConfig());
    const OverlayColor colour{0.1, 1, 0, 0.333};
    EXPECT_EQ(testing::expectStoredBytes(colour, R"({"a":0.333,"b":0.0,"g":1.0,"r":0.1})"), colour);
}

// Each field is set to something other than its default. A field forgotten in writing or reading
// would come back as its default and make the final comparison fail.
TEST(OverlayConfig, EveryFieldSurvivesTheStoredForm) {
    OverlayConfig config;
    config.widgets = {WidgetKind::trace, WidgetKind::gForce, WidgetKind::gap};
    config.units = UnitSystem::metric;
    config.mapStyle = MapStyle::hybrid;
    config.scale = 1.3;
    config.gaugeMax = 120;
    config.averageIncludesStops = false;
    config.accent = {0.1, 0.2, 0.3, 1};
    config.riderColors = {OverlayColor::white, OverlayColor::cyan, OverlayColor::orange};
    config.logo =
        LogoOverlay{"/logos/club.png", std::vector<std::uint8_t>{1, 2, 255}, LogoOverlay::Position::center, 0.3, 0.8};
    config.ftp = 250;
    config.maxHeartRate = 185;
    // Moving one widget stores a place for every widget kind, which the layout count below
    // confirms.
    config.move(WidgetKind::map, WidgetSlot::bottomLeft, std::nullopt);
    config.traceChannel = TraceChannel::rpm;
    config.redline = 9500;

    const auto stored = config.toJson();
    // Upper case sorts before lower case, so "gForce" comes before "gap".
    EXPECT_EQ(stored["widgets"], parsed(R"(["gForce", "gap", "trace"])"));  // by character codes
    EXPECT_EQ(stored["traceChannel"], "rpm");
    EXPECT_EQ(stored["logo"]["bookmark"], "AQL/");
    EXPECT_EQ(stored["layout"].size(), kWidgetKindCount);
    // Indented text with escaped slashes must read back the same as the compact form; the logo
    // path and its bookmark "AQL/" both contain a slash.
    const auto text = base::writeJson(stored, base::Layout::pretty, base::Slashes::escaped);
    EXPECT_EQ(OverlayConfig::fromJson(base::parseJson(text)), config);
}

TEST(OverlayConfig, ReadsListsAndFallsBackWhereAllowed) {
    const auto read = [](std::string_view text) { return OverlayConfig::fromJson(parsed(text)); };
    EXPECT_TRUE(read(R"({"widgets": []})").widgets.empty());
    // Widgets form a set, so a repeated name counts once.
    EXPECT_EQ(read(R"({"widgets": ["map", "map"]})").widgets, std::set{WidgetKind::map});

    const std::vector<OverlayColor> defaultPair = {OverlayColor::orange, OverlayColor::cyan};
    const std::string white = R"({"r": 1, "g": 1, "b": 1, "a": 1})";
    EXPECT_EQ(read(R"({"riderColors": []})").riderColors, defaultPair);
    // Fewer than two rider colours give way to the default pair, even when the one given is valid.
    // Three are kept as they are.
    EXPECT_EQ(read(R"({"riderColors": [)" + white + "]}").riderColors, defaultPair);
    EXPECT_EQ(read(R"({"riderColors": [)" + white + "," + white + "," + white + "]}").riderColors.size(), 3u);

    // The three lenient keys never spoil the rest of the record.
    const auto lenient = read(R"({"layout": [{"kind": "map", "slot": "middle"}], "traceChannel": "altitude",
                                  "redline": "fast", "units": "metric", "gaugeMax": null})");
    EXPECT_TRUE(lenient.layout.empty());
    EXPECT_EQ(lenient.traceChannel, TraceChannel::speed);
    EXPECT_EQ(lenient.redline, std::nullopt);
    EXPECT_EQ(lenient.units, UnitSystem::metric);
    EXPECT_EQ(lenient.gaugeMax, std::nullopt);
    EXPECT_TRUE(read(R"({"layout": "custom"})").layout.empty());
    EXPECT_EQ(read(R"({"layout": [{"kind": "map", "slot": "bottomLeft"}]})").layout,
              (std::vector<WidgetPlace>{{WidgetKind::map, WidgetSlot::bottomLeft}}));
}

// The error names the key at fault and, for a list, the index of the bad entry: "compass" is entry
// 1. Even a number in place of a boolean is refused.
TEST(OverlayConfig, BadValuesOutsideTheLenientKeysFailTheRecord) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"mapStyle": "terrain"})", "key \"mapStyle\""},
        {R"({"units": "nautical"})", "key \"units\""},
        {R"({"widgets": ["speedometer", "compass"]})", "key \"widgets\": [1]"},
        {R"({"widgets": "map"})", "key \"widgets\""},
        {R"({"accent": {"r": 1, "g": 1, "b": 1}})", "missing key \"a\""},
        {R"({"scale": "big"})", "key \"scale\""},
        {R"({"averageIncludesStops": 1})", "key \"averageIncludesStops\""},
        {R"({"logo": {"size": 0.2}})", "missing key \"path\""},
        {R"({"logo": {"path": "a.png", "position": "left"}})", "key \"position\""},
        {R"({"logo": {"path": "a.png", "bookmark": "not base64!"}})", "key \"bookmark\""},
        {R"([])", "expected an object"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([text = text] { OverlayConfig::fromJson(parsed(text)); },
                    ThrowsMessage<base::DataError>(HasSubstr(message)))
            << text;
    }
}

// Speed is the default and is written by leaving the key out, so reading an absent key gives it
// back.
TEST(OverlayConfig, TraceChannelIsWrittenOnlyWhenNotSpeed) {
    OverlayConfig config;
    config.traceChannel = TraceChannel::speed;
    EXPECT_FALSE(config.toJson().contains("traceChannel"));
    config.traceChannel = TraceChannel::lean;
    EXPECT_EQ(config.toJson()["traceChannel"], "lean");
}

// A trace widget needs whatever its channel needs: lean calls for motion data, rpm for engine data
// and speed for neither.
TEST(OverlayConfig, WhatTheShownWidgetsNeed) {
    OverlayConfig config;
    config.widgets = {WidgetKind::trace};
    EXPECT_FALSE(config.needsMotion());
    EXPECT_FALSE(config.needsEngine());
    config.traceChannel = TraceChannel::lean;
    EXPECT_TRUE(config.needsMotion());
    config.traceChannel = TraceChannel::rpm;
    EXPECT_TRUE(config.needsEngine());
    EXPECT_FALSE(config.needsMotion());
    config.widgets = {WidgetKind::gear};
    EXPECT_TRUE(config.needsEngine());
    // The channel is still rpm, which needs no motion, so the answer comes from the g-force widget
    // itself.
    config.widgets = {WidgetKind::gForce};
    EXPECT_TRUE(config.needsMotion());
}

// The two numbers of a scale are the top of the gauge and the start of its red zone.
TEST(OverlayConfig, RPMScaleFromRedlineOrBike) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> redline;
        double bikeMax;
        OverlayConfig::RPMScale scale;
    };
    // Without a usable redline the bike's maximum is rounded up to a full thousand and red starts
    // at 90 %: 11400 gives 12000 and 10800, while 11000 stays 11000. With one, the top is the next
    // thousand strictly above it: 9500 gives 10000, but 10000 gives 11000, so a red zone is left
    // to draw. The bike's maximum is then ignored. A redline of 400 or NaN counts as unset, and a
    // bike maximum of zero, below zero or NaN gives the least scale of 1000.
    const Case cases[] = {
        {std::nullopt, 11400, {12000, 10800}},
        {400, 11400, {12000, 10800}},
        {9500, 11400, {10000, 9500}},
        {10000, 0, {11000, 10000}},
        {std::nullopt, 0, {1000, 900}},
        {std::nullopt, -5000, {1000, 900}},
        {std::nullopt, 11000, {11000, 9900}},
        // Stored numbers that would make the gauges walk billions of ticks stop at the ceiling.
        {1e300, 0, {41000, 40000}},
        {kInf, 0, {41000, 40000}},
        {std::nullopt, 1e300, {40000, 36000}},
        {std::nullopt, kNaN, {1000, 900}},
        {kNaN, 11400, {12000, 10800}},
    };
    for (const auto& [redline, bikeMax, scale] : cases) {
        OverlayConfig config;
        config.redline = redline;
        EXPECT_EQ(config.rpmScale(bikeMax), scale) << redline.value_or(-1) << " " << bikeMax;
    }
}

TEST(OverlayConfig, StoredSizesAndScalesAreKeptButDrawnSafely) {
    OverlayConfig config;
    EXPECT_EQ(config.widgetScale(), 1.0);
    EXPECT_EQ(config.fixedGaugeMax(), std::nullopt);
    // The drawn scale is held between 0.25 and 4. NaN has no nearest limit and becomes 1.
    const std::pair<double, double> scales[] = {{1.3, 1.3}, {0, 0.25}, {-2, 0.25}, {1e9, 4}, {std::nan(""), 1}};
    for (const auto& [stored, drawn] : scales) {
        config.scale = stored;
        EXPECT_EQ(config.widgetScale(), drawn) << stored;
    }
    // Zero, negative and NaN maximums mean no fixed maximum, the same as unset; large ones stop at
    // 1000.
    const std::pair<double, std::optional<double>> gauges[] = {
        {120, 120}, {0, std::nullopt}, {-40, std::nullopt}, {1e12, 1000}, {std::nan(""), std::nullopt}};
    for (const auto& [stored, drawn] : gauges) {
        config.gaugeMax = stored;
        EXPECT_EQ(config.fixedGaugeMax(), drawn) << stored;
    }

    // Kept as stored: the file reads back what it held.
    const auto read = OverlayConfig::fromJson(parsed(R"({"scale": 0, "gaugeMax": -40, "redline": 1e300})"));
    EXPECT_EQ(read.scale, 0);
    EXPECT_EQ(read.gaugeMax, -40);
    EXPECT_EQ(read.redline, 1e300);
}

TEST(OverlayColor, ReadsSixHexDigits) {
    // The exact fractions are spelled out because OverlayColor::orange holds values rounded to
    // three places: 122 / 255 is 0.4784…, not 0.478.
    const OverlayColor orange{1.0, 122.0 / 255, 26.0 / 255, 1};
    // Spaces and tabs around the text are dropped, but not a line break, and at most one "#" is
    // allowed. The remainder must be six characters that read as a number from 0 up. A leading
    // sign counts as one of the six, so "+000FF" is blue and "-00000" is black, while "-000FF" is
    // negative and refused. In UTF-8 "ÄÖÜ" is also six bytes long, so a length check alone would
    // let it through.
    const std::pair<const char*, std::optional<OverlayColor>> cases[] = {
        {"#FF7A1A", orange},
        {"  #FF7A1A\t", orange},
        {"#ff7a1a", orange},
        {"FF7A1A", orange},
        {"#FF7A1", std::nullopt},
        {"FF7A1A00", std::nullopt},
        {"##FF7A1A", std::nullopt},
        {"+0000FF", std::nullopt},
        {"+000FF", OverlayColor{0, 0, 1, 1}},
        {"-00000", OverlayColor{0, 0, 0, 1}},
        {"-000FF", std::nullopt},
        {"+-00FF", std::nullopt},
        {"0x00FF", std::nullopt},
        {"GG0000", std::nullopt},
        {"#FF7A1A\n", std::nullopt},
        {"ÄÖÜ", std::nullopt},
    };
    for (const auto& [text, color] : cases) EXPECT_EQ(OverlayColor::fromHex(text), color) << text;
    EXPECT_EQ(OverlayColor::orange.alpha(0.5), (OverlayColor{1.0, 0.478, 0.102, 0.5}));
}

TEST(TraceChannel, CommandLineNames) {
    // Case does not matter, but underscores and surrounding spaces do, unlike the logo positions,
    // where underscores are ignored.
    const std::pair<const char*, std::optional<TraceChannel>> cases[] = {
        {"HR", TraceChannel::heartRate}, {"heartRate", TraceChannel::heartRate},
        {"Watts", TraceChannel::power},  {"G-Force", TraceChannel::gForce},
        {"engine", TraceChannel::rpm},   {"gForce", TraceChannel::gForce},
        {"heart_rate", std::nullopt},    {" speed", std::nullopt},
        {"altitude", std::nullopt},
    };
    for (const auto& [text, channel] : cases) EXPECT_EQ(traceChannelFromCliName(text), channel) << text;
    // Each channel's stored name must also work on the command line, which covers channels added
    // later too.
    for (const auto channel : base::allCases<TraceChannel>()) {
        EXPECT_EQ(traceChannelFromCliName(base::storedText(channel)), channel);
    }
}

}  // namespace
}  // namespace quarrow
