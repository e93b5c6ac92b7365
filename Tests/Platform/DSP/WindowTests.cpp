/*
 * Checks hannWindow() for its shape, its scale and its answers to lengths too short for a window.
 */
#include "Platform/DSP/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarrow::dsp {
namespace {

TEST(HannWindow, IsThePeriodicNormalisedForm) {
    for (const int length : {1024, 2048, 512}) {
        SCOPED_TRACE(length);
        const auto window = hannWindow(length);
        ASSERT_EQ(window.size(), static_cast<std::size_t>(length));
        EXPECT_EQ(window[0], 0.0f);
        // The cosine is 0 at a quarter of the length and −1 at half, so the values are 0.8165 × 1
        // and 0.8165 × 2.
        EXPECT_FLOAT_EQ(window[length / 4], 0.8165f);
        EXPECT_FLOAT_EQ(window[length / 2], 1.633f);
        // Periodic: symmetric about length / 2, so the last point equals the second, not 0.
        for (int n = 1; n < length; ++n) ASSERT_FLOAT_EQ(window[n], window[length - n]) << n;
        EXPECT_GT(window[length - 1], 0.0f);
        double squares = 0;
        for (const float value : window) squares += value * value;
        // The mean of (1 − cos)² is 1.5, and 0.8165² × 1.5 ≈ 1, so the window keeps a signal's
        // average power.
        EXPECT_NEAR(squares / length, 1.0, 1e-4);
    }
    // The music analysis writes the formula out: 0.8165 × (1 − cos(2πn / 2048)).
    const auto window = hannWindow(2048);
    for (const int n : {1, 100, 777, 2047}) {
        EXPECT_FLOAT_EQ(window[n], static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * n / 2048)))) << n;
    }
}

TEST(HannWindow, DegenerateLengths) {
    EXPECT_TRUE(hannWindow(0).empty());
    EXPECT_TRUE(hannWindow(-4).empty());
    // The single point is n = 0, where 1 − cos(0) is 0.
    EXPECT_EQ(hannWindow(1), std::vector<float>{0.0f});
}

}  // namespace
}  // namespace quarrow::dsp
