/*
 * Checks the arithmetic that turns an engine reading into chart geometry and labels: the speed and
 * RPM axes, the dots and gear lines drawn on them, the ratio spectrum with its readout, and the
 * gear menu for a spectrum line. Scales are made first from a reading and a plot size, then passed
 * to the functions that place dots and lines. Expected positions are written as formulas, so the
 * margins and axis tops can be read from them.
 */
#include "EngineWorkspace/EngineChartScales.h"

#include "EngineTabSamples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow::app {
namespace {

using testing::foundLine;
using testing::SampleFrame;
using testing::sampleReading;

TEST(GearChartScale, TopSpeedRoundsUpToTensOfTheDisplayUnit) {
    struct Row {
        const char* name;
        std::vector<SampleFrame> frames;
        UnitSystem units;
        double top;
        const char* label;
    };
    // Speeds are stored in tenths of m/s: 234 is 23.4 m/s, or 84.24 km/h, which rounds up to 90. A
    // speed of -1 means unknown and gives the default axis of 40 km/h or 30 mph, while a standing
    // 0 is a known speed and still gets an axis of 10, never one of zero length.
    const Row rows[] = {
        {"23.4 m/s", {{3000, 1, -1, 234}}, UnitSystem::metric, 90, "90 km/h"},
        {"no speed metric", {{3000, 1, -1, -1}}, UnitSystem::metric, 40, "40 km/h"},
        {"no speed imperial", {{3000, 1, -1, -1}}, UnitSystem::imperial, 30, "30 mph"},
        {"standing", {{3000, 1, -1, 0}}, UnitSystem::metric, 10, "10 km/h"},
        {"no frames", {}, UnitSystem::metric, 40, "40 km/h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto scale = GearChartScale::make(sampleReading(row.frames), row.units, 300, 150);
        EXPECT_DOUBLE_EQ(scale.topSpeed, row.top);
        EXPECT_EQ(topSpeedLabel(scale, row.units), row.label);
    }
}

TEST(GearChartScale, TopRPMIsTheHigherOfTheReadingAndTheBikeAndNeverZero) {
    // The label cuts down to whole thousands, so 13,999 shows as 13k. With the reading lowered to
    // 5000, the bike's own top of 12,000 takes over.
    auto reading = sampleReading({{13999, 1, -1, 100}});
    EXPECT_EQ(topRPMLabel(GearChartScale::make(reading, UnitSystem::metric, 300, 150)), "13k rpm");
    reading.rpm = {5000};
    EXPECT_EQ(topRPMLabel(GearChartScale::make(reading, UnitSystem::metric, 300, 150)), "12k rpm");
    // No RPM and a bike without a top: drawn against 1 RPM instead of dividing by zero.
    reading.rpm = {0};
    reading.profile.maxRPM = 0;
    const auto scale = GearChartScale::make(reading, UnitSystem::metric, 300, 150);
    EXPECT_DOUBLE_EQ(scale.topRPM, 1);
    reading.lines = {foundLine(400)};
    for (const auto& line : gearChartLines(reading, {}, UnitSystem::metric, scale)) {
        EXPECT_TRUE(std::isfinite(line.to.x) && std::isfinite(line.to.y));
    }
}

TEST(GearChartScale, DotsAreEveryThirdFrameWithRPMAboveWalkingPace) {
    // Frames 0 to 5 all fit; only 0 and 3 are sampled. Then frames that never give a dot even when heard:
    // too slow (6), no RPM (9), past the end of the speed list (12).
    std::vector<SampleFrame> frames(13, {4000, 1, -1, 100});
    frames[3].source = 2;
    frames[6].speed = 19;
    frames[9].rpm = 0;
    auto reading = sampleReading(frames);
    // Shortened after the reading is built, so the speed list ends at index 11 while the RPM list
    // still has frame 12. Frame 12 is one of the sampled frames, which makes it a bounds check on
    // the speed list.
    reading.speed.resize(12);
    const auto scale = GearChartScale::make(reading, UnitSystem::metric, 300, 150);
    const auto dots = gearChartDots(reading, scale);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_TRUE(dots[0].heard);
    EXPECT_FALSE(dots[1].heard);
    // 10 m/s is 36 km/h of a 40 km/h axis; 4000 of 12,000 RPM.
    EXPECT_DOUBLE_EQ(dots[0].centre.x, 4 + 292 * 36.0 / 40);
    EXPECT_DOUBLE_EQ(dots[0].centre.y, 146 - 142 * 4000.0 / 12000);
}

TEST(GearChartScale, LinesFadeAndDashByTheirKindAndStopAtAnEdge) {
    GearLine predicted = foundLine(100, 6);
    predicted.predicted = true;
    GearLine guessed = predicted;
    guessed.guessed = true;
    auto reading = sampleReading({{12000, 1, -1, 100}}, {foundLine(2000, 1), foundLine(500, 2), predicted, guessed});
    // Hidden lines are matched by ratio with a tolerance of about 2%, not by index. 509.5 is 1.9%
    // above 500 and hides that line; 2042 is 2.1% above 2000 and leaves the first line visible.
    const std::vector<double> hidden = {500 * 1.019, 2000 * 1.021};
    const auto scale = GearChartScale::make(reading, UnitSystem::metric, 300, 150);
    const auto lines = gearChartLines(reading, hidden, UnitSystem::metric, scale);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].hidden);
    EXPECT_EQ(lines[0].dash, LineDash::solid);
    EXPECT_TRUE(lines[1].hidden);
    // A found line turns dashed when hidden but keeps its width of 1.8, which still tells it from
    // a predicted line, dashed at width 1.
    EXPECT_EQ(lines[1].dash, LineDash::dashed);
    EXPECT_DOUBLE_EQ(lines[1].width, 1.8);
    EXPECT_EQ(lines[2].dash, LineDash::dashed);
    EXPECT_DOUBLE_EQ(lines[2].width, 1);
    // This line is both predicted and guessed; guessed wins and makes it dotted.
    EXPECT_EQ(lines[3].dash, LineDash::dotted);
    // The steep first gear meets the top RPM (the top edge); the low ratio runs to the right edge.
    EXPECT_DOUBLE_EQ(lines[0].to.y, 4);
    EXPECT_LT(lines[0].to.x, 296);
    EXPECT_DOUBLE_EQ(lines[2].to.x, 296);
    EXPECT_GT(lines[2].to.y, 4);
    // A line past the sixth gear takes the first gear's colour index by the chart's colour rule.
    EXPECT_EQ(lines[2].gear, 6);
}

