/*
 * Checks what a finished engine reading answers: RPM, source, speed and gear at a time, the line a
 * span is forced onto, the notes about gear pins, and the summary. A time is first turned into a
 * stored frame, whose line index then leads to a gear line and its number. The readings are filled
 * in by hand, without tracking sound, so a test sets just the arrays its answers depend on.
 * Learning carries gear lines from a reading into the bike's profile.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "EngineReadingSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using Source = EngineAnalysis::Source;
using testing::gearLine;
using testing::reading;

TEST(EngineQueries, TheStoredFrameOfATime) {
    auto analysis = reading(600);
    analysis.rpm[599] = 7000;
    // At 10 frames a second a time is rounded to the nearest frame: 59.94 s is 599.4 and gives the
    // last one, 599, while 59.95 s rounds up past the end.
    EXPECT_EQ(analysis.rpmAt(59.94), 7000);
    EXPECT_EQ(analysis.rpmAt(59.95), std::nullopt);  // frame 600 does not exist
    // Rounding would make this frame 0, so negative times have to be refused separately.
    EXPECT_EQ(analysis.rpmAt(-0.01), std::nullopt);
    EXPECT_EQ(analysis.rpmAt(std::nan("")), std::nullopt);
    EXPECT_EQ(analysis.rpmAt(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(analysis.rpmAt(0.04), 5000);

    analysis.rpm[0] = 0;
    EXPECT_EQ(analysis.rpmAt(0), std::nullopt);  // heard, but no RPM
    EXPECT_EQ(analysis.sourceAt(0), Source::heard);

    // A rate of 0 can't place a time on a frame, so there is no answer.
    analysis.rate = 0;
    EXPECT_EQ(analysis.rpmAt(1), std::nullopt);
    EXPECT_EQ(analysis.sourceAt(1), Source::none);
    EXPECT_EQ(reading(0).rpmAt(0), std::nullopt);
}

TEST(EngineQueries, SourceGearAndSpeed) {
    auto analysis = reading(4);
    // A value outside the known sources, like 7, reads as none. Speeds are stored in tenths, so
    // 123 is 12.3; −1 means unknown, while 0 is a real standstill.
    analysis.source = {0, 1, 2, 7};
    analysis.speed = {123, -1, 0, 20};
    analysis.line = {1, -1, 0, 1};
    analysis.lines = {gearLine(400, 3), gearLine(300, std::nullopt)};
    const Source sources[] = {Source::none, Source::heard, Source::filled, Source::none};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(analysis.sourceAt(i / 10.0), sources[i]) << i;
    EXPECT_EQ(analysis.speedAt(0), 12.3);
    EXPECT_EQ(analysis.speedAt(0.1), std::nullopt);
    EXPECT_EQ(analysis.speedAt(0.2), 0);
    EXPECT_TRUE(analysis.hadSpeed());
    EXPECT_EQ(analysis.gearAt(0), std::nullopt);  // the line has no gear while others do
    EXPECT_EQ(analysis.gearAt(0.1), std::nullopt);
    EXPECT_EQ(analysis.gearAt(0.2), 3);

    analysis.speed.clear();
    EXPECT_EQ(analysis.speedAt(0), std::nullopt);
    EXPECT_FALSE(analysis.hadSpeed());
    // An array that holds nothing but −1 counts as no speed, just like an empty one.
    analysis.speed = {-1, -1, -1, -1};
    EXPECT_FALSE(analysis.hadSpeed());
}

TEST(EngineQueries, GearNumbersOfLines) {
    auto analysis = reading(1);
    analysis.lines = {gearLine(500, 3), gearLine(400, std::nullopt), gearLine(300, 5)};
    // Once some line has a number, an unnumbered line has no gear of its own, though gearNumber
    // still falls back to index + 1. When no line is numbered, gearOfLine does the same.
    EXPECT_EQ(analysis.gearOfLine(1), std::nullopt);
    EXPECT_EQ(analysis.gearNumber(1), 2);
    EXPECT_EQ(analysis.gearNumber(2), 5);
    analysis.lines = {gearLine(500, std::nullopt), gearLine(400, std::nullopt)};
    EXPECT_EQ(analysis.gearOfLine(1), 2);
    EXPECT_EQ(analysis.gearNumber(1), 2);
}

TEST(EngineQueries, LineAroundAFrameWithoutOne) {
    auto analysis = reading(9);
    analysis.lines = {gearLine(500, 1), gearLine(400, 2), gearLine(300, 3), gearLine(250, 4), gearLine(200, 5)};
    analysis.line = {3, 2, 2, -1, 4, 4, -1, -1, 3};
    EXPECT_EQ(analysis.lineIndexAt(0.3), 2);  // 2, 2, 4 and 4 within three frames: the tie goes to 2
    EXPECT_EQ(analysis.lineIndexAt(0.1), 2);
    EXPECT_EQ(analysis.lineIndexAt(0.8), 3);
    analysis.line = {-1, -1, -1, -1, -1, -1, -1, -1, 0};
    EXPECT_EQ(analysis.lineIndexAt(0.3), std::nullopt);  // frame 8 lies five frames away
    EXPECT_EQ(analysis.lineIndexAt(0.5), 0);
    // Frame 10 lies past the nine stored ones, so there is no answer although frame 8 is near.
    EXPECT_EQ(analysis.lineIndexAt(1.0), std::nullopt);
}

TEST(EngineQueries, LineASpanIsForcedOnto) {
    auto analysis = reading(1);
    analysis.lines = {gearLine(500, 1), gearLine(400, 2), gearLine(300, 3, true)};
    analysis.tuning.hiddenLines = {400};
    using Span = EngineTuning::Span;
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 2, std::nullopt)), std::nullopt);  // gear 2 is turned off
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 3, std::nullopt)), 2);             // predicted lines count
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 9, 520.0)), 0);  // by the ratio, whatever the gear
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 9, 420.0)), std::nullopt);

    analysis.lines = {gearLine(500, std::nullopt), gearLine(400, std::nullopt), gearLine(300, std::nullopt)};
    analysis.tuning.hiddenLines.clear();
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 2, std::nullopt)), 1);  // unnumbered: index + 1
    EXPECT_EQ(analysis.lineIndexFor(Span::make(0, 1, 4, std::nullopt)), std::nullopt);
}

TEST(EngineQueries, LearnedRide) {
    auto analysis = reading(1);
    analysis.duration = 90.4;
    // Gear 3 is merely predicted, 450 has no number and 280 is turned off, so the ride teaches
    // gears 2 and 4. Gaps stay empty to keep each ratio at the place of its gear, and the list
    // ends with the highest gear learned.
    analysis.lines = {gearLine(600, 2), gearLine(500, 3, true), gearLine(450, std::nullopt), gearLine(300, 4),
                      gearLine(280, 5)};
    analysis.tuning.hiddenLines = {280};
    const auto ride = analysis.learnedRide();
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->rpmPerMps, (std::vector<std::optional<double>>{std::nullopt, 600.0, std::nullopt, 300.0}));
    // The id ends in the whole seconds, 90.4 becoming 90. A clip puts its joined file names in
    // front, and the first of them without its extension becomes the ride's name.
    EXPECT_EQ(ride->id, "ride 90 s");
    EXPECT_EQ(ride->name, "Ride");

    analysis.clip = EngineAnalysis::Clip{{"A.MP4", "B.MP4"}, 0, 90.4};
    EXPECT_EQ(analysis.learnedRide()->id, "A.MP4+B.MP4 90 s");
    EXPECT_EQ(analysis.learnedRide()->name, "A");

    analysis.lines = {gearLine(600, 2, true), gearLine(450, std::nullopt), gearLine(300, 0)};
    EXPECT_FALSE(analysis.learnedRide());
    // The list is as long as its highest gear, so this number would ask for two billion entries.
    analysis.lines = {gearLine(600, 1), gearLine(300, 2000000000)};  // a damaged file's gear teaches nothing
    EXPECT_EQ(analysis.learnedRide()->rpmPerMps, (std::vector<std::optional<double>>{600.0}));
}

TEST(EngineQueries, LearningAReadingTwiceReplacesItsRatios) {
    auto analysis = reading(1);
    analysis.lines = {gearLine(600, 1)};
    EngineProfile profile = testing::plainBike();
    EXPECT_TRUE(profile.learnGears(analysis));
    // Neither the clip nor the duration has changed, so the ride keeps its id, and learning again
    // replaces it instead of counting it twice.
    analysis.lines = {gearLine(610, 1)};
    EXPECT_TRUE(profile.learnGears(analysis));
    ASSERT_TRUE(profile.learned);
    ASSERT_EQ(profile.learned->rides.size(), 1u);
    EXPECT_EQ(profile.learned->rides[0].rpmPerMps, (std::vector<std::optional<double>>{610.0}));

    // With nothing to learn the call returns false and leaves the profile as it was, earlier rides
    // included.
    analysis.lines = {gearLine(600, std::nullopt)};
    const auto before = profile;
    EXPECT_FALSE(profile.learnGears(analysis));
    EXPECT_EQ(profile, before);
}

// gearPinNote finds the pin of a check by its id, since the gear and the time in the text are held
// by the pin.
EngineAnalysis withPins(std::vector<EngineTuning::GearPin> pins, std::vector<GearPinCheck> checks) {
    auto analysis = reading(1);
    analysis.tuning.gearPins = std::move(pins);
    analysis.gearPins = std::move(checks);
    return analysis;
}

// Builds the outcome for a pin that wasn't used; against is the id of the pin it disagrees with.
GearPinCheck check(const EngineTuning::GearPin& pin, std::optional<GearPinCheck::Reason> reason,
                   std::optional<base::Uuid> against = {}, std::optional<GearPinCheck::Clash> clash = {}) {
    return {pin.id, std::nullopt, false, reason, against, clash};
}

TEST(EngineQueries, GearPinNotes) {
    using Reason = GearPinCheck::Reason;
    using Clash = GearPinCheck::Clash;
    const auto sixth = EngineTuning::GearPin::make(130, 6, std::nullopt);
    const auto third = EngineTuning::GearPin::make(65, 3, std::nullopt);
    const auto fourth = EngineTuning::GearPin::make(130, 4, std::nullopt);
    // 3725 s is 1:02:05, which covers times with hours.
    const auto first = EngineTuning::GearPin::make(3725, 1, std::nullopt);

    auto analysis = withPins({sixth}, {check(sixth, Reason::noSuchGear)});
    analysis.profile.gearCount = 5;
    EXPECT_EQ(analysis.gearPinNote(), "6th at 2:10: the bike has 5 gears.");
    analysis.profile.gearCount.reset();
    EXPECT_EQ(analysis.gearPinNote(), "6th at 2:10: the bike has fewer gears.");

    struct Case {
        std::optional<Clash> clash;
        const char* text;
    };
    // The clash picks the words in brackets. For order they also depend on which pin is left out:
    // a lower gear needs more RPM for the same speed, so 3rd is reported as having less and, in
    // the swapped case below, 4th as having more.
    const Case clashes[] = {
        {Clash::order,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (3rd's line has less RPM for the "
         "speed), so it's left out."},
        {Clash::sameLine,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (they're on the same line), so "
         "it's left out."},
        {Clash::sameGear,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (they're on different lines), "
         "so it's left out."},
        {Clash::crowded,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (there are more gear lines "
         "between them than gears), so it's left out."},
        {Clash::tooClose,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (the lines are too close for "
         "that), so it's left out."},
        {Clash::tooFar,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (the lines are too far apart for "
         "that), so it's left out."},
        {Clash::gearing,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (they don't fit the bike's "
         "gearing together), so it's left out."},
        {std::nullopt,
         "Gear pins disagree: 3rd at 1:05 doesn't fit 4th at 2:10 (they don't fit together), so "
         "it's left out."},
    };
    for (const auto& [clash, text] : clashes) {
        EXPECT_EQ(withPins({third, fourth}, {check(third, Reason::disagrees, fourth.id, clash)}).gearPinNote(), text);
    }
    EXPECT_EQ(withPins({fourth, third}, {check(fourth, Reason::disagrees, third.id, Clash::order)}).gearPinNote(),
              "Gear pins disagree: 4th at 2:10 doesn't fit 3rd at 1:05 (4th's line has more RPM for the speed), so "
              "it's left out.");

    // This id belongs to no pin in the list, so the text speaks of the others.
    EXPECT_EQ(withPins({third}, {check(third, Reason::disagrees, base::Uuid::random())}).gearPinNote(),
              "Gear pins disagree: 3rd at 1:05 doesn't fit the others, so it's left out.");
    // Several notes are joined into one text with a space. The check of the 6th-gear pin adds
    // nothing, as that pin isn't in the list.
    EXPECT_EQ(withPins({third, first},
                       {check(third, Reason::lineOff), check(first, Reason::noLine), check(sixth, Reason::noLine)})
                  .gearPinNote(),
              "The 3rd at 1:05 pin is on a line that's turned off. No gear line at 1:02:05 for the 1st-gear pin: "
              "pin where the Gear lane shows a gear.");
    // An unused pin without a reason reads like one without a line.
    EXPECT_EQ(withPins({third}, {check(third, std::nullopt)}).gearPinNote(),
              "No gear line at 1:05 for the 3rd-gear pin: pin where the Gear lane shows a gear.");

    auto used = check(third, std::nullopt);
    used.used = true;
    EXPECT_EQ(withPins({third}, {used}).gearPinNote(), std::nullopt);
    EXPECT_EQ(withPins({}, {check(third, Reason::noLine)}).gearPinNote(), std::nullopt);
}

TEST(EngineQueries, SpeedNote) {
    auto analysis = reading(1);
    EXPECT_EQ(analysis.speedNote(), std::nullopt);
    analysis.speedFrom = EngineAnalysis::SpeedSource{"Morning Ride", 3};
    EXPECT_EQ(analysis.speedNote(), "Speed from Morning Ride's GPS: the clip uses it instead of the camera's.");
}

TEST(EngineQueries, Summary) {
    auto analysis = reading(8);
    // Four of the eight frames are heard and two are filled. Frame 3 is filled but has 0 RPM, so
    // five values are left to sort.
    analysis.source = {1, 1, 1, 2, 2, 0, 0, 1};
    analysis.rpm = {3000, 9000, 4000, 0, 5000, 0, 0, 6000};
    analysis.lines = {gearLine(500, std::nullopt), gearLine(400, std::nullopt)};
    analysis.line = {0, 0, 1, -1, 1, 1, -1, 1};
    // The numbers are engine, speech and wind. Speech counts while the engine is weak, as in the
    // first second with 20 against 70; an engine of 40 or 50 rules it out. Wind counts at 60 and
    // 55, the engine at 90 and 50 but not at 40.
    analysis.sounds = {{20, 70, 60, "speech"}, {40, 90, 0, "speech"}, {90, 0, 55, "motorcycle"}, {50, 60, 0, ""}};
    auto summary = analysis.summary();
    EXPECT_EQ(summary.heard, 0.5);
    EXPECT_EQ(summary.filled, 0.25);
    EXPECT_EQ(summary.median, 5000);  // 3000 4000 5000 6000 9000: index trunc(0.5 × 4)
    EXPECT_EQ(summary.high, 6000);    // index trunc(0.95 × 4) = 3
    // Not the plain maximum: the lone 9000 isn't reported.
    EXPECT_EQ(summary.top, 6000);
    ASSERT_EQ(summary.gearSeconds.size(), 2u);
    EXPECT_EQ(summary.gearSeconds[0].gear, 1);
    EXPECT_NEAR(summary.gearSeconds[0].seconds, 0.2, 1e-12);
    EXPECT_EQ(summary.gearSeconds[1].gear, 2);
    EXPECT_NEAR(summary.gearSeconds[1].seconds, 0.4, 1e-12);
    EXPECT_EQ(summary.speechSeconds, 1);
    EXPECT_EQ(summary.windSeconds, 2);
    EXPECT_EQ(summary.engineSeconds, 2);

    analysis.lines = {gearLine(500, 4), gearLine(400, std::nullopt)};
    summary = analysis.summary();
    ASSERT_EQ(summary.gearSeconds.size(), 1u);  // the unnumbered line's frames are skipped
    EXPECT_EQ(summary.gearSeconds[0].gear, 4);

    auto single = reading(1);
    single.rpm = {0};
    summary = single.summary();
    EXPECT_EQ(summary.heard, 1);  // one frame divides by 1
    EXPECT_EQ(summary.median, 0);
    EXPECT_EQ(summary.top, 0);
    EXPECT_EQ(reading(0).summary(), EngineAnalysis::Summary{});
}

TEST(EngineQueries, GearFitOfTheKeptLines) {
    auto analysis = reading(1);
    EXPECT_EQ(analysis.gearBasis(), std::nullopt);
    analysis.lines = {
        {600, 1, false, 0.01, 0.3, false, false}, {500, 2, false, 0.2, 0.3, false, false}, gearLine(400, 3, true)};
    // Without gearing there is no basis to compare the lines with, so there is no fit either.
    EXPECT_FALSE(analysis.gearFit());

    analysis.profile.gearing = EngineProfile::Gearing{{EngineProfile::Teeth::pair(12, 31)},
                                                      EngineProfile::Teeth::pair(27, 72),
                                                      EngineProfile::Teeth::pair(14, 48),
                                                      2.14,
                                                      std::nullopt};
    EXPECT_EQ(analysis.gearBasis(), ExpectedGears::Basis::gearing);
    // The second line's 0.2, against 0.01 for the first, makes the fit loose; hiding that line
    // below leaves one found line and a close fit.
    EXPECT_EQ(analysis.gearFit()->kind, GearFit::Kind::loose);
    analysis.tuning.hiddenLines = {500, 400};  // a hidden found line drops out; predicted lines never do
    const auto fit = analysis.gearFit();
    EXPECT_EQ(fit->kind, GearFit::Kind::close);
    EXPECT_EQ(fit->seen, 1);
}

}  // namespace
}  // namespace quarrow
