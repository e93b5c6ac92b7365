#pragma once

#include "QuarrowKit/Audio/BeatDetector.h"
#include "QuarrowKit/Audio/MusicAnalysis.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

namespace quarrow {

/// A song's `MusicAnalysis` made as its sound arrives, in memory that does not grow with the song's
/// length beyond the result itself (20 loudness values and about 2 beats a second): a three-hour mix
/// decoded whole would be about 950 MB of samples.
///
/// Only the samples of the onset frames still to be made are held, and at most one and a half windows of
/// onset frames. A song shorter than that is analysed whole, exactly as `BeatDetector` describes. A longer
/// one is analysed a window at a time, each with its own tempo, which also follows a mix whose tempo
/// drifts, and with a quarter window of the sound on either side. Where two windows meet, the later one's
/// beats start half a beat after the earlier one's last, less up to three more where the two disagree on
/// the bars, so that every fourth beat from `barPhase` still starts one. `bpm` is then the median of the
/// windows' tempos.
///
/// Used from one thread at a time; `add` takes mono samples at 22 050 Hz in file order, in blocks of any
/// size.
class MusicAnalyzer {
public:
    /// Ten minutes of onset frames: songs up to a quarter of an hour are analysed whole.
    static constexpr std::size_t kWindowFrames = 25840;

    explicit MusicAnalyzer(std::size_t windowFrames = kWindowFrames);

    /// Takes the song's next samples. Throws only `base::CancellationError`.
    void add(std::span<const float> samples, std::stop_token stop = {});
    /// The analysis of every sample given. Call once, after the last `add`. Throws only
    /// `base::CancellationError`.
    MusicAnalysis finish(std::stop_token stop = {});

    /// The most onset frames held at once so far (at most one and a half windows).
    std::size_t mostHeldFramesForTesting() const { return mostHeldFrames_; }
    /// The most samples held at once so far, for onset frames and a loudness value still to be made.
    std::size_t mostHeldSamplesForTesting() const { return mostHeldSamples_; }

private:
    // Analyses the first `frames` held frames, joins their beats before frame `keptBefore` to the song's,
    // and lets go of the first `dropped`.
    void analyseHeld(std::size_t frames, std::size_t keptBefore, std::size_t dropped, std::stop_token stop);

    std::size_t windowFrames_;
    BeatDetector::OnsetStream onsets_;
    BeatDetector::OnsetEnvelopes held_;  // the frames from `heldStart_` on
    std::int64_t heldStart_ = 0;
    std::vector<float> hop_;  // the samples of the loudness value being made
    std::vector<float> loudness_;
    std::uint64_t sampleCount_ = 0;

    std::vector<std::int64_t> beats_;  // onset frames from the song's start
    int barPhase_ = 0;
    std::vector<double> periods_;  // of the windows that tracked two beats or more

    std::size_t mostHeldFrames_ = 0;
    std::size_t mostHeldSamples_ = 0;
};

}  // namespace quarrow
