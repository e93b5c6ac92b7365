#include "Platform/DSP/HarmonicComb.h"

#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace quarrow::dsp {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(WhitenedLogSpectrum, MatchesThePlainLocalMean) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> value(0, 3);
    // The engine tracker's two sizes: 1282 bins, half-width 15, low cut 6; 2562 bins, 30 and 12.
    for (const auto& [bins, halfWidth, lowCut] : {std::tuple{1282, 15, 6}, {2562, 30, 12}, {5, 10, 0}}) {
        SCOPED_TRACE(bins);
        std::vector<float> magnitudes(static_cast<std::size_t>(bins) + 7);  // bins past those whitened are ignored
        for (float& m : magnitudes) m = value(random) * value(random);
        magnitudes[bins / 2] = 0;  // the 1e-6 floor keeps the log finite
        std::vector<float> out(static_cast<std::size_t>(bins));
        whitenedLogSpectrum(magnitudes, halfWidth, lowCut, out);
        for (int k = 0; k < bins; ++k) {
            double expected = 0;
            if (k >= lowCut) {
                double sum = 0;
                int count = 0;
                for (int j = std::max(k - halfWidth, 0); j <= std::min(k + halfWidth, bins - 1); ++j, ++count) {
                    sum += std::log(magnitudes[j] + 1e-6);
                }
                expected = std::max(std::log(magnitudes[k] + 1e-6) - sum / count, 0.0);
            }
            ASSERT_NEAR(out[k], expected, 1e-5) << k;
        }
    }
    std::vector<float> out(4);
    EXPECT_THAT([&] { whitenedLogSpectrum(std::vector<float>(3), 2, 0, out); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("fewer magnitudes")));
}

TEST(HarmonicComb, WeighsHarmonicsAndTheMidpointsBelowThem) {
    // With 1 Hz bins every point falls on a bin: a 50 Hz fundamental has +1/20 at 50 … 1000 Hz and −1/40 at
    // 25 … 975 Hz; a 200 Hz one has 12 harmonics up to 2400 Hz.
    const std::vector<double> fundamentals = {50, 200};
    const int bins = 2562;
    const auto comb = harmonicComb(fundamentals, 1.0, bins, 2500, 20);
    const auto cells = comb.dense();
    for (int k = 0; k < bins; ++k) {
        const float at50 = k % 50 == 0 && k >= 50 && k <= 1000 ? 0.05f : k % 50 == 25 && k <= 975 ? -0.025f : 0.0f;
        const float at200 = k % 200 == 0 && k >= 200 && k <= 2400 ? 1.0f / 12
                            : k % 200 == 100 && k <= 2300         ? -0.5f / 12
                                                                  : 0.0f;
        ASSERT_FLOAT_EQ(cells[k * 2], at50) << k;
        ASSERT_FLOAT_EQ(cells[k * 2 + 1], at200) << k;
    }

    // Off the bins, each point is shared between its two neighbours; every column sums to 1 − 1/2.
    const std::vector<double> between = {33.3, 7.5, 135.42};
    const auto spread = harmonicComb(between, 0.9765625, bins, 2500, 20);
    const auto spreadCells = spread.dense();
    for (std::size_t c = 0; c < between.size(); ++c) {
        double sum = 0;
        for (int k = 0; k < bins; ++k) sum += spreadCells[k * between.size() + c];
        EXPECT_NEAR(sum, 0.5, 1e-5) << between[c];
    }
    EXPECT_LE(spread.storedCount(), between.size() * 20 * 4);

    // Points whose upper bin is not below `bins` are left out.
    const auto cut = harmonicComb(std::vector<double>{100}, 1.0, 250, 2500, 20).dense();
    EXPECT_FLOAT_EQ(cut[200], 0.05f);
    EXPECT_FLOAT_EQ(cut[150], -0.025f);
    EXPECT_FLOAT_EQ(cut[249], 0.0f);  // 250 Hz would need bin 251

    EXPECT_THAT([] { harmonicComb(std::vector<double>{0}, 1.0, 10, 2500, 20); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("fundamental")));
    EXPECT_THAT([] { harmonicComb(std::vector<double>{50}, 0, 10, 2500, 20); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("bin width")));
}

TEST(HarmonicComb, AHarmonicToneScoresAboveItsHalfAndDoubleFrequency) {
    // A tone of 20 equal harmonics at 8 kHz, scored as the engine tracker scores it: a window of 1024
    // padded to 4096, whitened, then the comb.
    constexpr double kRate = 8000;
    const int window = 1024, length = 4096, bins = 1282;
    const double binWidth = kRate / length;
    for (const double f0 : {50.0, 37.3, 110.0}) {
        SCOPED_TRACE(f0);
        std::vector<float> tone(window);
        for (int n = 0; n < window; ++n) {
            for (int h = 1; h <= 20 && h * f0 < 3900; ++h) {
                tone[n] += static_cast<float>(0.05 * std::sin(2 * std::numbers::pi * h * f0 * n / kRate + h));
            }
        }
        const auto fft = RealFFT::make(length);
        ASSERT_TRUE(fft.has_value());
        std::vector<float> magnitudes(fft->binCount()), whitened(bins);
        fft->magnitudes(tone, hannWindow(window), magnitudes);
        whitenedLogSpectrum(magnitudes, 15, 6, whitened);
        const std::vector<double> candidates = {f0 / 2, f0, 2 * f0};
        const auto comb = harmonicComb(candidates, binWidth, bins, 2500, 20);
        std::vector<float> scores(candidates.size());
        comb.multiply(whitened, 1, scores);
        EXPECT_GT(scores[1], scores[0]);
        EXPECT_GT(scores[1], scores[2]);
        EXPECT_GT(scores[1], 1.0f);
    }
}

}  // namespace
}  // namespace quarrow::dsp
