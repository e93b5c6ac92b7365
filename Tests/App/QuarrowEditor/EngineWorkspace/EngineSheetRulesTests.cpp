/*
 * Checks the rules behind the sheet that starts an engine reading: its texts, the bike it opens
 * on, what the launch arguments open, and how a request becomes a list of rides. Most rules are
 * plain functions over small ride and bike values, so tables of rows feed them directly. Only the
 * last test needs a model, from which the sheet's rides are taken by id and then passed on to the
 * text rules.
 */
#include "EngineWorkspace/EngineSheetRules.h"

#include "ApplicationModel/EngineJob.h"
#include "Support/LaunchArguments.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::app::engineSheet {
namespace {

// Takes minutes and stores seconds. The ride starts with no earlier reading; a test that needs one
// sets the reading's bike afterwards.
SheetRide ride(double minutes, bool gps = true, std::string name = "Morning loop") {
    return {std::move(name), minutes * 60, gps, std::nullopt};
}

// Each call draws a new id, so two bikes differ even under one name, and the tests can tell which
// was chosen by id.
EngineProfile bike(std::string name) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = std::move(name);
    profile.idleRPM = 1500;
    profile.maxRPM = 10000;
    return profile;
}

TEST(EngineSheetTexts, EstimateIsFourTenthsOfASecondPerMinuteAtLeastThree) {
    // 140 minutes times 0.4 is 56 seconds. From 60 seconds on the text counts minutes and rounds
    // up: 150 minutes give exactly 60 seconds, so 1 minute, while 150.1 give 60.04 seconds and
    // already 2 minutes. Two minutes of footage would give 0.8 seconds and are raised to 3.
    const struct {
        double minutes;
        const char* text;
    } rows[] = {
        {10, "4 seconds"}, {2, "3 seconds"},      {200, "2 minutes"}, {140, "56 seconds"},
        {0, "3 seconds"},  {147.5, "59 seconds"}, {150, "1 minute"},  {150.1, "2 minutes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(estimate(row.minutes * 60), row.text);
    }
    // Footage longer than any whole-number type still gets a count of minutes, not a wrapped one.
    EXPECT_THAT(estimate(1e30),
                ::testing::AllOf(::testing::EndsWith(" minutes"), ::testing::Not(::testing::HasSubstr("-"))));
    // The lengths are added before the estimate: 10 minutes give 4 seconds. Estimated one by one,
    // each ride would be raised to 3 seconds and the sum would be 6.
    EXPECT_EQ(takesAboutText({ride(6), ride(4)}),
              "Takes about 4 seconds. RPM, Gear and Sounds lanes show under the filmstrip, and the Engine tab in the "
              "inspector tunes it. Saved with the project.");
}

TEST(EngineSheetTexts, RidesAndGPSLinesCountTheRidesLeft) {
    // A single ride is shown by name, any other number as a count, zero included. Lengths are
    // summed and gain an hours part only when needed: 1 and 90 minutes read 1:31:00. An empty list
    // has no ride without GPS and so gets the line for GPS throughout.
    const struct {
        const char* name;
        std::vector<SheetRide> rides;
        const char* ridesLine;
        const char* gpsLine;
    } rows[] = {
        {"one ride", {ride(10)}, "Morning loop \u00B7 10:00", "Yes: the gears are found from RPM and speed"},
        {"one of three with GPS",
         {ride(1, false), ride(2, true), ride(3, false)},
         "3 rides \u00B7 6:00",
         "1 of 3 rides has GPS (the others get RPM only)"},
        {"one without GPS", {ride(1, false)}, "Morning loop \u00B7 1:00", "No GPS in this clip: RPM only, no gears"},
        {"two without GPS",
         {ride(1, false), ride(90, false)},
         "2 rides \u00B7 1:31:00",
         "No GPS in these clips: RPM only, no gears"},
        {"none left", {}, "0 rides \u00B7 0:00", "Yes: the gears are found from RPM and speed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ridesText(row.rides), row.ridesLine);
        EXPECT_EQ(gpsText(row.rides), row.gpsLine);
    }
}

TEST(EngineSheetTexts, BikeLinesNameEngineRangeAndGears) {
    auto profile = bike("Husky");
    profile.cycle = EngineProfile::Cycle::fourStroke;
    profile.cylinders = 2;
    // The fraction is cut off, not rounded, so the line says 1299 and not 1300.
    profile.idleRPM = 1299.9;
    profile.maxRPM = 12000;
    EXPECT_EQ(engineLine(profile), "4-stroke twin \u00B7 1299\u201312000 rpm");
    EXPECT_EQ(gearsLine(profile), "Numbered in order (add the bike's gearing to name them)");
    // The first list holds one pair of teeth per gear, and its two pairs are the 2 gears of the
    // text.
    profile.gearing = EngineProfile::Gearing{{EngineProfile::Teeth::pair(13, 33), EngineProfile::Teeth::pair(16, 30)},
                                             EngineProfile::Teeth::pair(26, 72),
                                             EngineProfile::Teeth::pair(13, 45),
                                             2.14,
                                             std::nullopt};
    EXPECT_EQ(gearsLine(profile), "Named from the gearing (2 gears)");
}

TEST(EngineSheetBike, OpensOnTheEarlierReadingsBikeThenTheProjectsThenTheFirstChoice) {
    const auto a = bike("A");
    const auto b = bike("B");
    const auto x = bike("X");
    auto readWithB = ride(10);
    readWithB.readingBike = b.id;
    // X stands first and is neither the project's bike nor the earlier reading's, so each of the
    // three sources gives a different answer.
    const std::vector<EngineProfile> choices{x, a, b};
    const struct {
        const char* name;
        std::vector<SheetRide> rides;
        std::optional<EngineProfile> project;
        std::vector<EngineProfile> choices;
        std::optional<base::Uuid> chosen;
    } rows[] = {
        {"the first ride's reading wins over the project's bike", {readWithB, ride(2)}, a, choices, b.id},
        {"only the first ride's reading counts", {ride(2), readWithB}, a, choices, a.id},
        {"the project's bike", {ride(2)}, a, choices, a.id},
        {"the first choice", {ride(2)}, std::nullopt, choices, x.id},
        {"nothing to choose", {ride(2)}, std::nullopt, {}, std::nullopt},
        {"no rides left", {}, std::nullopt, choices, x.id},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(defaultBike(row.rides, row.project, row.choices), row.chosen);
    }
    // A removed bike of an earlier reading stays chosen, and so no bike shows.
    EXPECT_FALSE(chosen(defaultBike({readWithB}, std::nullopt, {x, a}), {x, a}));
    EXPECT_EQ(chosen(a.id, choices), a);
    EXPECT_FALSE(chosen(std::nullopt, choices));
}

TEST(EngineSheetBike, LaunchOptionsOpenAddBikeAndTheNamedBikesEditor) {
    const auto husky = bike("Husky 300");
    const auto beta = bike("Beta");
    const std::vector<EngineProfile> choices{husky, beta};
    // An editor opens only for a value joined with an equals sign that matches a name exactly.
    // With the option given twice the first one decides: Nobody matches no bike, and Beta after it
    // is not tried. The add flag counts with or without a value.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool addBike;
        std::optional<std::string> editing;
    } rows[] = {
        {"none", {"olvara"}, false, std::nullopt},
        {"the flag", {"olvara", "--add-bike"}, true, std::nullopt},
        {"the joined form", {"olvara", "--add-bike=beta-300-rr-2024"}, true, std::nullopt},
        {"a named bike", {"olvara", "--edit-bike=Husky 300"}, false, "Husky 300"},
        {"names compare exactly", {"olvara", "--edit-bike=husky 300"}, false, std::nullopt},
        {"only the first is read", {"olvara", "--edit-bike=Nobody", "--edit-bike=Beta"}, false, std::nullopt},
        {"the flag without a value", {"olvara", "--edit-bike", "Beta"}, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto options = launchOptions(LaunchArguments(row.arguments), choices);
        EXPECT_EQ(options.addBike, row.addBike);
        EXPECT_EQ(options.editBike ? std::optional(options.editBike->name) : std::nullopt, row.editing);
    }
}

TEST(EngineSheetBike, TakesTheRidesStillInTheProjectWithTheirCameraGPSAndReading) {
    testing::ModelFixture fixture;
    const auto withGPS = fixture.addRide(120);
    testing::RideShape shape;
    shape.chapters = {30};
    shape.name = "No fix";
    const auto without = fixture.addRide(testing::makeRide(shape));
    EngineAnalysis reading;
    reading.profile = bike("B");
    without->setEngine(std::make_shared<const EngineAnalysis>(reading));

    EngineSheetRequest request;
    // The unknown id in the middle is dropped and the other two keep the request's order, which is
    // the reverse of the order they were added in.
    request.rides = {without->id(), base::Uuid::random(), withGPS->id()};
    const auto rides = sheetRides(fixture.model, request);
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0].name, "No fix");
    EXPECT_FALSE(rides[0].cameraGPS);
    // Of the earlier reading the sheet's ride carries the bike's id, which is what the choice of
    // the opening bike looks at.
    EXPECT_EQ(rides[0].readingBike, reading.profile.id);
    EXPECT_TRUE(rides[1].cameraGPS);
    EXPECT_EQ(rides[1].duration, 120);
    EXPECT_EQ(gpsText(rides), "1 of 2 rides has GPS (the others get RPM only)");
}

}  // namespace
}  // namespace quarrow::app::engineSheet
