/*
 * Finds the pulse frequency of an engine in sound, frame by frame. The constructor lays out
 * candidate frequencies at equal steps of their logarithm, so a step is the same ratio everywhere.
 * scores() rates each candidate against each frame's whitened spectrum with a comb of harmonics,
 * addPrior() can then raise chosen frequencies in those rows, and track() picks the path with the
 * best total after paying for jumps. salience() tells how far that path stands out from the other
 * candidates. Scores lie row by row, one row per frame, and belong to the grid of the tracker that
 * made them.
 */
#include "QuarrowKit/Engine/EngineTracker.h"

#include "Platform/DSP/HarmonicComb.h"
#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/VectorMath.h"
#include "Platform/DSP/Window.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Engine/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace quarrow {

namespace {

constexpr int kFewestCandidates = 16;
constexpr int kMostCandidates = 1000;
constexpr int kBatch = 256;
constexpr double kWhiteningHz = 30;
constexpr double kLowCutHz = 12;
constexpr float kLevelFloor = -120;
// Far below any sum of scores, yet finite, so that the arithmetic in track() never meets
// infinities.
constexpr float kOutside = -1'000'000;

float levelOf(std::span<const float> samples) {
    // The floor of 1e-12 makes digital silence -120 dB, the same as kLevelFloor, instead of the
    // logarithm of zero. A mean square of 0.01 is -20 dB.
    return static_cast<float>(10 * std::log10(std::max(static_cast<double>(dsp::meanSquare(samples)), 1e-12)));
}

}  // namespace

EngineTracker::EngineTracker(double minHz, double maxHz, double step, int window) : window(window), nfft(4 * window) {
    // The step is a wish: 20 to 200 Hz at 0.01 needs ln 10 / 0.01 = 230.3, so 231 steps and 232
    // candidates. The count is then held between its limits.
    const double steps = std::ceil(std::log(std::max(maxHz, 1.01 * minHz) / std::max(minHz, 1.0)) / step);
    const int count = std::clamp(base::clampedCast<int>(steps) + 1, kFewestCandidates, kMostCandidates);
    const double lo = std::max(minHz, 1.0);
    // The grid spans at least an octave, so a range of 50 to 60 Hz reaches up to 100 Hz.
    const double top = std::max(maxHz, 2 * lo);
    // Worked out again from the final count, so the first and last candidates fall on the ends of
    // the grid. Later code has to use this value, not the requested step.
    logStep = std::log(top / lo) / (count - 1);
    candidates.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) candidates[static_cast<size_t>(i)] = lo * std::exp(logStep * i);
}

int EngineTracker::bins() const { return static_cast<int>(kHighestHz / binWidth()) + 2; }

int EngineTracker::whiteningHalfWidth() const { return std::max(static_cast<int>(kWhiteningHz / binWidth()), 1); }

int EngineTracker::lowCut() const { return static_cast<int>(kLowCutHz / binWidth()); }

int EngineTracker::frameCount(size_t samples) const {
    const auto length = static_cast<size_t>(window);
    // Also keeps the unsigned subtraction below from wrapping. Only whole windows count: sound
    // that reaches 2.5 hops past the first window has 3 frames.
    if (samples < length) return 0;
    return base::clampedCast<int>(static_cast<double>((samples - length) / kHop + 1));
}

// Rounds outward, the lower end down and the upper end up, so the band covers the whole range
// asked for. `lower` never exceeds `upper`, which salience() relies on when it divides by the
// width.
EngineTracker::Band EngineTracker::indices(double minHz, double maxHz) const {
    const int last = static_cast<int>(candidates.size()) - 1;
    // Clamped on both sides, so that a band above the grid still names a candidate and never one past it.
    const auto index = [&](double hz, bool up) {
        const double position = std::log(hz / candidates.front()) / logStep;
        return std::clamp(base::clampedCast<int>(up ? std::ceil(position) : std::floor(position)), 0, last);
    };
    const int lower = index(minHz, false);
    return {lower, std::max(lower, index(maxHz, true))};
}

std::vector<float> EngineTracker::combMatrix() const {
    // Takes the same arguments as the comb in scores(); the two must stay alike for this matrix to
    // describe the scoring.
    return dsp::harmonicComb(candidates, binWidth(), bins(), kHighestHz, kMostHarmonics).dense();
}

