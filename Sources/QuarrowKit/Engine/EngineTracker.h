#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow {

/// Finds an engine's firing frequency in a long 8 kHz mono signal: scores a geometric grid of candidate
/// pulse frequencies 20 times a second by how well the spectrum shows a comb of harmonics at each, then
/// picks the best path through the scores, paying for every step between neighbouring candidates.
/// Frequencies are pulse frequencies in Hz; turning them into RPM is the caller's business.
///
/// A value type; every function is pure (`addPrior` changes only the scores it is given) and safe from
/// any thread.
struct EngineTracker {
    /// Per frame and candidate harmonic scores, and each frame's level.
    struct Scores {
        int frames = 0;
        int count = 0;              // candidates
        std::vector<float> values;  // frames × count, frame by frame
        std::vector<float> level;   // dB of the frame's raw samples, floored at −120

        float at(int frame, int candidate) const {
            return values[static_cast<size_t>(frame) * static_cast<size_t>(count) + static_cast<size_t>(candidate)];
        }
        bool operator==(const Scores&) const = default;
    };

    /// A closed range of candidate indices.
    struct Band {
        int lower = 0;
        int upper = 0;
        bool contains(int index) const { return lower <= index && index <= upper; }
        bool operator==(const Band&) const = default;
    };

    static constexpr int kSampleRate = 8000;
    static constexpr int kHop = 400;
    static constexpr double kHighestHz = 2500;
    static constexpr int kMostHarmonics = 20;

    std::vector<double> candidates;  // Hz, ascending, evenly spaced in log frequency; 16 … 1000 of them
    double logStep = 0;              // ln(candidates[i + 1] / candidates[i])
    int window = 1024;               // samples at 8 kHz
    int nfft = 4096;                 // the window zero-padded fourfold

    /// A grid from `minHz` to `maxHz` (at least one octave, from at least 1 Hz) with about `step` between
    /// neighbours in natural-log units.
    EngineTracker(double minHz, double maxHz, double step, int window);

    /// Hz per spectrum bin.
    double binWidth() const { return static_cast<double>(kSampleRate) / nfft; }
    /// Spectrum bins up to the highest analysed frequency.
    int bins() const;
    /// The whitening half-width and the low cut, in bins.
    int whiteningHalfWidth() const;
    int lowCut() const;
    /// How many frames `samples` of sound give.
    int frameCount(size_t samples) const;
    /// The centre of frame `frame` in seconds.
    double frameTime(int frame) const { return (window / 2 + static_cast<double>(kHop) * frame) / kSampleRate; }

    /// The candidates of a band in Hz, always inside the grid: a band below the grid gives 0 … 0, one above
    /// it the last candidate alone.
    Band indices(double minHz, double maxHz) const;

    /// The scores of 8 kHz mono samples, frames shared out over all cores. `progress` gets the share of
    /// frames scored, from the calling thread. Throws `base::CancellationError` when `stop` is asked to stop.
    Scores scores(const std::vector<float>& samples, const std::function<void(double)>& progress = {},
                  std::stop_token stop = {}) const;

    /// bins() × candidates weights, bin by bin (the weight of bin k for candidate c at k × count + c).
    std::vector<float> combMatrix() const;

    /// Adds to one frame a Gaussian bump in log frequency around each frequency above 0 (overlapping bumps
    /// of one call keep their maximum).
    void addPrior(Scores& scores, int frame, const std::vector<double>& hz, float strength, double width) const;

    /// One candidate per frame: the path with the largest sum of scores less `jumpCost` for every change of
    /// frequency by a factor of 1.1, kept inside `allowed` while it holds a candidate.
    std::vector<int> track(const Scores& scores, float jumpCost, const std::optional<Band>& allowed) const;

    /// Each path entry's score less the mean score of the band (every candidate when none is given).
    static std::vector<float> salience(const Scores& scores, const std::vector<int>& path,
                                       const std::optional<Band>& allowed);
};

}  // namespace quarrow
