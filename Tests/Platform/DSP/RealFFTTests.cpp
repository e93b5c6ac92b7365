/*
 * Checks RealFFT against a DFT summed straight from its definition, for powers of two, other even
 * lengths and the shortest, 2. Random samples go through a plan from make() into a buffer sized by
 * binCount(), and the same frame, windowed and padded by hand, goes through the direct sum on the
 * same scale. Further tests pin that scale with a known cosine, name the lengths and buffers that
 * are refused, and ask for bit-identical results from many threads at once.
 */
#include "Platform/DSP/RealFFT.h"

#include "Platform/DSP/Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarrow::dsp {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The generator is local and seeded by the caller, so a failing case sees the same samples again
// whichever tests ran before it.
std::vector<float> randomSignal(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> samples(count);
    for (float& sample : samples) sample = value(random);
    return samples;
}

// 2 |X_j| by the definition of the DFT, in double precision, with the frame zero-padded to `length`.
std::vector<double> directMagnitudes(const std::vector<float>& frame, int length) {
    // One full turn is tabulated, so the double loop looks its angles up instead of computing a
    // cosine and a sine for each pair of bin and sample.
    std::vector<double> cosines(length), sines(length);
    for (int n = 0; n < length; ++n) {
        cosines[n] = std::cos(2 * std::numbers::pi * n / length);
        sines[n] = std::sin(2 * std::numbers::pi * n / length);
    }
    std::vector<double> magnitudes(length / 2, 0.0);
    // Bin 0 keeps its initial 0, because the transform under test reports nothing at DC. The loop
    // stops before length / 2, so the Nyquist bin has no entry; for length 2 it does not run and
    // the result is a single 0.
    for (int j = 1; j < length / 2; ++j) {
        double re = 0, im = 0;
        // Padding would only add zeros to the sums, so running over the frame alone gives the
        // padded result.
        for (std::size_t n = 0; n < frame.size(); ++n) {
            // The angle repeats every `length` steps, so j × n is reduced to a table index: for
            // length 8, j = 3 and n = 5 give 15 mod 8 = 7.
            const std::size_t turn = (static_cast<std::size_t>(j) * n) % length;
            re += frame[n] * cosines[turn];
            im -= frame[n] * sines[turn];
        }
        magnitudes[j] = 2 * std::hypot(re, im);
    }
    return magnitudes;
}

// An empty window, the default, leaves the samples unweighted. The output is sized from binCount()
// because magnitudes() throws on a buffer of another size.
std::vector<float> transformed(const RealFFT& fft, const std::vector<float>& samples,
                               const std::vector<float>& window = {}) {
    std::vector<float> out(fft.binCount());
    fft.magnitudes(samples, window, out);
    return out;
}

TEST(RealFFT, MatchesTheDirectDFTAtTheAnalysesSizes) {
    struct Case {
        int length;
        int samples;  // the rest is zero padding
        bool windowed;
    };
    // The music analysis (2048 of 2048), the engine tracker (1024 or 2048 padded fourfold), the sound
    // labeller's frames, and lengths that are no power of two.
    const Case cases[] = {{2048, 2048, true},  {4096, 1024, true},  {8192, 2048, true}, {512, 512, true},
                          {4096, 4096, false}, {1000, 1000, false}, {6, 4, false},      {2, 2, false}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " points from " << c.samples << " samples");
        const auto fft = RealFFT::make(c.length);
        ASSERT_TRUE(fft.has_value());
        EXPECT_EQ(fft->binCount(), c.length / 2);
        const auto samples = randomSignal(c.samples, seed++);
        const auto window = c.windowed ? hannWindow(c.samples) : std::vector<float>{};
        const auto out = transformed(*fft, samples, window);

        // The window spans the samples and not the padding, so it is applied to the short frame
        // before the direct sum pads it. Without a window the loop makes no pass.
        std::vector<float> frame = samples;
        for (std::size_t n = 0; n < window.size(); ++n) frame[n] *= window[n];
        const auto expected = directMagnitudes(frame, c.length);
        const double peak = *std::max_element(expected.begin(), expected.end());
        EXPECT_EQ(out[0], 0.0f);
        double worst = 0;
        for (int j = 1; j < fft->binCount(); ++j) worst = std::max(worst, std::abs(out[j] - expected[j]));
        // Single-precision error grows with the size of the sums, so the bound scales with the
        // largest bin. The floor of 1 matters for length 2, where the only bin is 0: a bound of 0
        // could not be undercut even by an exact result.
        EXPECT_LT(worst, 2e-5 * std::max(peak, 1.0));
    }
}

