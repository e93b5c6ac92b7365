/*
 * Tests the arithmetic behind the speed chart: turning pointer positions into times, deciding
 * whether a drag commits a range or seeks, and choosing axes, ticks and curve pieces. The drag
 * tests share one helper, which feeds a whole gesture through a fresh drag state and returns the
 * last selection with the ending. Expected positions are derived from the same scale the drag
 * uses, so rows can be written in seconds. The chart tests below them call free functions directly
 * with small tables of inputs.
 */
#include "CompareWorkspace/SpeedChartMath.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// A plot 600 points wide from x = 40 over a 100 s ride: 6 points a second.
PlotScale hundredSeconds() { return {40, 600, {0, 100}}; }

// One pointer gesture in plot x coordinates, not seconds. An empty list of moves is a press and
// release without any change between them.
struct Gesture {
    const char* name;
    std::vector<double> moves;  // pointer x positions of the drag's changes, after its start
    double start;
    double release;
};

// Runs a drag from `start` through `moves` to `release` on `scale`; the selection on its last change and
// how it ends.
std::pair<std::optional<ClosedRange>, SpeedChartDrag::Ending> drag(const std::optional<PlotScale>& scale,
                                                                   const Gesture& g, double duration, bool seeks) {
    // A new state for each gesture, so no selection can carry over from one row to the next.
    SpeedChartDrag d;
    for (const double x : g.moves) d.change(scale, g.start, x, duration);
    // Copied before the drag ends, because ending it clears the selection.
    const std::optional<ClosedRange> shown = d.selection();
    const SpeedChartDrag::Ending ending = d.end(scale, g.release, duration, seeks);
    EXPECT_FALSE(d.selection()) << "the selection is cleared at the end";
    return {shown, ending};
}

// Converts seconds to x on the hundred second plot, for example 20 s to 40 + 20 × 6 = 160.
double xAt(double seconds) { return hundredSeconds().x(seconds); }

// Two thresholds are at work. The pointer must move more than 4 points before anything is
// selected, and the selection must be longer than 1 s to be committed; otherwise the release seeks
// to its own time, not to where the press was.
TEST(SpeedChartDrag, CommitsRangesLongerThanASecondAndElseClicksWhereReleased) {
    struct Row {
        Gesture gesture;
        std::optional<ClosedRange> shown;
        std::optional<ClosedRange> commit;
        std::optional<double> seek;
    };
    // In the out and back row the press is at x = 100 and the pointer reaches 220, then returns to
    // 102. That last change is only 2 points from the start, so it leaves 10 to 30 s selected, and
    // the release commits that range.
    const std::vector<Row> rows = {
        {{"10 to 40 s", {xAt(20), xAt(40)}, xAt(10), xAt(40)}, ClosedRange{10, 40}, ClosedRange{10, 40}, {}},
        {{"40 back to 10 s", {xAt(30), xAt(10)}, xAt(40), xAt(10)}, ClosedRange{10, 40}, ClosedRange{10, 40}, {}},
        {{"0.8 s is a click", {xAt(50.8)}, xAt(50), xAt(50.8)}, ClosedRange{50, 50.8}, {}, 50.8},
        {{"exactly 1 s stays a click", {xAt(51)}, xAt(50), xAt(51)}, ClosedRange{50, 51}, {}, 51},
        {{"1.01 s is committed", {xAt(51.01)}, xAt(50), xAt(51.01)},
         ClosedRange{50, 51.01},
         ClosedRange{50, 51.01},
         {}},
        // 4 points (2/3 s here) never select; a point more does.
        {{"4 points", {xAt(20) + 4}, xAt(20), xAt(20) + 4}, {}, {}, 20 + 4 / 6.0},
        {{"4.5 points", {xAt(20) + 4.5}, xAt(20), xAt(20) + 4.5}, ClosedRange{20, 20.75}, {}, 20.75},
        // Out and back keeps the last range drawn beyond 4 points.
        {{"out and back", {xAt(30), xAt(10) + 2}, xAt(10), xAt(10) + 2}, ClosedRange{10, 30}, ClosedRange{10, 30}, {}},
        // Ends beyond the plot are held within the ride.
        {{"past the end", {xAt(130)}, xAt(90), xAt(130)}, ClosedRange{90, 100}, ClosedRange{90, 100}, {}},
        {{"before the start", {xAt(-20)}, xAt(30), xAt(-20)}, ClosedRange{0, 30}, ClosedRange{0, 30}, {}},
        {{"click before the start", {}, xAt(-5), xAt(-5)}, {}, {}, 0},
        {{"click past the end", {}, xAt(120), xAt(120)}, {}, {}, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gesture.name);
        const auto [shown, ending] = drag(hundredSeconds(), row.gesture, 100, true);
        // Presence is asserted before the values are compared, since reading an empty optional is
        // undefined.
        ASSERT_EQ(shown.has_value(), row.shown.has_value());
        if (shown) {
            EXPECT_NEAR(shown->lower, row.shown->lower, 1e-9);
            EXPECT_NEAR(shown->upper, row.shown->upper, 1e-9);
        }
        ASSERT_EQ(ending.commit.has_value(), row.commit.has_value());
        if (ending.commit) {
            EXPECT_NEAR(ending.commit->lower, row.commit->lower, 1e-9);
            EXPECT_NEAR(ending.commit->upper, row.commit->upper, 1e-9);
        }
        ASSERT_EQ(ending.seek.has_value(), row.seek.has_value());
        if (ending.seek) {
            EXPECT_NEAR(*ending.seek, *row.seek, 1e-9);
        }
    }
}

