/*
 * Checks the wording the Engine tab shows for shares, gear ratios, line names and notes, speed
 * sources, saved gears and the gear pin menu. The inputs are small sample readings or plain
 * structs, and the results are compared as text, so rounding, units and the order in which one
 * wording wins over another are fixed here. Where just the opening of a longer text matters,
 * rfind(prefix, 0) == 0 serves as a "starts with" test and the rest may change freely.
 */
#include "EngineWorkspace/EngineTabTexts.h"

#include "EngineTabSamples.h"
#include "EngineWorkspace/EngineChartScales.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::foundLine;
using testing::sampleReading;

TEST(EngineTabTexts, SharesRoundHalfAwayAndNeverGoBelowZero) {
    struct Row {
        double heard, filled;
        const char* text;
    };
    // The shares are rounded one by one and need not add up to 100. In the first row 62.5 becomes
    // 63 and the remaining 17.5 becomes 18, which makes 101 with the 20. In the second, heard and
    // filled come to 110%, so the remainder of -10% is shown as 0.
    const Row rows[] = {
        {0.625, 0.2, "Heard 63% · from gear 20% · no reading 18%"},
        {0.7, 0.4, "Heard 70% · from gear 40% · no reading 0%"},
        {0, 0, "Heard 0% · from gear 0% · no reading 100%"},
        {0.005, 0.0049, "Heard 1% · from gear 0% · no reading 99%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EngineAnalysis::Summary summary;
        summary.heard = row.heard;
        summary.filled = row.filled;
        EXPECT_EQ(sharesText(summary), row.text);
    }
}

TEST(EngineTabTexts, RatiosReadInTheDisplayUnit) {
    // Ratios are held in RPM per m/s. For km/h they are divided by 3.6, so 425 gives 118.06; for
    // mph they are multiplied by 0.44704, which gives 189.99 and reads as 190.
    EXPECT_EQ(ratioText(425, UnitSystem::metric), "118 rpm per km/h");
    EXPECT_EQ(ratioText(425, UnitSystem::imperial), "190 rpm per mph");
    EXPECT_EQ(ratioText(360, UnitSystem::metric), "100 rpm per km/h");
    EXPECT_EQ(ratioText(360, UnitSystem::imperial), "161 rpm per mph");
}

TEST(EngineTabTexts, LinesAreNamedByGearOrByPlaceWhenNoneIsNamed) {
    const auto unnamed = sampleReading({}, {foundLine(500), foundLine(350), foundLine(260)});
    EXPECT_EQ(gearName(unnamed, 2), "Gear 3");
    EXPECT_EQ(gearsExplanation(unnamed).rfind("Gears are numbered in order", 0), 0u);
    // One numbered line is enough to end naming by place: the middle line then reads "No gear" and
    // not "Gear 2".
    const auto named = sampleReading({}, {foundLine(500, 1), foundLine(350), foundLine(260, 3)});
    EXPECT_EQ(gearName(named, 0), "1st");
    EXPECT_EQ(gearName(named, 1), "No gear");
    EXPECT_EQ(gearName(named, 2), "3rd");
    EXPECT_EQ(gearsExplanation(named).rfind("Numbered from the pinned gear", 0), 0u);
}

TEST(EngineTabTexts, LineNotesSayWhereALineComesFrom) {
    // Holds a numbered line, because in a reading without numbers a plain line gets an empty note,
    // as checked further down.
    auto reading = sampleReading({}, {foundLine(500, 1)});
    GearLine offset = foundLine(500, 1);
    offset.offset = 0.034;
    GearLine below = foundLine(500, 1);
    below.offset = -0.12;
    GearLine pinned = foundLine(500, 2);
    pinned.pinned = true;
    // Both marks are set, and the offset is the one shown: "+1%" replaces "pinned".
    GearLine pinnedOffset = pinned;
    pinnedOffset.offset = 0.01;
    GearLine predicted = foundLine(300, 4);
    predicted.predicted = true;
    // Copied from the predicted line, so both flags are set and "guessed" must win over "from
    // gearing".
    GearLine guessed = predicted;
    guessed.guessed = true;
    struct Row {
        const char* name;
        GearLine line;
        const char* note;
    };
    const Row rows[] = {
        {"offset", offset, "+3%"},
        {"below", below, "-12%"},
        {"pinned", pinned, "pinned"},
        {"pinned with offset", pinnedOffset, "+1%"},
        {"spacing", foundLine(400, 3), "spacing"},
        {"predicted from gearing", predicted, "from gearing"},
        {"guessed", guessed, "guessed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lineNote(reading, row.line), row.note);
    }
    // Unnumbered lines in a reading with no numbers carry no note.
    EXPECT_EQ(lineNote(sampleReading({}, {foundLine(500)}), foundLine(500)), "");
    // A bike with learned gears and no gearing predicts from what it learned.
    LearnedGears learned;
    // The same predicted line is noted again below; the bike's learned gears alone turn "from
    // gearing" into "learned".
    learned.add({"a", "ride", {500.0, 350.0}});
    reading.profile.learned = learned;
    EXPECT_EQ(lineNote(reading, predicted), "learned");
}

TEST(EngineTabTexts, TheNoSpeedTextPointsToAnActivityOnlyWhenOneCouldHelp) {
    const std::string shortText = "No GPS speed in this clip, so no gears: RPM only.";
    EXPECT_EQ(noSpeedText(false, false), shortText);
    EXPECT_EQ(noSpeedText(true, true), shortText);
    EXPECT_NE(noSpeedText(true, false), shortText);
    // The longer text keeps the short one whole and adds to it, so the two cannot drift apart.
    EXPECT_EQ(noSpeedText(true, false).rfind(shortText + " A GPX or FIT file", 0), 0u);
}

TEST(EngineTabTexts, TheSpeedNoteNamesTheSourceOrAWeakCameraGPS) {
    // One frame at 100 tenths, or 10 m/s, gives the reading a speed; without one there is no note,
    // however weak the GPS.
    auto moving = sampleReading({{3000, 1, -1, 100}});
    struct Row {
        const char* name;
        SpeedNoteInputs clip;
        std::optional<std::string> text;
    };
    // A share of 0.9 is good enough for no note, while 0.894 gets one and reads as 89%. A weak
    // share alone is not enough: the activity's name and the flag must be there too.
    const Row rows[] = {
        {"good camera GPS", {"ride.gpx", true, 0.9}, std::nullopt},
        {"no activity with GPS", {"ride.gpx", false, 0.2}, std::nullopt},
        {"activity not found", {std::nullopt, true, 0.2}, std::nullopt},
        {"weak camera GPS",
         {"ride.gpx", true, 0.894},
         "Speed from the camera's GPS, good for 89% of the clip. The clip's GPS badge can switch it to ride.gpx."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(speedText(moving, row.clip), row.text);
    }
    EXPECT_EQ(speedText(sampleReading({{3000, 1, -1, -1}}), {"ride.gpx", true, 0.2}), std::nullopt);
    // With a stored speed source the note appears even at a GPS share of 1. The clip's current
    // name, ride.gpx, wins over the stored old.gpx, which is used when the clip gives none.
    moving.speedFrom = EngineAnalysis::SpeedSource{"old.gpx", 3};
    EXPECT_EQ(speedText(moving, {"ride.gpx", true, 1}),
              "Speed from ride.gpx's GPS. The clip's GPS badge in the sidebar switches it.");
    EXPECT_EQ(speedText(moving, {std::nullopt, false, 1}),
              "Speed from old.gpx's GPS. The clip's GPS badge in the sidebar switches it.");
}

TEST(EngineTabTexts, TheSavedGearsToastCountsRidesAndAsksForAGearCountWhenNeeded) {
    EngineProfile bike;
    bike.name = "Trail";
    LearnedGears learned;
    // The list is in gear order from 1st, so the empty first place means no ratio for 1st and 300
    // belongs to 2nd.
    learned.add({"a", "a", {std::nullopt, 300.0}});
    learned.add({"b", "b", {std::nullopt, 300.0}});
    learned.add({"c", "c", {std::nullopt, 300.0, 250.0, 200.0}});
    bike.learned = learned;
    // The toast takes the gears it names from this ride, but its ride count from everything the
    // bike has learned.
    const LearnedGears::Ride ride{"c", "c", {std::nullopt, 300.0, 250.0, 200.0}};
    EXPECT_EQ(savedGearsToast(ride, bike),
              "Saved 2nd, 3rd, 4th to Trail (3 rides). Set its number of gears in Settings ▸ Bikes to guess the rest.");
    // With the count known, the request to set it drops out and the rest of the toast stays the
    // same.
    bike.gearCount = 6;
    EXPECT_EQ(savedGearsToast(ride, bike), "Saved 2nd, 3rd, 4th to Trail (3 rides)");
    bike.learned = LearnedGears{{ride}};
    EXPECT_EQ(savedGearsToast(ride, bike), "Saved 2nd, 3rd, 4th to Trail (1 ride)");
}

TEST(EngineTabTexts, TheSpectrumOffersTheBikesGearsElseSixElseTheHighestLine) {
    // The highest gear here is 5, below the fallback of six, so six are offered. Adding a 7th
    // raises that to seven.
    auto reading = sampleReading({}, {foundLine(500, 1), foundLine(300, 5)});
    EXPECT_EQ(spectrumGearCount(reading), 6);
    reading.lines.push_back(foundLine(200, 7));
    EXPECT_EQ(spectrumGearCount(reading), 7);
    // The bike's own count wins even though a line is numbered 7th.
    reading.profile.gearCount = 5;
    EXPECT_EQ(spectrumGearCount(reading), 5);
}

TEST(EngineTabTexts, GearHereIsExplainsWhyItIsOff) {
    const auto noSpeed = sampleReading({{3000}}, {});
    EXPECT_EQ(gearPinMenuHelp(noSpeed, false), "Needs gear lines (GPS speed and clear engine sound)");
    // The frame is on a line, so the missing-lines reason no longer applies and the advice turns
    // to the playhead.
    const auto lines = sampleReading({{3000, 1, 0, 100}}, {foundLine(300)});
    EXPECT_EQ(gearPinMenuHelp(lines, false), "Move the playhead to where the Gear lane shows a gear");
    const auto metric = sampleReading({{3000, 1, 0, 100}}, {foundLine(360, 3)});
    // 83.4 seconds is shown as 1:23, with the fraction dropped, and the ratio of 360 follows the
    // display unit: 100 per km/h or 161 per mph.
    EXPECT_EQ(gearPinMenuHeader(metric, 0, 83.4, UnitSystem::metric), "At 1:23: line now 3rd (100 rpm per km/h)");
    EXPECT_EQ(gearPinMenuHeader(metric, 0, 83.4, UnitSystem::imperial), "At 1:23: line now 3rd (161 rpm per mph)");
}

}  // namespace
}  // namespace quarrow::app
