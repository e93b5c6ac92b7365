/*
 * Checks the vector routines against plain loops that accumulate in double precision, on random
 * input of lengths from zero to a full second of sound. The reductions are compared within
 * tolerances that grow with the result or the length, and decimate() is checked for its output
 * count as well as its values.
 */
#include "Platform/DSP/VectorMath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace quarrow::dsp {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The generator is passed by reference so that successive calls continue one sequence and give
// different vectors.
std::vector<float> randomVector(std::size_t count, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> values(count);
    for (float& v : values) v = value(random);
    return values;
}

TEST(VectorMath, ReductionsMatchPlainLoops) {
    std::mt19937 random(7);
    // Empty, single, shorter than a vector lane, a tracker frame, a loudness hop, a second at 16 kHz.
    for (const std::size_t count : {0u, 1u, 7u, 1024u, 1102u, 16000u}) {
        SCOPED_TRACE(count);
        const auto a = randomVector(count, random);
        const auto b = randomVector(count, random);
        double squares = 0, products = 0;
        for (std::size_t i = 0; i < count; ++i) {
            squares += static_cast<double>(a[i]) * a[i];
            products += static_cast<double>(a[i]) * b[i];
        }
        // An empty input has a mean square of 0, not the NaN that 0 / 0 would give.
        const double mean = count == 0 ? 0 : squares / count;
        EXPECT_NEAR(meanSquare(a), mean, 1e-6 * (1 + mean));
        EXPECT_NEAR(rms(a), std::sqrt(mean), 1e-6 * (1 + mean));
        // Rounding errors pile up with the number of products, so the tolerance widens with the
        // square root of the length.
        EXPECT_NEAR(dot(a, b), products, 1e-5 * (1 + std::sqrt(static_cast<double>(count))));
    }
    EXPECT_THAT([] { dot(std::vector<float>(3), std::vector<float>(4)); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("different lengths")));
}

TEST(VectorMath, DecimationMatchesThePlainFilter) {
    std::mt19937 random(11);
    struct Case {
        std::size_t input;
        int factor;
        std::size_t taps;
        std::size_t outputs;
    };
    // The resampler's stages (48 → 16 kHz: 37 taps, factor 3; 16 → 8 kHz: 25 taps, factor 2; the
    // interpolating path filters with factor 1) and the edges of the output count.
    const Case cases[] = {{1024, 3, 37, 330}, {4096, 2, 25, 2036}, {700, 1, 35, 666}, {37, 3, 37, 1},
                          {39, 3, 37, 1},     {40, 3, 37, 2},      {36, 3, 37, 0},    {0, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.input << " samples, factor " << c.factor << ", " << c.taps << " taps");
        const auto input = randomVector(c.input, random);
        const auto taps = randomVector(c.taps, random);
        const auto out = decimate(input, c.factor, taps);
        // The filter must lie wholly inside the input, giving (input − taps) / factor + 1 outputs,
        // rounded down: (1024 − 37) / 3 + 1 = 330. Two samples beyond the taps still give 1, three
        // give 2, and an input shorter than the taps gives none.
        ASSERT_EQ(out.size(), c.outputs);
        for (std::size_t k = 0; k < out.size(); ++k) {
            double expected = 0;
            // The taps run forwards along the input and are not reversed. They are random and so
            // not symmetric, which makes a reversed filter fail here.
            for (std::size_t j = 0; j < taps.size(); ++j) expected += input[k * c.factor + j] * taps[j];
            ASSERT_NEAR(out[k], expected, 1e-5) << k;
        }
    }
    const std::vector<float> samples(10, 1.0f), taps(3, 1.0f);
    EXPECT_THAT([&] { decimate(samples, 0, taps); }, ThrowsMessage<std::invalid_argument>(HasSubstr("factor")));
    EXPECT_THAT([&] { decimate(samples, 2, {}); }, ThrowsMessage<std::invalid_argument>(HasSubstr("without taps")));
}

}  // namespace
}  // namespace quarrow::dsp
