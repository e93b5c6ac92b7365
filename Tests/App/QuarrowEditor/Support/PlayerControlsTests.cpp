#include "Support/PlayerControls.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace quarrow::app {
namespace {

using media::MediaTime;

TEST(PlayerControls, AspectFitFillsOneSideAndCentresTheOther) {
    struct Row {
        QSize picture;
        QRect bounds;
        QRect fitted;
    };
    const Row rows[] = {
        {{1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},    // same shape: fills exactly
        {{1920, 1080}, {0, 0, 800, 800}, {0, 175, 800, 450}},      // wide in square: bars above and below
        {{1080, 1920}, {0, 0, 1280, 720}, {437, 0, 405, 720}},     // tall in wide: 405 wide, bars at the sides
        {{1080, 1920}, {10, 20, 1280, 720}, {447, 20, 405, 720}},  // offset bounds carry the offset
        {{4, 3}, {0, 0, 101, 100}, {0, 12, 101, 76}},              // 75.75 rounds to 76
        {{100, 100}, {0, 0, 51, 50}, {0, 0, 50, 50}},              // odd pixel of the side bars on the right
        {{1, 1000}, {0, 0, 100, 100}, {49, 0, 1, 100}},            // a sliver keeps one pixel
        {{3840, 2160}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {{0, 1080}, {0, 0, 100, 100}, {}},   // empty picture
        {{1920, 1080}, {0, 0, 0, 100}, {}},  // empty bounds
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.picture.width() << "x" << row.picture.height() << " in "
                                        << row.bounds.width() << "x" << row.bounds.height());
        const QRect fitted = aspectFitRect(row.picture, row.bounds);
        EXPECT_EQ(fitted, row.fitted);
        if (!fitted.isEmpty()) {
            EXPECT_TRUE(row.bounds.contains(fitted));
        }
    }
}

TEST(PlayerControls, AspectFitNeverOverflowsOnHugeSizes) {
    const QRect bounds(0, 0, 30000, 20000);
    const QRect fitted = aspectFitRect({INT_MAX, 2}, bounds);
    EXPECT_EQ(fitted.width(), 30000);
    EXPECT_EQ(fitted.height(), 1);
    EXPECT_TRUE(bounds.contains(fitted));
}

TEST(PlayerControls, TimeTextKeepsItsWidthAndStaysWithinTheLength) {
    struct Row {
        double seconds;
        double length;
        const char* text;
    };
    const Row rows[] = {
        {0, 0, "0:00 / 0:00"},
        {12.9, 83.2, "0:12 / 1:23"},
        {59.999, 600, "0:59 / 10:00"},
        {200, 83, "1:23 / 1:23"},  // past the end: held at the length
        {-4, 83, "0:00 / 1:23"},
        {std::numeric_limits<double>::quiet_NaN(), 83, "0:00 / 1:23"},
        {5, std::numeric_limits<double>::quiet_NaN(), "0:00 / 0:00"},
        {3599.5, 3599.9, "59:59 / 59:59"},
        {12, 3600, "0:00:12 / 1:00:00"},  // an hour long: hours on both sides
        {3725, 7384, "1:02:05 / 2:03:04"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.seconds << " of " << row.length);
        EXPECT_EQ(playerTimeText(row.seconds, row.length), row.text);
    }
}

TEST(PlayerControls, ScrubberCountsMillisecondsAndReachesTheEnd) {
    const MediaTime end(1001 * 250, 30000);  // 8.341666… s: no whole millisecond
    EXPECT_EQ(scrubberMaximum(end), 8342);
    struct Row {
        MediaTime time;
        int value;
    };
    const Row rows[] = {
        {MediaTime(), 0},
        {MediaTime(-5, 1), 0},
        {MediaTime(1, 1000), 1},
        {MediaTime(1999, 2000), 999},  // 999.5 ms rounds down
        {MediaTime(8341, 1000), 8341},
        {end, 8342},  // the end itself is the maximum
        {MediaTime(100, 1), 8342},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time.text());
        EXPECT_EQ(scrubberValue(row.time, end), row.value);
    }
    EXPECT_EQ(scrubberTime(0, end), MediaTime());
    EXPECT_EQ(scrubberTime(-3, end), MediaTime());
    EXPECT_EQ(scrubberTime(1234, end), MediaTime(1234, 1000));
    EXPECT_EQ(scrubberTime(8341, end), MediaTime(8341, 1000));
    EXPECT_EQ(scrubberTime(8342, end), end);
    EXPECT_EQ(scrubberTime(INT_MAX, end), end);
    // A value read back gives the time it came from, for every whole millisecond before the end.
    for (int value = 0; value < scrubberMaximum(end); value += 97) {
        EXPECT_EQ(scrubberValue(scrubberTime(value, end), end), value);
    }
}

TEST(PlayerControls, ScrubberOfAnEmptyOrHugeRange) {
    EXPECT_EQ(scrubberMaximum(MediaTime()), 0);
    EXPECT_EQ(scrubberValue(MediaTime(3, 1), MediaTime()), 0);
    EXPECT_EQ(scrubberTime(10, MediaTime()), MediaTime());
    // Weeks of time: the scrubber's range stops at the largest int.
    const MediaTime weeks(60LL * 24 * 3600 * 90000, 90000);
    EXPECT_EQ(scrubberMaximum(weeks), INT_MAX);
    EXPECT_EQ(scrubberValue(weeks, weeks), INT_MAX);
    EXPECT_EQ(scrubberTime(INT_MAX, weeks), weeks);
}

}  // namespace
}  // namespace quarrow::app
