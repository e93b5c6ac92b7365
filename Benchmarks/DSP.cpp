// Costs of the spectral layer and the sound classifier, per unit of work, on generated sound. Prints:
//   fft points=<n> us=<microseconds per magnitude spectrum, windowed>
//   comb frames=72000 candidates=<n> seconds=<s> threads=<n>   an hour of tracker frames (window 2048 padded
//                                                               to 8192, whitened, sparse comb product)
//   resample <from>-<to> realtime=<seconds of sound per second>
//   classify realtime=<seconds of sound per second> threads=1
// Each figure is the best of three runs, since other work on the machine slows single runs.

#include "Platform/DSP/HarmonicComb.h"
#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/Resampler.h"
#include "Platform/DSP/Window.h"
#include "Platform/Sound/SignalClassifier.h"
#include "Platform/Sound/SyntheticSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace quarrow;
using Clock = std::chrono::steady_clock;

// Runs the work three times on whatever state it captures, so the work must be repeatable. The
// huge start value makes the first run's time the first minimum. The result covers the whole call,
// and callers divide it down to their own unit.
double bestSeconds(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void fft(const std::vector<float>& sound) {
    for (const int points : {512, 2048, 4096, 8192}) {
        const auto transform = *dsp::RealFFT::make(points);
        // The window is a quarter of the transform, 2048 samples for 8192 points, the same
        // proportion as in comb.
        const auto window = dsp::hannWindow(points / 4);
        std::vector<float> magnitudes(transform.binCount());
        constexpr int kRepeats = 2000;
        const double seconds = bestSeconds([&] {
            for (int i = 0; i < kRepeats; ++i) {
                // The start moves through 1000 offsets, so the sound must hold at least 999 + 2048
                // = 3047 samples for the longest window.
                transform.magnitudes(std::span<const float>(sound).subspan(i % 1000, window.size()), window,
                                     magnitudes);
            }
        });
        // Seconds for 2000 spectra become microseconds for one: 0.02 s gives 10 us.
        std::printf("fft points=%d us=%.2f\n", points, seconds / kRepeats * 1e6);
    }
}

// An hour of tracker frames for a four-stroke single (7.5 to 135.4 Hz, 398 candidates), split over threads.
void comb(const std::vector<float>& sound) {
    // A bin is 8000 / 8192 = 0.977 Hz wide, so 2562 bins end at about 2501 Hz, just past the 2500
    // given to harmonicComb.
    constexpr int kFrames = 72000, kWindow = 2048, kLength = 8192, kBins = 2562;
    std::vector<double> candidates(398);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Candidates are spaced by a constant ratio, about 0.73 % per step: the first is 7.5 and
        // the last, at i = 397, is 135.42.
        candidates[i] = 7.5 * std::exp(std::log(135.42 / 7.5) * static_cast<double>(i) / (candidates.size() - 1));
    }
    const auto matrix = dsp::harmonicComb(candidates, 8000.0 / kLength, kBins, 2500, 20);
    const auto transform = *dsp::RealFFT::make(kLength);
    const auto window = dsp::hannWindow(kWindow);
    // hardware_concurrency may return 0 when the count is unknown; at least one worker must run.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const double seconds = bestSeconds([&] {
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while workers are already
            // running.
            workers.emplace_back([&, t] {
                // Each worker writes only to its own buffers, so the shared transform, window and
                // matrix are used without locks.
                std::vector<float> magnitudes(transform.binCount()), whitened(kBins), scores(candidates.size());
                // Workers interleave the frames: with 8 threads, worker 3 takes 3, 11, 19 and so
                // on, and no frame is done twice.
                for (int f = static_cast<int>(t); f < kFrames; f += static_cast<int>(threads)) {
                    // Twenty starts 400 samples apart stand in for the hour, so the sound needs
                    // 7600 + 2048 = 9648 samples.
                    const auto start = static_cast<std::size_t>(f % 20) * 400;
                    transform.magnitudes(std::span<const float>(sound).subspan(start, kWindow), window, magnitudes);
                    dsp::whitenedLogSpectrum(magnitudes, 30, 12, whitened);
                    matrix.multiply(whitened, 1, scores);
                }
            });
        }
        // Joining inside the timed work makes the figure include the slowest worker, and a thread
        // destroyed while still joinable would end the program.
        for (auto& worker : workers) worker.join();
    });
    std::printf("comb frames=%d candidates=%zu seconds=%.3f threads=%u\n", kFrames, candidates.size(), seconds,
                threads);
}

void resample(const std::vector<float>& sound) {
    for (const auto& rates : {std::pair{48000, 16000}, {44100, 16000}, {16000, 8000}}) {
        const int from = rates.first, to = rates.second;
        constexpr std::size_t kBlock = 1024;
        const double seconds = bestSeconds([&] {
            // A new resampler per run keeps one run's state out of the next; its construction is
            // timed too.
            dsp::Resampler resampler(from, to);
            for (std::size_t start = 0; start + kBlock <= sound.size(); start += kBlock) {
                resampler.push(std::span<const float>(sound).subspan(start, kBlock));
            }
        });
        // The same samples are read as sound at each source rate, so 48000 of them count as 1 s at
        // 48000 but 3 s at 16000.
        std::printf("resample %d-%d realtime=%.0f\n", from, to, static_cast<double>(sound.size()) / from / seconds);
    }
}

void classify(const std::vector<float>& sound) {
    const sound::SignalClassifier classifier;
    const double seconds = bestSeconds([&] {
        for (std::size_t start = 0; start + sound::kSampleRate <= sound.size(); start += sound::kSampleRate) {
            classifier.classify(std::span<const float>(sound).subspan(start, sound::kSampleRate));
        }
    });
    // Dividing before the cast drops a trailing part of a second, which the loop above does not
    // classify either.
    std::printf("classify realtime=%.0f threads=1\n", static_cast<double>(sound.size() / sound::kSampleRate) / seconds);
}

}  // namespace

int main() {
    const auto engine = sound::testing::syntheticEngine(
        30, 0.5, [](double t) { return 3000 + 100 * t; }, 1);
    fft(engine);
    comb(engine);
    resample(engine);
    classify(engine);
}
