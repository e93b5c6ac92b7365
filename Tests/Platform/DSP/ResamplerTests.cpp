/*
 * Checks Resampler both where the ratio of the rates is whole, so that it filters and keeps every
 * factor-th sample, and where it is not, so that it interpolates and reports a factor of 0. A
 * whole signal is converted by push() followed by flush(), which hands out what was still held
 * back. The tests compare the chosen taps, the filter's frequency response, the phase and aliasing
 * of converted tones, and the output of one push against that of many.
 */
#include "Platform/DSP/Resampler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace quarrow::dsp {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The default amplitude of 0.5 is repeated as a literal in the phase test's expected sine, so the
// two have to change together.
std::vector<float> sine(double hz, double rate, std::size_t count, double amplitude = 0.5) {
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        samples[n] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate));
    }
    return samples;
}

// The resampler is taken by value, so a const one can be passed in and still be asked for its
// ratio afterwards.
std::vector<float> converted(Resampler resampler, const std::vector<float>& input) {
    std::vector<float> out = resampler.push(input);
    const std::vector<float> tail = resampler.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The gain of a filter at `frequency` cycles per sample.
double gainAt(const std::vector<float>& taps, double frequency) {
    // This is the magnitude of the filter's frequency response at one point. At frequency 0 it is
    // the plain sum of the taps; 0.5 is the Nyquist frequency.
    double re = 0, im = 0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        re += taps[i] * std::cos(2 * std::numbers::pi * frequency * static_cast<double>(i));
        im -= taps[i] * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i));
    }
    return std::hypot(re, im);
}

TEST(Resampler, ChoosesItsStageByTheRatioOfTheRates) {
    struct Case {
        double from, to;
        double ratio;
        int factor;
        std::size_t taps;
        double cutoff;
    };
    // Cutoffs are in cycles per input sample: 0.45 / ratio on the way down, as in 0.45 / 3 = 0.15,
    // and 0.45 when the rate stays or rises. For whole ratios the taps number 12 × ratio + 1,
    // giving 37, 25 and 13.
    const Case cases[] = {
        {48000, 16000, 3, 3, 37, 0.15},                  // a camera's sound to the labelling rate
        {44100, 16000, 2.75625, 0, 35, 0.45 / 2.75625},  // interpolating
        {16000, 8000, 2, 2, 25, 0.225},                  // the labelling rate to the analysis rate
        {16000, 16000, 1, 1, 13, 0.45},                  // only low-passed
        {8000, 16000, 0.5, 0, 13, 0.45},                 // up: interpolating
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        const Resampler resampler(c.from, c.to);
        EXPECT_DOUBLE_EQ(resampler.ratio(), c.ratio);
        EXPECT_EQ(resampler.factor(), c.factor);
        // Comparing with a filter made from the row's own numbers pins the cutoff and the count at
        // once.
        EXPECT_EQ(resampler.taps(), Resampler::lowpass(c.cutoff, static_cast<int>(c.taps)));
    }
    // 0.999 misses a whole ratio by 1e-3, far more than the tolerance, so this one interpolates.
    EXPECT_EQ(Resampler(999, 1000).factor(), 0);
    EXPECT_EQ(Resampler(3 * 44100.0000001, 44100).factor(), 3);  // within 1e-6 of a whole ratio
}

TEST(Resampler, LowpassHasUnitGainAndStopsAboveItsCutoff) {
    for (const auto& [cutoff, count] : {std::pair{0.15, 37}, {0.225, 25}, {0.45 / 2.75625, 35}}) {
        SCOPED_TRACE(count);
        const auto taps = Resampler::lowpass(cutoff, count);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(count));
        float sum = 0;
        for (const float tap : taps) sum += tap;
        EXPECT_NEAR(sum, 1.0f, 1e-6);
        // Symmetric taps delay all frequencies alike, which is what lets a later test expect tones
        // with their phase centred.
        for (int i = 0; i < count; ++i) ASSERT_FLOAT_EQ(taps[i], taps[count - 1 - i]) << i;
        EXPECT_NEAR(gainAt(taps, cutoff / 2), 1.0, 0.01);
        // A windowed-sinc filter passes about half the amplitude at its cutoff, halfway down the
        // slope.
        EXPECT_NEAR(gainAt(taps, cutoff), 0.5, 0.05);
        EXPECT_LT(gainAt(taps, cutoff + 0.15), 0.01);
    }
    // The ends of the Hamming window are 0.08 of its middle.
    const auto taps = Resampler::lowpass(0.25, 5);
    // The ideal filter is 2 × 0.25 = 0.5 in the middle, sin(π/2) / π ≈ 0.318 one tap away and
    // practically 0 two taps away. With the window's 0.54 the side becomes 0.172, the sum 0.844,
    // and the middle tap after scaling to unit gain about 0.593.
    const double middle = 2 * 0.25, edge = std::sin(2 * std::numbers::pi * 0.25 * 2) / (std::numbers::pi * 2) * 0.08;
    const double side = std::sin(2 * std::numbers::pi * 0.25) / std::numbers::pi * 0.54;
    const double sum = middle + 2 * side + 2 * edge;
    EXPECT_NEAR(taps[2], middle / sum, 1e-6);
    EXPECT_NEAR(taps[1], side / sum, 1e-6);
    EXPECT_NEAR(taps[0], edge / sum, 1e-6);
    // Scaling to a sum of 1 turns a single tap into exactly 1, whatever the cutoff.
    EXPECT_EQ(Resampler::lowpass(0.2, 1), std::vector<float>{1.0f});
    EXPECT_TRUE(Resampler::lowpass(0.2, 0).empty());
}