TEST(SpectrumDomain, SpansTheMiddleOfTheTimeAndEveryLineWithAMargin) {
    using Bin = EngineAnalysis::SpectrumBin;
    // 1% of 100 s is reached only at the third bin; 99% at the last.
    const std::vector<Bin> bins = {{0, 100, 110, 0.4}, {0, 110, 120, 0.5}, {0, 120, 130, 49.1}, {0, 130, 140, 50}};
    // The running totals are 0.4, 0.9, 50 and 100 s. The 1 s mark falls in the bin starting at 120
    // and the 99 s mark in the bin ending at 140, so stray time at the edges does not stretch the
    // axis. The margin is a factor of 1.08 on each side.
    const auto domain = spectrumDomain(bins, {}, std::nullopt);
    EXPECT_DOUBLE_EQ(domain.lower, 120 / 1.08);
    EXPECT_DOUBLE_EQ(domain.upper, 140 * 1.08);
    const auto wide = spectrumDomain(bins, {foundLine(400)}, std::nullopt);
    EXPECT_DOUBLE_EQ(wide.upper, 400 * 1.08);
    ExpectedGears expected;
    // A gear without an expected ratio is skipped; the 60 of the next one pulls the lower end down
    // to about 55.6.
    expected.rpmPerMps = {std::nullopt, 60.0};
    EXPECT_DOUBLE_EQ(spectrumDomain(bins, {}, expected).lower, 60 / 1.08);
    EXPECT_EQ(spectrumDomain({}, {}, std::nullopt), (RatioDomain{100, 1000}));
    // A line with ratio 0 does not widen the domain, as zero has no place on a logarithmic axis.
    // The fallback of 100 to 1000 stays.
    EXPECT_EQ(spectrumDomain({}, {foundLine(0)}, std::nullopt), (RatioDomain{100, 1000}));
}

