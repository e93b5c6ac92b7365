/*
 * Pins how a stated frame rate, with an optional cap, becomes the duration of one frame, and how
 * the stored choices for montages and comparisons are spelled. The first test runs a table of
 * rate, cap and expected duration through frameDuration. The second checks order, stored text and
 * titles of two enumerations and shares nothing with the first.
 */
#include "QuarrowKit/Render/FrameDuration.h"

#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/MontageMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

TEST(FrameDuration, NTSCRatesAreExactAndOthersWhole) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double rate;
        std::optional<double> cap;
        media::MediaTime duration;
    };
    // A rate above its cap is divided by a whole number large enough to bring it under: 100 capped
    // at 30 needs 4, since 100 / 3 is still 33.3, and gives 1/25. A cap that is zero, negative or
    // not a number is ignored.
    const Case cases[] = {
        {23.976, {}, {1001, 24000}},
        {23.99, {}, {1001, 24000}},
        {29.97002997, {}, {1001, 30000}},
        {59.94, {}, {1001, 60000}},
        {119.88, {}, {1001, 120000}},
        {25, {}, {1, 25}},
        {50, {}, {1, 50}},
        {24.5, {}, {1, 25}},  // half away from zero
        {0, {}, {1, 30}},
        {-5, {}, {1, 30}},
        {nan, {}, {1, 30}},
        {120, 60.0, {1, 60}},
        {100, 30.0, {1, 25}},
        {119.88, 60.0, {1001, 60000}},
        {60.3, 60.0, {1, 60}},  // within half a frame of the cap: no division
        // What no real file states still gives a duration that can be stored and divided by.
        {0.3, {}, {1, 1}},
        {30, 0.0, {1, 30}},
        {30, -1.0, {1, 30}},
        {30, nan, {1, 30}},
        {30, 1e-300, {1, 1}},
        {1e12, {}, {1, std::numeric_limits<std::int32_t>::max()}},
    };
    for (const auto& [rate, cap, duration] : cases) {
        SCOPED_TRACE(testing::Message() << rate << " capped at " << cap.value_or(0));
        const media::MediaTime result = frameDuration(rate, cap);
        EXPECT_EQ(result, duration);
        // Pins the numerator too, so that 2/50 cannot stand in for 1/25, whatever equality of
        // times compares.
        EXPECT_EQ(result.value, duration.value);
        EXPECT_GT(result.seconds(), 0);
    }
}

TEST(FrameDuration, TheStoredChoicesOfMontagesAndComparisons) {
    EXPECT_EQ(base::allCases<MontageMetrics>(), (std::vector{MontageMetrics::perClip, MontageMetrics::sinceRideStart}));
    EXPECT_EQ(base::storedText(MontageMetrics::sinceRideStart), "sinceRideStart");
    EXPECT_EQ(base::title(MontageMetrics::perClip), "Reset each clip");
    EXPECT_EQ(base::title(MontageMetrics::sinceRideStart), "Since ride start");
    EXPECT_EQ(base::allCases<CompareMode>(), (std::vector{CompareMode::race, CompareMode::positionLocked}));
    EXPECT_EQ(base::fromStoredText<CompareMode>("positionLocked"), CompareMode::positionLocked);
    // Stored text is matched by case: the capital R is enough to give no value.
    EXPECT_EQ(base::fromStoredText<CompareMode>("Race"), std::nullopt);
    EXPECT_EQ(base::title(CompareMode::race), "Race (real time)");
    EXPECT_EQ(base::title(CompareMode::positionLocked), "Position-locked");
}

}  // namespace
}  // namespace quarrow
