/*
 * Checks that media times, fractions of a second with an integer value and timescale, are computed
 * exactly. The tests go from sums and comparisons through conversion and scaling to the inputs
 * that must throw. Because equality compares the time rather than the fields, value and timescale
 * are checked separately where the representation matters.
 */
#include "Platform/Media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quarrow::media {
namespace {

TEST(MediaTime, FrameTimesOfA1001RateStayExactOverHours) {
    const MediaTime frame(1001, 30000);
    MediaTime sum;
    for (int i = 0; i < 30000 * 3; ++i) sum += frame;  // 90000 frames: 50 minutes
    // 90000 × 1001 = 90090000 ticks, exactly 3003 s. That is a whole number, so the comparison as
    // a double below needs no tolerance.
    EXPECT_EQ(sum, MediaTime(90090000, 30000));
    EXPECT_EQ(sum, frame * 90000);
    EXPECT_EQ(sum.seconds(), 3003.0);
    EXPECT_EQ((frame * 90000).floorDivided(frame), 90000);
    // One 90000th of a second short of the boundary still belongs to the frame before; rounding
    // the quotient would give 90000.
    EXPECT_EQ((frame * 90000 - MediaTime(1, 90000)).floorDivided(frame), 89999);
}

TEST(MediaTime, ComparesAndAddsAcrossTimescales) {
    EXPECT_EQ(MediaTime(1, 2), MediaTime(2, 4));
    EXPECT_LT(MediaTime(1001, 30000), MediaTime(1, 29));
    EXPECT_GT(MediaTime(-1, 3), MediaTime(-1, 2));
    // 1001/30000 is 3003/90000, and one more tick makes 3004. The sum takes the least common
    // multiple of both timescales, which for 48000 and 90000 is 720000.
    const MediaTime sum = MediaTime(1001, 30000) + MediaTime(1, 90000);
    EXPECT_EQ(sum.timescale, 90000);
    EXPECT_EQ(sum.value, 3004);
    EXPECT_EQ((MediaTime(1, 48000) + MediaTime(1, 90000)).timescale, 720000);
    EXPECT_EQ(MediaTime(3, 4) - MediaTime(1, 4), MediaTime(1, 2));
    EXPECT_EQ(-MediaTime(3, 4), MediaTime(-3, 4));
}

TEST(MediaTime, ConvertsFromAndToSecondsAndTimescales) {
    struct Case {
        MediaTime time;
        std::int32_t timescale;
        Rounding rounding;
        std::int64_t expected;
    };
    // `expected` counts ticks of the target timescale. A third is 3.33 tenths: 3 to the nearest, 4
    // up. For -3.33, down gives -4 and up gives -3, so the directions follow the number line, not
    // the distance from zero.
    const Case cases[] = {
        {MediaTime(1001, 30000), 90000, Rounding::nearest, 3003},
        {MediaTime(1, 3), 10, Rounding::nearest, 3},
        {MediaTime(1, 3), 10, Rounding::up, 4},
        {MediaTime(2, 3), 10, Rounding::down, 6},
        {MediaTime(-1, 3), 10, Rounding::down, -4},
        {MediaTime(-1, 3), 10, Rounding::up, -3},
        {MediaTime(1, 20), 10, Rounding::nearest, 1},  // halves away from zero
        {MediaTime(-1, 20), 10, Rounding::nearest, -1},
    };
    for (const auto& [time, timescale, rounding, expected] : cases) {
        SCOPED_TRACE(time.text());
        EXPECT_EQ(time.convertedTo(timescale, rounding), MediaTime(expected, timescale));
    }
    EXPECT_EQ(MediaTime::fromSeconds(1.0 / 3, 90000).value, 30000);
    // 2.5 ticks become 3, so halves round away from zero here as well.
    EXPECT_EQ(MediaTime::fromSeconds(2.5 / 90000, 90000).value, 3);
    EXPECT_EQ(MediaTime::fromSeconds(std::nan(""), 600).value, 0);
    // Seconds out of range are clamped to the largest value, whereas exact arithmetic on times
    // throws on overflow.
    EXPECT_EQ(MediaTime::fromSeconds(1e300, 600).value, std::numeric_limits<std::int64_t>::max());
    // -3.5 is floored to -4; truncating would give -3.
    EXPECT_EQ(MediaTime(-7, 2).floorDivided(MediaTime(1, 1)), -4);
}

TEST(MediaTime, ScalesExactlyByARatioOfTimes) {
    // A third of a second played at two thirds of its speed (2 s of source over 3 s).
    EXPECT_EQ(MediaTime(1, 3).scaled(MediaTime(2, 1), MediaTime(3, 1), 90000), MediaTime(20000, 90000));
    // Frame 7 of 59.94 fps stretched from 1 s to 1.5 s of 90 kHz ticks: 7007/40000 s.
    const MediaTime frame7 = MediaTime(1001, 60000) * 7;
    // The first argument multiplies and the second divides: 7007/60000 × 3/2 = 7007/40000. That is
    // 175.175 ms, hence 175 rounded down and 176 rounded up below.
    EXPECT_EQ(frame7.scaled(MediaTime(135000, 90000), MediaTime(1, 1), 40000), MediaTime(7007, 40000));
    EXPECT_EQ(frame7.scaled(MediaTime(3, 2), MediaTime(1, 1), 1000, Rounding::down), MediaTime(175, 1000));
    EXPECT_EQ(frame7.scaled(MediaTime(3, 2), MediaTime(1, 1), 1000, Rounding::up), MediaTime(176, 1000));
    // A negative divisor is allowed, and the two signs cancel: -1/3 × 1/-2 = 1/6.
    EXPECT_EQ(MediaTime(-1, 3).scaled(MediaTime(1, 1), MediaTime(-2, 1), 6), MediaTime(1, 6));
    // Hour-long times at fine timescales stay within range.
    EXPECT_EQ(MediaTime(3600LL * 90000, 90000).scaled(MediaTime(1001, 60000), MediaTime(1, 60), 60000),
              MediaTime(3600LL * 60060, 60000));
    // A zero divisor is a bad argument, while a result too large for 64 bits is an overflow;
    // callers can tell them apart.
    EXPECT_THROW(MediaTime(1, 1).scaled(MediaTime(1, 1), MediaTime(0, 1), 600), std::invalid_argument);
    EXPECT_THROW(MediaTime(std::numeric_limits<std::int64_t>::max(), 1).scaled(MediaTime(4, 1), MediaTime(1, 1), 1),
                 std::overflow_error);
}

TEST(MediaTime, RefusesNonsense) {
    EXPECT_THROW(MediaTime(1, 0), std::invalid_argument);
    EXPECT_THROW(MediaTime(1, -600), std::invalid_argument);
    const MediaTime huge(std::numeric_limits<std::int64_t>::max(), 1);
    EXPECT_THROW(huge + MediaTime(1, 1), std::overflow_error);
    // Doubling the timescale doubles the value, which no longer fits.
    EXPECT_THROW(huge.convertedTo(2), std::overflow_error);
    EXPECT_THROW(MediaTime(1, 1).floorDivided(MediaTime()), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::media