TEST(Resampler, KeepsATonesPhaseCentredAndDropsWhatWouldAlias) {
    struct Case {
        double from, to;
        double hz;  // interpolating linearly between input samples (the way up) needs a tone far below them
    };
    for (const Case c :
         {Case{48000, 16000, 1000}, Case{44100, 16000, 1000}, Case{16000, 8000, 1000}, Case{8000, 16000, 250}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        // As many samples as the source rate make one second of tone.
        const auto input = sine(c.hz, c.from, static_cast<std::size_t>(c.from));
        const Resampler resampler(c.from, c.to);
        const auto out = converted(resampler, input);
        // Every input sample comes out: about one second at the target rate.
        EXPECT_NEAR(static_cast<double>(out.size()), c.to, 2 + std::ceil(c.from / c.to));
        // Output k is input position k × ratio; the filter's edges are left aside.
        double worst = 0;
        for (std::size_t k = 50; k + 50 < static_cast<std::size_t>(c.to); ++k) {
            // For 44.1 to 16 kHz, output 300 belongs to input position 300 × 2.75625 = 826.875.
            const double position = static_cast<double>(k) * resampler.ratio();
            // This also catches a delay left in by the filter: at 48 kHz one sample of shift turns
            // a 1 kHz tone by 0.13 radians, an error of up to 0.065 against the 0.01 allowed.
            worst = std::max(worst, std::abs(out[k] - 0.5 * std::sin(2 * std::numbers::pi * c.hz * position / c.from)));
        }
        EXPECT_LT(worst, 0.01);
    }
    // 12 kHz at 48 kHz would fold onto 4 kHz at 16 kHz.
    const auto high = converted(Resampler(48000, 16000), sine(12000, 48000, 48000));
    double squares = 0;
    for (std::size_t k = 50; k + 50 < high.size(); ++k) squares += high[k] * high[k];
    // The input's RMS is 0.5 / √2 ≈ 0.354, so the tone has to come out at least 170 times weaker.
    EXPECT_LT(std::sqrt(squares / static_cast<double>(high.size() - 100)), 0.002);
}

TEST(Resampler, GivesTheSameOutputWhateverTheBlocks) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> input(20000);
    for (float& v : input) v = value(random);
    for (const auto& [from, to] : {std::pair{48000.0, 16000.0}, {44100.0, 16000.0}, {16000.0, 8000.0}}) {
        SCOPED_TRACE(::testing::Message() << from << " to " << to);
        const auto whole = converted(Resampler(from, to), input);
        Resampler resampler(from, to);
        std::vector<float> pieces;
        // Sizes from 0 allow empty pushes and blocks shorter than the filter, so samples must
        // carry over from one call to the next.
        std::uniform_int_distribution<std::size_t> size(0, 3000);
        for (std::size_t start = 0; start < input.size();) {
            // The last block is cut to what is left. A draw of 0 leaves `start` where it is and
            // the loop simply draws again.
            const std::size_t count = std::min(size(random), input.size() - start);
            const auto out = resampler.push(std::span<const float>(input).subspan(start, count));
            pieces.insert(pieces.end(), out.begin(), out.end());
            start += count;
        }
        const auto tail = resampler.flush();
        pieces.insert(pieces.end(), tail.begin(), tail.end());
        ASSERT_EQ(pieces.size(), whole.size());
        for (std::size_t k = 0; k < whole.size(); ++k) ASSERT_NEAR(pieces[k], whole[k], 1e-6) << k;
    }
}

TEST(Resampler, RefusesRatesItCannotConvert) {
    const double nan = std::nan("");
    // A source rate of zero is refused, while a target of zero is not in this list because it is
    // raised to 1 Hz first.
    for (const auto& rates :
         {std::pair{nan, 8000.0}, {16000.0, nan}, {0.0, 8000.0}, {-48000.0, 8000.0}, {INFINITY, 8000.0}}) {
        EXPECT_THAT([&] { Resampler(rates.first, rates.second); },
                    ThrowsMessage<std::invalid_argument>(HasSubstr("not a positive number")))
            << rates.first << " to " << rates.second;
    }
    // A target below 1 Hz counts as 1 Hz, so 16 kHz to 0 Hz is 16000 to 1.
    EXPECT_THAT([] { Resampler(16000, 0); }, ThrowsMessage<std::invalid_argument>(HasSubstr("beyond 1000 to 1")));
    // 0.5 Hz is raised to 1 Hz, so the ratio is 1000 and not 2000; exactly 1000 to 1 is still
    // accepted.
    EXPECT_EQ(Resampler(1000, 0.5).ratio(), 1000);
}

}  // namespace
}  // namespace quarrow::dsp
