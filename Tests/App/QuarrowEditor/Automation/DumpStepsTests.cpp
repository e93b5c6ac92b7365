/*
 * Tests what the launch flags --test-place, --test-auto and --dump-rides print and what they
 * change in the model. The first tests call the line and placement functions directly with tables
 * of values. The DumpSteps tests run a whole chain: they fill the model, select a ride where the
 * flag needs one, start the chain and compare the recorded entries. The selection has to come
 * before start(), because the chain may finish within that call. Steps that wait for a delay move
 * only when the test advances the manual clock.
 */
#include "Automation/DumpLines.h"
#include "Automation/TestPlacement.h"

#include "ApplicationModel/ActivityLinks.h"
#include "QuarrowEditor/Automation/ChainFixture.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;
using ::testing::ElementsAre;
using testing::RecordingOutput;

// Leaving out `clockOffset` stands for a clip with no clock to compare, which a dump line shows as
// "clock=-".
ActivityAlignment placed(double offset, Method method, std::optional<double> clockOffset = std::nullopt) {
    ActivityAlignment a;
    a.offset = offset;
    a.method = method;
    a.clockOffset = clockOffset;
    return a;
}

// The link and clock are rounded to one decimal, so 12.34 prints as 12.3. The correction keeps its
// digits, as -3600.5 and 1e-05 show. The double nearest to -0.05 lies slightly beyond it, which is
// why that link prints as -0.1.
TEST(DumpLines, PlacingDumpLines) {
    const struct {
        PlacedRideRow row;
        const char* line;
    } rows[] = {
        {{"Morning loop", placed(12.34, Method::matched, 11.8), 0, "Jun 1, 2024, 8:30 AM", true},
         "RIDE Morning loop link=12.3 matched clock=11.8 correction=0.0 date=Jun 1, 2024, 8:30 AM gps=true"},
        {{"Pass", placed(-0.05, Method::manual), -3600.5, "", false},
         "RIDE Pass link=-0.1 manual clock=- correction=-3600.5 date= gps=false"},
        {{"GX01", std::nullopt, 1e-5, "", true}, "RIDE GX01 link=none correction=1e-05 date= gps=true"},
        {{"Camera", placed(120, Method::cameraClock, 90), 30, "x", true},
         "RIDE Camera link=120.0 cameraClock clock=90.0 correction=30.0 date=x gps=true"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(placedRideLine(row.row), row.line);
    }
    // The start is cut to whole seconds, not rounded: 58.75 prints as 58. The shift is printed in
    // full, as -7200.25 below shows.
    EXPECT_EQ(activityLine("Evening Ride", 0, *base::parseISO8601("2024-03-31T01:59:58.75Z", base::Fraction::allowed)),
              "ACTIVITY Evening Ride shift=0.0 start=2024-03-31 01:59:58 +0000");
    EXPECT_EQ(activityLine("Ride", -7200.25, base::Date{0}),
              "ACTIVITY Ride shift=-7200.25 start=1970-01-01 00:00:00 +0000");
}

// Code point order puts capitals before small letters, so "gForce" comes before "gear" and "Zed"
// before "gearIndicator". The metrics are not sorted: they keep the order they were given in.
TEST(DumpLines, RideDumpSortsLanesAndWidgetsByCodePoint) {
    const struct {
        RideDumpRow row;
        const char* line;
    } rows[] = {
        {{"A", std::nullopt, 0, {}, {}}, "RIDE A activity=none offset=0.0 motion=[] metrics=[]"},
        {{"B", "Evening Ride", 12.34, {"gear", "gForce", "altitude"}, {"speed", "heartRate", "altitude"}},
         "RIDE B activity=Evening Ride offset=12.3 motion=[\"altitude\", \"gForce\", \"gear\"] "
         "metrics=[\"speed\", \"heartRate\", \"altitude\"]"},
        {{"C", "x", -0.26, {"speed"}, {}}, "RIDE C activity=x offset=-0.3 motion=[\"speed\"] metrics=[]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(rideDumpLine(row.row), row.line);
    }
    // A missing value prints as 0.0, so the line has the same shape with or without one.
    EXPECT_EQ(widgetsLine({}, std::nullopt), "WIDGETS [] ftp=0.0");
    EXPECT_EQ(widgetsLine({"speedometer", "gearIndicator", "Zed"}, 250),
              "WIDGETS [\"Zed\", \"gearIndicator\", \"speedometer\"] ftp=250.0");
    EXPECT_EQ(widgetsLine({"power"}, 262.5), "WIDGETS [\"power\"] ftp=262.5");
    EXPECT_EQ(autoLine("GX01", "none", "none"), "AUTO GX01: none | plays with: none");
}

// The number is added to the clock's offset, or to 0 without a clock: 90 and "30" give 120, -4 and
// "0" give -4. The whole text must be a finite number, so "12 s", "nan" and "inf" place nothing.
// "auto" is no number either; testPlacement() deals with it.
TEST(TestPlacement, ANumberMovesFromTheClocksPlaceAndAnythingElsePlacesNothing) {
    const struct {
        const char* value;
        std::optional<double> clock;
        std::optional<ActivityAlignment> placement;
    } rows[] = {
        {"30", 90.0, placed(120, Method::manual, 90)},
        {"30", std::nullopt, placed(30, Method::manual)},
        {"-2.5", 10.0, placed(7.5, Method::manual, 10)},
        {"0", -4.0, placed(-4, Method::manual, -4)},
        {"auto", 90.0, std::nullopt},
        {"Auto", 90.0, std::nullopt},
        {"nan", 90.0, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-inf", 90.0, std::nullopt},
        {"12 s", 90.0, std::nullopt},
        {"", 90.0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(handPlacement(row.value, row.clock), row.placement);
    }
    // The first date minus the second, in seconds: 1090 - 1000 = 90. Without the first there is no
    // offset.
    EXPECT_EQ(clockOffset(base::Date{1090}, base::Date{1000}), 90);
    EXPECT_EQ(clockOffset(std::nullopt, base::Date{1000}), std::nullopt);
}

/// An activity of 600 s whose speed wanders irregularly, and a camera that saw 120 s of it from second 200 on.
struct Wandering {
    // This start is 2023-11-14 22:13:20 UTC, which the ACTIVITY line expected further down spells
    // out.
    Activity activity{"wander", base::Date{1'700'000'000}};
    ActivityAligner::CameraSignal signal;

    // Three sines with unrelated periods keep one stretch from looking like another, so a match
    // has one clear best place. The sum stays between 0 and 16, as 4 + 3 + 1 never exceeds the
    // base of 8; a speed must not turn negative.
    static double speedAt(double t) {
        return 8 + 4 * std::sin(t / 7.0) + 3 * std::sin(t / 2.3 + 1) + std::sin(t * 1.7);
    }

    Wandering() {
        std::vector<double> speed;
        // Both ends are included, so there are 601 samples for 600 seconds.
        for (int i = 0; i <= 600; ++i) {
            activity.times.push_back(i);
            speed.push_back(speedAt(i));
        }
        activity.channels[ActivityMetric::speed] = speed;
        signal.duration = 120;
        // One value per second of the clip, taken in the middle of that second: the first is the
        // speed at 200.5. The search should therefore find an offset near 200.
        for (int j = 0; j < 120; ++j) signal.speed.push_back(speedAt(200 + j + 0.5));
        // NaN in every second leaves turns and shake with nothing to compare, so the match has to
        // rest on the speed.
        signal.turns.assign(120, NAN);
        signal.shake.assign(120, NAN);
    }
};

TEST(TestPlacement, AutoSearchesTheActivityWhenTheClipHasNoClock) {
    const Wandering w;
    const auto found = testPlacement("auto", w.signal, w.activity);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->method, Method::matched);
    EXPECT_NEAR(found->offset, 200, 1.0);
    // A number on a clip without clock counts from the clip's start; the data is not looked at.
    EXPECT_EQ(testPlacement("25", w.signal, w.activity), placed(25, Method::manual));
    // The word is matched by case: "Auto" neither starts a search nor reads as a number.
    EXPECT_EQ(testPlacement("Auto", w.signal, w.activity), std::nullopt);
}

// The creation date plays the camera's clock. A date 90 seconds after an activity's start gives a
// clock offset of 90.
std::shared_ptr<const Ride> clockRide(const std::string& name, base::Date created) {
    testing::RideShape shape;
    shape.chapters = {60};
    shape.creationDate = created;
    shape.name = name;
    return testing::makeRide(shape);
}

struct PlaceChain : testing::Chain {
    std::shared_ptr<ActivityItem> activity;
    PlaceChain() {
        // The item gets its own Activity, made from the temporary Wandering, which is gone after
        // this statement.
        activity =
            std::make_shared<ActivityItem>("/rides/wander.fit", std::make_shared<const Activity>(Wandering().activity));
        model.setActivities({activity});
    }
};

TEST(DumpSteps, TestPlaceCommitsAHandPlacementCorrectingTheCameraClockThenDumps) {
    PlaceChain c;
    // The camera's clock puts the clip 90 s into the activity.
    const auto ride = c.addRide(clockRide("GX01", c.activity->activity()->start + 90));
    // Not selected, so it must get the camera's correction of 30 but no link, as the second line
    // of the dump shows.
    c.addRide(clockRide("Other", base::Date{0}));
    c.model.setListSelection(ride->id());
    c.start({"--test-place=30"});
    ASSERT_TRUE(testing::waitFor([&] { return c.finished; }));

    // Without a GPS clock the camera's clock is corrected by 30 s, as is every clip of that camera without
    // one; the link then agrees with it.
    EXPECT_EQ(ride->clockCorrection(), 30);
    ASSERT_TRUE(ride->link());
    EXPECT_EQ(ride->link()->activityID, c.activity->id());
    // The clock offset is 120 and not 90, because it is taken after the correction: 90 + 30.
    EXPECT_EQ(ride->link()->alignment, placed(120, Method::manual, 120));
    // The correction belongs to the camera's clock alone; the activity must not move as well.
    EXPECT_EQ(c.activity->timeShift(), 0);
    const auto lines = c.output.lines();
    ASSERT_EQ(lines.size(), 3u);
    // Only the start of the line is compared, which leaves the written date out of the test.
    EXPECT_THAT(lines[0], ::testing::StartsWith("RIDE GX01 link=120.0 manual clock=120.0 correction=30.0 date="));
    EXPECT_THAT(lines[1], ::testing::StartsWith("RIDE Other link=none correction=30.0 date="));
    EXPECT_EQ(lines[2], "ACTIVITY wander shift=0.0 start=2023-11-14 22:13:20 +0000");
    EXPECT_EQ(c.output.entries.back(), RecordingOutput::kFlush);
}

TEST(DumpSteps, TestPlaceWithoutANumberCommitsNothingButStillDumps) {
    for (const char* value : {"--test-place=nan", "--test-place=inf", "--test-place=Auto"}) {
        SCOPED_TRACE(value);
        PlaceChain c;
        const auto ride = c.addRide(clockRide("GX01", c.activity->activity()->start + 90));
        c.model.setListSelection(ride->id());
        c.start({value});
        ASSERT_TRUE(testing::waitFor([&] { return c.finished; }));
        EXPECT_FALSE(ride->link());
        EXPECT_EQ(ride->clockCorrection(), 0);
        // One RIDE and one ACTIVITY line: the dump runs although nothing was placed.
        EXPECT_EQ(c.output.lines().size(), 2u);
    }
    {
        SCOPED_TRACE("no activity, no selection, no value: no dump");
        testing::Chain noActivity;
        noActivity.model.setListSelection(noActivity.addRide(30)->id());
        noActivity.start({"--test-place=30"});
        PlaceChain unselected;
        unselected.addRide(30);
        unselected.start({"--test-place=30"});
        PlaceChain valueless;
        valueless.model.setListSelection(valueless.addRide(30)->id());
        // A value has to be joined to the flag with "=". The separate "-30" is not taken as one,
        // so the flag counts as having no value.
        valueless.start({"--test-place", "-30"});
        for (auto* chain :
             {&noActivity, static_cast<testing::Chain*>(&unselected), static_cast<testing::Chain*>(&valueless)}) {
            // Checked without waiting: with nothing to place, the chain must finish inside
            // start().
            EXPECT_TRUE(chain->finished);
            EXPECT_TRUE(chain->output.entries.empty());
        }
    }
}

TEST(DumpSteps, TestAutoPrintsTheSelectedClipsSettingsEvenWhenNoFrameCouldBeRead) {
    // The clip's chapters have no files: no frame can be read, so the clip keeps its settings.
    testing::Chain c;
    const auto ride = c.addRide(testing::rideWithGPS(30));
    c.model.setListSelection(ride->id());
    c.start({"--test-auto"});
    ASSERT_TRUE(testing::waitFor([&] { return c.finished; }));
    EXPECT_THAT(c.output.entries, ElementsAre("AUTO ride: none | plays with: none", RecordingOutput::kFlush));

    testing::Chain unselected;
    unselected.addRide(testing::rideWithGPS(30));
    unselected.start({"--test-auto"});
    ASSERT_TRUE(testing::waitFor([&] { return unselected.finished; }));
    // Without a selection not even a flush is recorded.
    EXPECT_TRUE(unselected.output.entries.empty());
}

TEST(DumpSteps, DumpRidesWaitsSixSecondsThenPrintsRidesAndWidgets) {
    testing::Chain c;
    c.addRide(testing::rideWithGPS(30));
    auto overlay = c.model.overlay();
    overlay.widgets = {WidgetKind::speedometer};
    c.model.setOverlay(overlay);
    c.start({"--dump-rides"});
    // The clock stands still between these calls, so 5.9 and then 0.1 test both sides of the six
    // seconds.
    c.scheduler.advance(5.9);
    EXPECT_TRUE(c.output.entries.empty());
    c.scheduler.advance(0.1);
    EXPECT_THAT(c.output.entries, ElementsAre("RIDE ride activity=none offset=0.0 motion=[] metrics=[]",
                                              "WIDGETS [\"speedometer\"] ftp=0.0", RecordingOutput::kFlush));
    // The step ends within the advance that prints, so no wait is needed.
    EXPECT_TRUE(c.finished);

    // A cancelled run prints at once; without rides only the widgets.
    testing::Chain cancelled;
    overlay.widgets = {WidgetKind::map, WidgetKind::gForce, WidgetKind::gap};
    overlay.ftp = 262.5;
    cancelled.model.setOverlay(overlay);
    cancelled.start({"--dump-rides"});
    // The manual clock is not advanced here, so the output can only come from the cancel ending
    // the delay.
    cancelled.chain.cancel();
    ASSERT_TRUE(testing::waitFor([&] { return cancelled.finished; }));
    EXPECT_THAT(cancelled.output.entries,
                ElementsAre("WIDGETS [\"gForce\", \"gap\", \"map\"] ftp=262.5", RecordingOutput::kFlush));
}

}  // namespace
}  // namespace quarrow::app