TEST(RealFFT, GivesTwiceTheDFTMagnitudeAndNothingAtDC) {
    // A cosine of amplitude A at bin j has |X_j| = A N / 2, so the packed scale reads A N there.
    const int length = 4096;
    const auto fft = RealFFT::make(length);
    ASSERT_TRUE(fft.has_value());
    std::vector<float> samples(length);
    for (int n = 0; n < length; ++n) {
        samples[n] = 0.5f + 0.25f * static_cast<float>(std::cos(2 * std::numbers::pi * 100 * n / length));
    }
    const auto out = transformed(*fft, samples);
    EXPECT_EQ(out[0], 0.0f);  // the constant 0.5 would be 2 × 2048 there
    // 0.25 × 4096 = 1024. The cosine makes exactly 100 turns in the frame, so nothing leaks into
    // bin 101.
    EXPECT_NEAR(out[100], 0.25 * length, 1e-2);
    EXPECT_NEAR(out[101], 0.0, 1e-2);
}

TEST(RealFFT, RefusesLengthsItCannotTransformAndMismatchedBuffers) {
    // Zero, negative and odd lengths, and an even one just above 2^24, give an empty optional;
    // make() does not throw for them.
    for (const int length : {0, 1, 3, 4097, -8, (1 << 24) + 2}) {
        EXPECT_FALSE(RealFFT::make(length).has_value()) << length;
    }

    const auto fft = RealFFT::make(8);
    ASSERT_TRUE(fft.has_value());
    // A plan of length 8 has 4 bins, so `out` fits and `tooSmall` does not. Four samples are a
    // legal, padded input, which leaves the three-point window as the only thing wrong in the
    // second call.
    std::vector<float> out(4), tooSmall(3);
    const std::vector<float> nine(9, 1.0f), four(4, 1.0f), three(3, 1.0f);
    EXPECT_THAT([&] { fft->magnitudes(nine, {}, out); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("more samples than")));
    EXPECT_THAT([&] { fft->magnitudes(four, three, out); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("window of another length")));
    EXPECT_THAT([&] { fft->magnitudes(four, {}, tooSmall); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("number of magnitudes")));
}

TEST(RealFFT, SharedPlansTransformOnManyThreadsAtOnce) {
    // Lengths that no other test plans, so that the threads also race to make the plans.
    const std::vector<int> lengths = {3000, 6144, 8192 * 3, 640};
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::vector<std::vector<float>> inputs;
    for (std::size_t i = 0; i < lengths.size(); ++i) inputs.push_back(randomSignal(lengths[i], 100 + i));

    std::vector<std::vector<std::vector<float>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop goes on changing it while the thread runs. Everything
        // else is taken by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < lengths.size(); ++i) {
                    // Each thread starts at another length, so that different transforms overlap.
                    const std::size_t which = (i + t) % lengths.size();
                    // The plan is asked for anew in each pass. With four lengths and eight
                    // threads, threads 0 and 4 both begin at 3000, so one length is also requested
                    // by two threads together.
                    const auto fft = RealFFT::make(lengths[which]);
                    // A failure in the first round leaves this thread's results unsized or partly
                    // empty, which the checks after the join report.
                    if (!fft) return;
                    auto out = transformed(*fft, inputs[which]);
                    if (round == 0) {
                        // Each thread touches only results[t], so no lock is needed. Resizing
                        // again to the same size keeps what the first round has already stored.
                        results[t].resize(lengths.size());
                        results[t][which] = std::move(out);
                    } else if (out != results[t][which]) {
                        // Once emptied, the entry differs from each later run too, so a single
                        // deviation survives until the final comparison.
                        results[t][which].clear();  // a transform that differs from its first run
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The reference runs after the other threads have ended, and the comparison is exact: the
        // same length and input must give the same bits, not merely close values.
        const auto alone = transformed(*RealFFT::make(lengths[i]), inputs[i]);
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(results[t].size(), lengths.size()) << "thread " << t;
            EXPECT_EQ(results[t][i], alone) << "thread " << t << ", " << lengths[i] << " points";
        }
    }
}

}  // namespace
}  // namespace quarrow::dsp
