/*
 * Checks the layout arithmetic of the data lanes: the heights of the stack and its rows, the time
 * under a pointer, and the cutting of samples into columns and runs of equal value. Nothing is
 * drawn and no model is needed, since each test passes plain values in and compares what comes
 * back. Columns made for a window and a width are the input for finding runs, so a run's position
 * and length count columns, not pixels or samples.
 */
#include "RideEditor/LaneLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quarrow::app {
namespace {

using K = DataLaneKind;

TEST(LaneLayout, StackHeightsAddRowsAndGaps) {
    struct Case {
        std::vector<K> kinds;
        double natural;
        double minimum;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{K::lean}, 34, 22},
        {{K::scene}, 20, 14},
        {{K::lean, K::scene, K::gear}, 80, 56},
        {{K::audio, K::sounds}, 57, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.kinds.size()));
        // Neighbouring rows have 3 between them, so lean, scene and gear come to 34 + 20 + 20 + 2
        // * 3 = 80. A single row has no gap to add.
        EXPECT_EQ(lanes::naturalHeight(c.kinds), c.natural);
        EXPECT_EQ(lanes::minimumHeight(c.kinds), c.minimum);
    }
}

TEST(LaneLayout, RowsGrowInProportionWithTheSceneStripCappedAndFloorsKept) {
    struct Case {
        const char* what;
        std::vector<K> kinds;
        std::optional<double> wanted;
        std::vector<double> rows;
    };
    const Case cases[] = {
        {"natural", {K::lean, K::scene, K::gear}, std::nullopt, {34, 20, 20}},
        {"scene capped at 30 when shared; lean takes the rest", {K::scene, K::lean}, 114, {30, 81}},
        {"scene alone grows without the cap", {K::scene}, 40, {40}},
        {"scene not yet at 30 grows like the rest", {K::scene, K::lean}, 80, {28, 48}},
        {"floors when asked for less", {K::lean, K::scene}, 10, {22, 14}},
        {"a height that is no number is natural", {K::lean}, std::numeric_limits<double>::quiet_NaN(), {34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.kinds.size(), c.rows.size());
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            // The gap comes off the wanted height first, the rest is shared in proportion to the
            // natural heights, and rows round down. For scene and lean at 80, 77 is shared over
            // 54, giving 28.5 and 48.4, so 28 and 48. At 114, scene's share of 111 would be 41; it
            // stops at 30 and lean gets the other 81.
            EXPECT_EQ(lanes::rowHeight(c.kinds, c.kinds[i], c.wanted), c.rows[i]) << "row " << i;
        }
    }
    // The stack never drops below its minimum, whatever the container asks.
    EXPECT_EQ(lanes::stackHeight({K::lean, K::scene}, 10), 39);
}

TEST(LaneLayout, ScrubbingMapsThePointerIntoTheWindow) {
    const ClosedRange window{10, 30};
    struct Case {
        double x;
        double width;
        double want;
    };
    const Case cases[] = {
        {50, 200, 15},   // a click without movement
        {500, 200, 30},  // dragged past the right edge
        {-20, 200, 10},  // and past the left
        {0.5, 0, 10},    // no width yet: never a division by zero
        {std::numeric_limits<double>::quiet_NaN(), 200, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // The pointer's share of the width is taken of the window's 20 s: 50 of 200 is a quarter,
        // so 10 + 5 = 15. The result stays inside the window, and a NaN position gives its start.
        EXPECT_DOUBLE_EQ(lanes::scrubTime(window, c.x, c.width), c.want);
    }
    // A window of no length is drawn as 1 ms wide rather than dividing by zero.
    EXPECT_NEAR(lanes::xOf({5, 5}, 5.0005, 100), 50, 1e-6);
}

TEST(LaneLayout, ColumnsAreTwoPixelsWideAndCoverTheWindow) {
    const auto columns = lanes::columns({0, 10}, 5);
    ASSERT_EQ(columns.size(), 3u);  // ceil(5 / 2)
    EXPECT_DOUBLE_EQ(columns[1].x, 2);
    // 10 s over 5 px is 2 s per pixel, so the column from x = 2 to 4 covers 4 to 8 s.
    EXPECT_DOUBLE_EQ(columns[1].from, 4);
    EXPECT_DOUBLE_EQ(columns[1].to, 8);
    EXPECT_TRUE(lanes::columns({0, 10}, 0).empty());
}

TEST(LaneLayout, BandRunsEndAtGapsAndChanges) {
    // Gears 1 … 7 for a second each, a gap, then 3 again; 10 samples a second.
    DataLane lane;
    lane.kind = K::gear;
    lane.rate = 10;
    for (int gear = 1; gear <= 7; ++gear) lane.values.insert(lane.values.end(), 10, static_cast<float>(gear));
    // NaN marks samples without a value; they must end a run and not form one of their own.
    lane.values.insert(lane.values.end(), 10, std::numeric_limits<float>::quiet_NaN());
    lane.values.insert(lane.values.end(), 10, 3.0f);
    // 90 s of columns at 2 px each over 9 s: 45 columns, 5 per second.
    const auto runs = lanes::runs(lane, lanes::columns({0, 9}, 90));
    // A width of 90 gives 45 columns over the 9 s, each 0.2 s wide and so holding two samples.
    // Seven gears and the 3 after the gap make eight runs.
    ASSERT_EQ(runs.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].first, 5 * i);
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].count, 5);
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].value, static_cast<float>(i + 1));
    }
    // The gap takes columns 35 to 39, so the last run starts at 40.
    EXPECT_EQ(runs[7].first, 40);
    EXPECT_EQ(runs[7].value, 3.0f);

    // Gear colours count from 1 and start again after six.
    const std::pair<float, int> colours[] = {{1, 0}, {6, 5}, {7, 0}, {0, 0}, {13, 0}};
    // Gears 1, 7 and 13 share index 0. Gear 0 is held there too, since counting from 1 would
    // otherwise give it -1.
    for (const auto& [gear, index] : colours) EXPECT_EQ(lanes::gearColorIndex(gear), index) << gear;
}

TEST(LaneLayout, RowTextsNameNoPlatformAndSayWhyDataIsMissing) {
    EXPECT_EQ(lanes::tooltip(K::sounds),
              "What the sound classifier hears each second: engine, people talking (left out of the RPM), or wind.");
    EXPECT_EQ(lanes::tooltip(K::lean), std::string(help(K::lean)));
    struct Case {
        K kind;
        bool loading;
        const char* want;
    };
    const Case cases[] = {
        {K::heartRate, true, "No activity data lined up"},
        {K::gear, false, "Engine sound not analyzed (right-click the ride)"},
        {K::lean, true, "Reading…"},
        {K::scene, false, "Not in this file"},
    };
    // Heart rate gives its own reason even with loading set, while lean then says that it is still
    // reading.
    for (const auto& c : cases) EXPECT_EQ(lanes::emptyMessage(c.kind, c.loading), c.want);
}

}  // namespace
}  // namespace quarrow::app