TEST(SpectrumGeometry, RatiosMapBothWaysOnlyInsideThePlot) {
    const SpectrumGeometry geometry{316, 124, {100, 1000}};
    EXPECT_DOUBLE_EQ(geometry.x(100), 8);
    EXPECT_DOUBLE_EQ(geometry.x(1000), 308);
    // The axis is logarithmic between margins of 8 points. The middle of the plot, x = 158, is
    // therefore the geometric mean of 100 and 1000, about 316, and not 550.
    EXPECT_NEAR(*geometry.ratioAtX(158), std::sqrt(100.0 * 1000), 1e-9);
    EXPECT_FALSE(geometry.ratioAtX(7.9));
    EXPECT_FALSE(geometry.ratioAtX(308.1));
    EXPECT_DOUBLE_EQ(geometry.baseline(), 98);
    // Narrower than its margins: no ratio anywhere.
    EXPECT_FALSE((SpectrumGeometry{15, 124, {100, 1000}}.ratioAtX(8)));
    // The readout stays 88 points from the left and 80 before the plot's right end.
    EXPECT_DOUBLE_EQ(geometry.readoutX(10), 88);
    EXPECT_DOUBLE_EQ(geometry.readoutX(300), 228);
    EXPECT_DOUBLE_EQ(geometry.readoutX(150), 150);
}

TEST(SpectrumTexts, TheReadoutAndLabelsReadAsWritten) {
    // Ratios are held in RPM per m/s: 425 / 3.6 is about 118 per km/h, and 425 × 0.44704 about 190
    // per mph. The longer time is shown in whole seconds, the short one with a decimal, and the
    // click hint follows the third argument.
    EXPECT_EQ(spectrumReadout(425, 12.4, true, UnitSystem::metric), "118 rpm per km/h · 12 s · click to name");
    EXPECT_EQ(spectrumReadout(425, 3.4, false, UnitSystem::imperial), "190 rpm per mph · 3.4 s");
    const std::vector<EngineAnalysis::SpectrumBin> bins = {{0, 100, 110, 3}, {0, 110, 120, 5}};
    // Bins include their lower edge and exclude their upper one: 110 belongs to the second bin,
    // and 120, where the last bin ends, has no time.
    EXPECT_DOUBLE_EQ(secondsAtRatio(bins, 110), 5);
    EXPECT_DOUBLE_EQ(secondsAtRatio(bins, 120), 0);
    const auto named = sampleReading({}, {foundLine(500, 1), foundLine(300)});
    EXPECT_EQ(spectrumLineLabel(named, 0), "1st");
    EXPECT_EQ(spectrumLineLabel(named, 1), "–");
    // Once any line has a gear, an unnumbered one shows a dash. With no gear on any line, the
    // label is the position counted from 1, so index 1 reads "2".
    const auto unnamed = sampleReading({}, {foundLine(500), foundLine(300)});
    EXPECT_EQ(spectrumLineLabel(unnamed, 1), "2");
}

TEST(SpectrumPinMenu, TheGridAlwaysOffersAGear) {
    struct Row {
        int gearCount, columns, offered;
    };
    // Counts of zero or below are raised to one gear in one column, so the grid is never empty.
    for (const Row& row : {Row{7, 4, 7}, Row{3, 3, 3}, Row{0, 1, 1}, Row{-2, 1, 1}}) {
        SCOPED_TRACE(row.gearCount);
        EXPECT_EQ(gearGridColumns(row.gearCount), row.columns);
        EXPECT_EQ(offeredGears(row.gearCount), row.offered);
    }
}

TEST(SpectrumPinMenu, TheCaptionSaysHowTheLineIsNamedNow) {
    GearLine pinned = foundLine(500, 2);
    pinned.pinned = true;
    GearLine offset = foundLine(300, 3);
    offset.offset = 0.02;
    GearLine predicted = foundLine(200);
    predicted.predicted = true;
    // Each line has a different source for its name: a pin, an offset from this gearing, a gear
    // number alone, or nothing. The caption is chosen from these, so the four texts differ.
    const auto reading = sampleReading({}, {pinned, offset, foundLine(250, 4), foundLine(220)});
    EXPECT_EQ(currentLineName(reading, 0), "Pinned as 2nd. Pick another gear to change it.");
    EXPECT_EQ(currentLineName(reading, 1), "Called 3rd now (from this gearing). Pick its real gear to pin it.");
    EXPECT_EQ(currentLineName(reading, 2),
              "Called 4th now (from the spacing of the pinned gears). Pick its real gear to pin it.");
    EXPECT_EQ(currentLineName(reading, 3), "It has no gear now: it doesn't fit between the others.");
    const auto unnamed = sampleReading({}, {foundLine(500), foundLine(300), predicted});
    EXPECT_EQ(currentLineName(unnamed, 1),
              "Not named yet: line 2 of 2. Pick its gear; the others are numbered from it.");
}

}  // namespace
}  // namespace quarrow::app