// Three ways a gesture can come to nothing: seeking is switched off, the plot has no scale yet, or
// its width is zero and a position can't be divided into a time.
TEST(SpeedChartDrag, WithoutASeekOrAPlotAreaAClickDoesNothing) {
    const Gesture click{"click", {}, xAt(30), xAt(30)};
    EXPECT_FALSE(drag(hundredSeconds(), click, 100, false).second.seek);

    // Before the plot is laid out no change selects and nothing is committed.
    const Gesture long_{"drag", {xAt(10), xAt(60)}, xAt(5), xAt(60)};
    const auto [shown, ending] = drag(std::nullopt, long_, 100, true);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(ending.commit);
    EXPECT_FALSE(ending.seek);

    // A plot without width converts nothing.
    const auto [flatShown, flatEnding] = drag(PlotScale{40, 0, {0, 100}}, long_, 100, true);
    EXPECT_FALSE(flatShown);
    EXPECT_FALSE(flatEnding.seek);
    // Even a plot with a proper width gives no time for a position that is not a number.
    EXPECT_FALSE(PlotScale({0, 100, {0, 100}}).time(std::numeric_limits<double>::quiet_NaN()));
}

// A ride of 0.5 s is drawn on a 0–1 s axis, but what the pointer picks is held within the ride.
TEST(SpeedChartDrag, AHalfSecondRideIsDrawnOnASecondAndPickedWithinItsLength) {
    // The axis runs from 0 to the duration but is never shorter than 1 s, and a duration that is
    // not a number gets the same 1 s axis.
    EXPECT_EQ(speedChartTimeDomain(0.5), (ClosedRange{0, 1}));
    EXPECT_EQ(speedChartTimeDomain(1), (ClosedRange{0, 1}));
    EXPECT_EQ(speedChartTimeDomain(std::numeric_limits<double>::quiet_NaN()), (ClosedRange{0, 1}));
    EXPECT_EQ(speedChartTimeDomain(1.5), (ClosedRange{0, 1.5}));

    const PlotScale scale{0, 500, speedChartTimeDomain(0.5)};
    EXPECT_DOUBLE_EQ(scale.x(0.5), 250);
    // On 500 points a second the drag runs from 0.2 s to 0.8 s, and the upper end is held at the
    // ride's 0.5 s. The remaining 0.3 s is too short to commit, so the release seeks, also held at
    // 0.5 s.
    const auto [shown, ending] = drag(scale, {"across", {400}, 100, 400}, 0.5, true);
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->lower, 0.2);
    EXPECT_DOUBLE_EQ(shown->upper, 0.5);
    EXPECT_FALSE(ending.commit);  // never longer than 1 s
    EXPECT_DOUBLE_EQ(*ending.seek, 0.5);
}