EngineTracker::Scores EngineTracker::scores(const std::vector<float>& samples,
                                            const std::function<void(double)>& progress, std::stop_token stop) const {
    Scores result;
    result.frames = frameCount(samples.size());
    result.count = static_cast<int>(candidates.size());
    const auto frames = static_cast<size_t>(result.frames);
    result.values.assign(frames * candidates.size(), 0.0f);
    result.level.assign(frames, kLevelFloor);
    if (frames == 0) return result;

    const auto fft = dsp::RealFFT::make(nfft);
    // Without a transform the scores stay 0 and the levels at the floor, but the sizes are still
    // right for the later steps.
    if (!fft) return result;
    const dsp::SparseMatrix comb = dsp::harmonicComb(candidates, binWidth(), bins(), kHighestHz, kMostHarmonics);
    const std::vector<float> hann = dsp::hannWindow(window);
    const int binCount = bins();
    const int halfWidth = whiteningHalfWidth();
    const int cut = lowCut();
    // Rounded up: 300 frames make 2 batches, the second with 44 frames.
    const int batches = (result.frames + kBatch - 1) / kBatch;
    // The one value that batches share for writing. Their rows of scores and levels don't overlap,
    // so those need no lock.
    std::atomic<int> framesDone{0};

    // Scratch per thread, made once: a batch's whitened spectra are megabytes, which fresh allocations would
    // take from the system (and fault in) every time.
    struct Scratch {
        std::vector<float> magnitudes;
        std::vector<float> whitened;
    };
    std::vector<Scratch> scratch(static_cast<size_t>(detail::parallelWorkers(batches)));
    detail::runParallelTasks(
        batches,
        [&](int batch, int worker) {
            // Checked once per batch, so a batch already under way is finished before a stop takes
            // effect.
            base::throwIfStopped(stop);
            Scratch& own = scratch[static_cast<size_t>(worker)];
            own.magnitudes.resize(static_cast<size_t>(fft->binCount()));
            // Sized for a full batch even when the last one is shorter, so later calls on the same
            // worker find the memory in place.
            own.whitened.resize(static_cast<size_t>(kBatch) * static_cast<size_t>(binCount));
            const int first = batch * kBatch;
            const int count = std::min(kBatch, result.frames - first);
            for (int i = 0; i < count; ++i) {
                const auto frame = static_cast<size_t>(first + i);
                const std::span<const float> raw(samples.data() + frame * kHop, static_cast<size_t>(window));
                result.level[frame] = levelOf(raw);
                fft->magnitudes(raw, hann, own.magnitudes);
                dsp::whitenedLogSpectrum(own.magnitudes, halfWidth, cut,
                                         std::span(own.whitened)
                                             .subspan(static_cast<size_t>(i) * static_cast<size_t>(binCount),
                                                      static_cast<size_t>(binCount)));
            }
            comb.multiply(std::span(own.whitened).first(static_cast<size_t>(count) * static_cast<size_t>(binCount)),
                          count,
                          std::span(result.values)
                              .subspan(static_cast<size_t>(first) * candidates.size(),
                                       static_cast<size_t>(count) * candidates.size()));
            framesDone += count;
        },
        [&] {
            if (progress) progress(static_cast<double>(framesDone.load()) / result.frames);
        });
    return result;
}

void EngineTracker::addPrior(Scores& scores, int frame, const std::vector<double>& hz, float strength,
                             double width) const {
    const int count = static_cast<int>(candidates.size());
    // A frame outside the scores, or scores made on another grid, are left as they are without an
    // error.
    if (frame < 0 || frame >= scores.frames || scores.count != count) return;
    // Three widths to each side, beyond which the bump is under about 1 % of its peak. A width of
    // 0.035 on a step of 0.01 covers 11 candidates each way.
    const int spread = base::clampedCast<int>(std::ceil(3 * width / logStep));
    std::vector<float> bump(static_cast<size_t>(count), 0.0f);
    for (const double frequency : hz) {
        if (!(frequency > 0)) continue;
        const double p = std::log(frequency / candidates.front()) / logStep;
        const double from = std::max(std::floor(p) - spread, 0.0);
        const double to = std::min(std::ceil(p) + spread, static_cast<double>(count - 1));
        // For a frequency well off the grid `from` ends up above `to`, and nothing is added.
        for (int j = base::clampedCast<int>(from); j <= base::clampedCast<int>(to) && from <= to; ++j) {
            // Measured from the exact position, not the nearest candidate, so a frequency between
            // two candidates raises both by their closeness.
            const double d = logStep * (j - p);
            const auto g = static_cast<float>(strength * std::exp(-(d * d) / (2 * width * width)));
            // Frequencies given in one call share the highest bump instead of adding up; separate
            // calls do add, in the row below.
            bump[static_cast<size_t>(j)] = std::max(bump[static_cast<size_t>(j)], g);
        }
    }
    float* row = scores.values.data() + static_cast<size_t>(frame) * static_cast<size_t>(count);
    for (int j = 0; j < count; ++j) {
        if (bump[static_cast<size_t>(j)] > 0) row[j] += bump[static_cast<size_t>(j)];
    }
}

