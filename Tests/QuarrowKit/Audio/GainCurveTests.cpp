/*
 * Checks a gain curve made of points in time: reading it, multiplying two of them, and writing one
 * into an audio mix. Between points the gain runs straight, outside them it is flat, and a curve
 * without points is a gain of 1. Two points at one time are a jump, which reading takes from the
 * side before it and the mix from the side after it. A product therefore has to keep both sides of
 * a jump as separate points.
 */
#include "QuarrowKit/Audio/GainCurve.h"

#include "Platform/Media/AudioMix.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow {
namespace {

using Points = std::vector<GainCurve::Point>;

media::MediaTime at(double seconds) { return media::MediaTime::fromSeconds(seconds, 90000); }

TEST(GainCurve, ReadsLinearlyBetweenPointsAndFlatOutside) {
    // The last case is a quarter of the way from 0.3 to 0.9, so 0.45. In the 5e-10 s segment a
    // sloped reading would give 0.7, but the end gain is taken at once.
    const struct {
        Points points;
        double t;
        double gain;
    } cases[] = {
        {{{0, 0}, {2, 1}}, 1, 0.5},
        {{{0, 0}, {2, 1}}, -1, 0},
        {{{0, 0}, {2, 1}}, 3, 1},
        {{{0, 0}, {2, 1}}, 0, 0},
        {{{0, 0}, {2, 1}}, 2, 1},
        {{{0, 0}, {1, 0.5}, {1, 1}, {2, 1}}, 1, 0.5},  // a jump reads as the gain it is reached with
        {{{0, 0}, {1, 0.5}, {1, 1}, {2, 1}}, 1.000001, 1},
        {{{0, 0}, {1, 0.5}, {1 + 5e-10, 1}}, 1 + 2e-10, 1},  // a segment too short to slope
        {{}, -5, 1},
        {{}, 7, 1},
        {{{0, 0.3}, {10, 0.9}}, 2.5, 0.45},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GainCurve{c.points}.value(c.t), c.gain) << "at " << c.t;
    }
}

TEST(GainCurve, MultipliesAtTheTimesOfBothCurves) {
    // The single point in the first case is a gain of 0.5 throughout, and its time still enters
    // the product: 0.5 × 0.5 at 1 s. In the longer case the falling curve reads 0.75 at 30 s and
    // 2/3 at 40 s, on both sides of the other curve's jumps. Opposite jumps give 0 × 1 before and
    // 1 × 0 after, so one point is enough.
    const struct {
        Points a;
        Points b;
        Points product;
    } cases[] = {
        {{{0, 0}, {2, 1}}, {{1, 0.5}}, {{0, 0}, {1, 0.25}, {2, 0.5}}},
        {{{0, 0.5}, {1, 0.5}, {1, 0.5}, {3, 1}}, {}, {{0, 0.5}, {1, 0.5}, {3, 1}}},  // equal duplicates merge
        {{}, {}, {}},
        // A jump in either curve stays a jump in the product, not a ramp to the next point.
        {{{0, 0.25}, {20, 0.25}, {20, 1}}, {{0, 1}, {60, 1}}, {{0, 0.25}, {20, 0.25}, {20, 1}, {60, 1}}},
        {{{0, 1}, {60, 0.5}},
         {{0, 1}, {30, 1}, {30, 0}, {40, 0}, {40, 1}},
         {{0, 1}, {30, 0.75}, {30, 0}, {40, 0}, {40, 2.0 / 3}, {60, 0.5}}},
        {{{0, 1}, {5, 0}, {5, 1}}, {{0, 1}, {5, 1}, {5, 0}}, {{0, 1}, {5, 0}}},  // opposite jumps cancel out
    };
    for (const auto& c : cases) {
        const GainCurve product = GainCurve{c.a}.multiplied(GainCurve{c.b});
        // A wrong count must stop the test here, since the loop indexes both lists.
        ASSERT_EQ(product.points.size(), c.product.size());
        for (std::size_t i = 0; i < c.product.size(); ++i) {
            EXPECT_DOUBLE_EQ(product.points[i].t, c.product[i].t) << i;
            EXPECT_DOUBLE_EQ(product.points[i].g, c.product[i].g) << i;
        }
        // Swapping the factors must give exactly the same points, without a tolerance.
        EXPECT_EQ(GainCurve{c.b}.multiplied(GainCurve{c.a}), product);
    }
}

TEST(GainCurve, WritesRampsAndJumpsIntoTheMix) {
    // Volumes are read between points as well as on them, to tell a ramp from a step: halfway from
    // 1 at 2 s to 0.5 at 4 s is 0.75.
    const struct {
        Points points;
        std::vector<std::pair<double, float>> volumes;
    } cases[] = {
        {{{0, 0.9}}, {{0, 0.9f}, {100, 0.9f}}},
        {{{0, 0}, {0.00005, 1}, {2, 1}}, {{0, 0}, {0.00005, 1}, {1, 1}, {3, 1}}},
        {{{0, 0}, {2, 1}, {4, 0.5}}, {{0, 0}, {1, 0.5f}, {2, 1}, {3, 0.75f}, {9, 0.5f}}},
        // A jump as the last change holds after it.
        {{{0, 0.25}, {20, 0.25}, {20, 1}}, {{10, 0.25f}, {19.99, 0.25f}, {20, 1}, {40, 1}}},
        {{{0, 1}, {1, 1}, {1, 0}, {3, 0}, {3, 1}, {4, 1}}, {{0.5, 1}, {1, 0}, {2, 0}, {3, 1}, {3.5, 1}}},
    };
    for (const auto& c : cases) {
        media::AudioMixInputParameters parameters(1);
        GainCurve{c.points}.apply(parameters);
        for (const auto& [t, volume] : c.volumes) EXPECT_NEAR(parameters.volume(at(t)), volume, 1e-6) << "at " << t;
    }
    media::AudioMixInputParameters untouched(1);
    GainCurve{}.apply(untouched);
    // An empty curve leaves the volume at 1.
    EXPECT_EQ(untouched.volume(at(3)), 1.0f);
}

}  // namespace
}  // namespace quarrow