TEST(SpeedChart, TimeTicksFallOnClockStepsAndSpeedTicksOnRoundNumbers) {
    struct Row {
        ClosedRange domain;
        int count;
        bool clock;
        std::vector<double> ticks;
    };
    // The count is a target, not a promise. 100 s over 8 asks for 12.5 s a step and gets 15,
    // giving seven ticks; 7 over 3 asks for about 2.3 and gets 5, giving two. The end of the
    // domain has a tick only when a step falls on it, and an empty domain has none.
    const std::vector<Row> rows = {
        {{0, 100}, 8, true, {0, 15, 30, 45, 60, 75, 90}},
        {{0, 600}, 8, true, {0, 120, 240, 360, 480, 600}},
        {{0, 1}, 8, true, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {{0, 3 * 3600}, 8, true, {0, 1800, 3600, 5400, 7200, 9000, 10800}},
        {{0, 60}, 3, false, {0, 20, 40, 60}},
        {{0, 7}, 3, false, {0, 5}},
        {{5, 5}, 3, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.domain.upper << " / " << row.count);
        const std::vector<double> ticks = chartTicks(row.domain, row.count, row.clock);
        ASSERT_EQ(ticks.size(), row.ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], row.ticks[i], 1e-9);
    }
}

TEST(SpeedChart, SpeedsAreShownInTheChosenUnitsFromZeroToARoundTop) {
    // The fastest sample sits in the middle, so the top must come from the maximum rather than
    // from the last sample.
    const std::vector<SpeedSample> samples = {{0, 0, 5, 1}, {1, 1, 11.2, 1}, {2, 2, 8, 1}};
    // 11.2 m/s is 40.32 km/h and 25.05 mph.
    EXPECT_EQ(speedChartSpeedDomain(samples, UnitSystem::metric), (ClosedRange{0, 60}));
    EXPECT_EQ(speedChartSpeedDomain(samples, UnitSystem::imperial), (ClosedRange{0, 30}));
    // Without samples there is still a usable axis, up to 10.
    EXPECT_EQ(speedChartSpeedDomain({}, UnitSystem::metric), (ClosedRange{0, 10}));
    EXPECT_EQ(speedAxisTitle(UnitSystem::metric), "km/h");
    EXPECT_EQ(speedAxisTitle(UnitSystem::imperial), "mph");
    EXPECT_EQ(speedTickLabel(40), "40");
    // Labels drop the fraction instead of rounding, so 39.99 reads 39.
    EXPECT_EQ(speedTickLabel(39.99), "39");
    EXPECT_EQ(speedTickLabel(std::numeric_limits<double>::quiet_NaN()), "0");
}

// Runs are pairs of sample indices, the second one past the end. Six samples in segments 1, 1, 2,
// 2, 2, 3 give 0 to 2, 2 to 5 and 5 to 6, so a segment with a single sample still gets its own
// run.
TEST(SpeedChart, TheCurveBreaksAtEveryGapBetweenSegments) {
    const auto at = [](double t, int segment) { return SpeedSample{0, t, 5, segment}; };
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(segmentRuns({}), Runs{});
    EXPECT_EQ(segmentRuns({at(0, 1)}), (Runs{{0, 1}}));
    EXPECT_EQ(segmentRuns({at(0, 1), at(1, 1), at(9, 2), at(10, 2), at(11, 2), at(30, 3)}),
              (Runs{{0, 2}, {2, 5}, {5, 6}}));
}

}  // namespace
}  // namespace quarrow::app