// Dynamic programming over the frames: `acc` holds the best total of a path ending at each
// candidate, and `back` the candidate it came from. Two sweeps per frame find the best
// predecessor, so the work grows with the number of candidates and not with its square.
std::vector<int> EngineTracker::track(const Scores& scores, float jumpCost, const std::optional<Band>& allowed) const {
    const int frames = scores.frames;
    const int count = scores.count;
    if (frames <= 0) return {};
    if (count < 2) return std::vector<int>(static_cast<size_t>(frames), 0);
    const auto width = static_cast<size_t>(count);

    std::vector<float> mask(width, 0.0f);
    if (allowed) {
        for (int c = 0; c < count; ++c) {
            if (!allowed->contains(c)) mask[static_cast<size_t>(c)] = kOutside;
        }
    }
    // The jump cost is the price of a 10 % change in frequency, turned into a price per candidate
    // so that it doesn't depend on the grid. On a step of 0.01, a cost of 1.2 is about 0.126 per
    // candidate.
    const float pen = jumpCost * static_cast<float>(logStep / std::log(1.1));

    std::vector<float> acc(width);
    for (size_t c = 0; c < width; ++c) acc[c] = scores.values[c] + mask[c];
    // Back-pointers in 16 bits: at most 1000 candidates, and an hour of frames stays near 60 MB.
    std::vector<std::uint16_t> back(static_cast<size_t>(frames) * width);
    std::vector<float> best(width);
    std::vector<std::uint16_t> from(width);
    for (int t = 1; t < frames; ++t) {
        best = acc;
        for (size_t c = 0; c < width; ++c) from[c] = static_cast<std::uint16_t>(c);
        // Selects rather than branches: which neighbour wins is as good as random, and mispredicted branches
        // would cost more than the rest of the sweep.
        for (size_t c = 0; c + 1 < width; ++c) {
            const float carried = best[c] - pen;
            const bool better = best[c + 1] < carried;
            best[c + 1] = better ? carried : best[c + 1];
            from[c + 1] = better ? from[c] : from[c + 1];
        }
        for (size_t c = width - 1; c-- > 0;) {
            const float carried = best[c + 1] - pen;
            const bool better = best[c] < carried;
            best[c] = better ? carried : best[c];
            from[c] = better ? from[c + 1] : from[c];
        }
        const float* row = scores.values.data() + static_cast<size_t>(t) * width;
        std::uint16_t* backRow = back.data() + static_cast<size_t>(t) * width;
        float largest = -std::numeric_limits<float>::infinity();
        for (size_t c = 0; c < width; ++c) {
            acc[c] = best[c] + row[c] + mask[c];
            backRow[c] = from[c];
            largest = std::max(largest, acc[c]);
        }
        // Keeps the totals near zero, so that single precision still tells candidates apart after
        // an hour of frames. Taking the same amount from all leaves their order unchanged.
        for (float& value : acc) value -= largest;
    }
    std::vector<int> path(static_cast<size_t>(frames));
    path.back() = static_cast<int>(std::max_element(acc.begin(), acc.end()) - acc.begin());
    // Walks backwards, since the best end is known only after the last frame. Row 0 of `back` has
    // no predecessor and is never read.
    for (int t = frames - 2; t >= 0; --t) {
        const auto next = static_cast<size_t>(t + 1);
        path[static_cast<size_t>(t)] = back[next * width + static_cast<size_t>(path[next])];
    }
    return path;
}

// The path's score less the mean of the band: 0.9 against a mean of 0.3 gives 0.6, and a row of
// equal scores gives 0. Pass the band that track() was given, or the mean takes in candidates the
// path could not choose.
std::vector<float> EngineTracker::salience(const Scores& scores, const std::vector<int>& path,
                                           const std::optional<Band>& allowed) {
    const Band band = allowed.value_or(Band{0, scores.count - 1});
    std::vector<float> result(path.size(), 0.0f);
    // Path entries beyond the scored frames keep a salience of 0.
    const int frames = std::min(static_cast<int>(path.size()), scores.frames);
    for (int i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = band.lower; c <= band.upper; ++c) sum += scores.at(i, c);
        result[static_cast<size_t>(i)] =
            scores.at(i, path[static_cast<size_t>(i)]) - sum / static_cast<float>(band.upper - band.lower + 1);
    }
    return result;
}

}  // namespace quarrow
