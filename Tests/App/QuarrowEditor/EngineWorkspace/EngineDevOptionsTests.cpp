/*
 * Checks the parsers for the gear and spectrum pin options and the one-line summaries printed for
 * a reading or a bike. Parsers return no value for malformed text, so the rows pair accepted
 * spellings with near misses. The summaries are compared as text, in full or by the parts that
 * matter.
 */
#include "EngineWorkspace/EngineDevOptions.h"

#include "EngineTabSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::foundLine;
using testing::framesOnLine;
using testing::sampleReading;

TEST(EngineDevOptions, PinGearItemsReadTimesAndWholeGears) {
    EXPECT_EQ(pinGearItems("1:30=3,,foo=2,"), (std::vector<std::string>{"1:30=3", "foo=2"}));
    EXPECT_TRUE(pinGearItems("").empty());
    struct Row {
        const char* item;
        std::optional<GearPinItem> parsed;
    };
    // Empty pieces between equals signs are dropped, so "12.5==4" still has two parts, while "=3"
    // has one and "5=2=3" has three. Minutes are folded into seconds: 1:30 is 90.
    const Row rows[] = {
        {"1:30=3", GearPinItem{90, 3}},
        {"0:05=2", GearPinItem{5, 2}},
        {"12.5==4", GearPinItem{12.5, 4}},
        {"foo=2", std::nullopt},
        {"5=two", std::nullopt},
        {"5=2=3", std::nullopt},
        {"5", std::nullopt},
        {"=3", std::nullopt},
        {"5=99999999999", std::nullopt},
        {"5=2.5", std::nullopt},
        {"inf=2", std::nullopt},
        {"nan=2", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        EXPECT_EQ(parsePinGearItem(row.item), row.parsed);
    }
}

TEST(EngineDevOptions, ASpectrumPinIsAFiniteRatioAndAWholeGear) {
    EXPECT_EQ(parseSpectrumPin("27=3"), (SpectrumPinValue{27, 3}));
    EXPECT_EQ(parseSpectrumPin("27.5=3"), (SpectrumPinValue{27.5, 3}));
    EXPECT_FALSE(parseSpectrumPin("27"));
    EXPECT_FALSE(parseSpectrumPin("inf=3"));
    // 1e400 is too large for a double and 3000000000 for a 32-bit int; both are refused rather
    // than clamped.
    EXPECT_FALSE(parseSpectrumPin("1e400=3"));
    EXPECT_FALSE(parseSpectrumPin("27=3000000000"));
}

TEST(EngineDevOptions, TheGearSummaryGivesLinesTheNoteAndTheLaneAtEachPin) {
    GearLine pinned = foundLine(60.4, 2);
    pinned.pinned = true;
    GearLine predicted = foundLine(40, 3);
    predicted.predicted = true;
    // Frames 0–149 on line 0, so the lane reads 2nd at 12 s and nothing at 20 s.
    const auto reading = sampleReading(framesOnLine(150, 0, 60.4), {pinned, predicted, foundLine(30)});
    const auto at12 = EngineTuning::GearPin::make(12, 2, 60.4);
    const auto at20 = EngineTuning::GearPin::make(20.25, 2, 60.4);
    // Ratios print per mph: 60.4 × 0.44704 is 27, 40 gives 18 and 30 gives 13. The 150 frames end
    // at 15 s, at ten a second, so the pin at 20.25 finds no gear.
    EXPECT_EQ(gearSummaryLine(reading, {at12, at20}),
              "ENGINE 2nd 27 pinned, 3rd 18 predicted, - 13 | note: none | lane at pins: 12.0=2 20.25=-");
}

TEST(EngineDevOptions, TheReadingLineListsFoundLinesPinsAndPeaks) {
    auto frames = framesOnLine(100, 0, 60.4);
    for (const auto& f : framesOnLine(50, 1, 30)) frames.push_back(f);
    GearLine predicted = foundLine(40, 3);
    predicted.predicted = true;
    auto reading = sampleReading(frames, {foundLine(60.4, 2), foundLine(30), predicted});
    reading.tuning.gearPins = {EngineTuning::GearPin::make(12, 2, 60.4)};
    // The predicted 3rd gear must be missing here, unlike in the gear summary. The 100 and 50
    // frames on the two lines become the peaks of 10 s and 5 s.
    const auto line = printEngineLine("GX010001", reading, std::nullopt);
    EXPECT_EQ(line.rfind("ENGINE GX010001 speed=camera lines: 2nd 27, - 13 | fit: none | pins: 0:12.0=2 | peaks: ", 0),
              0u)
        << line;
    EXPECT_NE(line.find("(10 s), "), std::string::npos) << line;
    EXPECT_NE(line.find("(5 s) | note: none"), std::string::npos) << line;
    reading.speedFrom = EngineAnalysis::SpeedSource{"ride.gpx", 2};
    EXPECT_NE(printEngineLine("r", reading, "a note").find("speed=ride.gpx lines:"), std::string::npos);
    EXPECT_NE(printEngineLine("r", reading, "a note").find("| note: a note"), std::string::npos);
}

TEST(EngineDevOptions, TheBikeLineGivesMilesPerHourAt1000RPM) {
    EngineProfile bike;
    bike.name = "Trail";
    bike.gearCount = 3;
    // 1000 RPM at 100 RPM per m/s is 10 m/s, or 22.4 mph; at 80 it is 12.5 m/s, or 28.0 mph.
    // Neither entry has a ratio for first gear.
    LearnedGears learned;
    learned.add({"a", "a", {std::nullopt, 100.0}});
    learned.add({"b", "b", {std::nullopt, 100.0, 80.0}});
    bike.learned = learned;
    const std::string line = bikeLine(bike);
    EXPECT_EQ(line.rfind("BIKE Trail: ", 0), 0u);
    EXPECT_NE(line.find("2nd 22.4"), std::string::npos) << line;
    EXPECT_NE(line.find("3rd 28.0"), std::string::npos) << line;
    EXPECT_NE(line.find(" guessed"), std::string::npos) << line;
}

}  // namespace
}  // namespace quarrow::app
