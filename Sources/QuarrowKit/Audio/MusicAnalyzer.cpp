/*
 * Turns blocks of samples into onset frames and loudness values side by side, and tracks beats
 * whenever one and a half windows of frames have gathered. `add` feeds both and calls
 * `analyseHeld` for a full window; `finish` calls it once more for what is left, then scales the
 * loudness and picks the tempo. Between calls `heldStart_` ties window positions to song
 * positions, and `beats_` with `barPhase_` carries the bar count on.
 */
#include "QuarrowKit/Audio/MusicAnalyzer.h"

#include "Platform/DSP/VectorMath.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <stdexcept>

namespace quarrow {
namespace {

constexpr double kEnvelopeRate = 20;
// Fewer samples than this make no onset frames (see `BeatDetector::onsetEnvelopes`).
constexpr std::uint64_t kFewestSamples = BeatDetector::kFrameSamples + BeatDetector::kHopSamples;

// 22 050 / 20 is 1102.5, cut to 1102 samples. A hop of 0 would leave the inner loop of `add`
// taking nothing for ever.
std::size_t loudnessHop() {
    return std::max<std::size_t>(1, base::clampedCast<std::size_t>(BeatDetector::kSampleRate / kEnvelopeRate));
}

template <class T>
void dropFront(std::vector<T>& values, std::size_t count) {
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

MusicAnalyzer::MusicAnalyzer(std::size_t windowFrames) : windowFrames_(windowFrames) {
    if (windowFrames_ == 0) throw std::invalid_argument("a music analysis window of no onset frames");
    hop_.reserve(loudnessHop());
}

void MusicAnalyzer::add(std::span<const float> samples, std::stop_token stop) {
    base::throwIfStopped(stop);
    const std::size_t hop = loudnessHop();
    const std::size_t mostHeld = windowFrames_ + windowFrames_ / 2;
    // A hop at a time, so that no more than one frame is made before the held frames are looked at.
    while (!samples.empty()) {
        const std::span<const float> slice =
            samples.first(std::min<std::size_t>(samples.size(), BeatDetector::kHopSamples));
        samples = samples.subspan(slice.size());
        sampleCount_ += slice.size();
        onsets_.add(slice, held_);
        for (std::span<const float> rest = slice; !rest.empty();) {
            // Takes only what completes the current value: with 1000 samples waiting and 300
            // arriving, 102 finish it and 198 begin the next.
            const std::size_t taken = std::min(rest.size(), hop - hop_.size());
            hop_.insert(hop_.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
            rest = rest.subspan(taken);
            if (hop_.size() == hop) {
                loudness_.push_back(dsp::rms(hop_));
                hop_.clear();
            }
        }
        mostHeldFrames_ = std::max(mostHeldFrames_, held_.all.size());
        mostHeldSamples_ = std::max(mostHeldSamples_, onsets_.heldSamples() + hop_.size());
        // With the default window this happens at 38760 frames: 32300 are analysed, beats before
        // frame 25840 are kept and 19380 frames are dropped. The 19380 left begin a quarter window
        // before the first frame whose beats are still open.
        if (held_.all.size() >= mostHeld) {
            // The window is analysed with a quarter of one more on either side of it, so that the beats
            // near where it meets the next one are tracked with the sound around them.
            const std::size_t context = windowFrames_ / 4;
            analyseHeld(windowFrames_ + context, windowFrames_, windowFrames_ - context, stop);
        }
    }
}

// The loudness values are moved out here, so a second call would find none. Samples short of a
// full loudness hop count towards the duration but add no value.
MusicAnalysis MusicAnalyzer::finish(std::stop_token stop) {
    base::throwIfStopped(stop);
    if (sampleCount_ < kFewestSamples) held_ = {};
    analyseHeld(held_.all.size(), held_.all.size(), held_.all.size(), stop);

    MusicAnalysis analysis;
    analysis.duration = static_cast<double>(sampleCount_) / BeatDetector::kSampleRate;
    analysis.envelopeRate = kEnvelopeRate;
    analysis.envelope = std::move(loudness_);
    const float loudest =
        analysis.envelope.empty() ? 0 : *std::max_element(analysis.envelope.begin(), analysis.envelope.end());
    if (loudest > 0) {
        for (float& value : analysis.envelope) value /= loudest;
    }
    for (const std::int64_t frame : beats_)
        analysis.beats.push_back(BeatDetector::frameSeconds(static_cast<double>(frame)));
    analysis.barPhase = barPhase_;
    if (beats_.size() >= 2 && !periods_.empty()) {
        // The lower median, so that the tempo is one that a window has.
        std::vector<double> periods = periods_;
        const auto middle = periods.begin() + static_cast<std::ptrdiff_t>((periods.size() - 1) / 2);
        std::nth_element(periods.begin(), middle, periods.end());
        analysis.bpm = BeatDetector::kTempoConstant / *middle;
    }
    return analysis;
}

void MusicAnalyzer::analyseHeld(std::size_t frames, std::size_t keptBefore, std::size_t dropped, std::stop_token stop) {
    const std::span<const float> all(held_.all);
    const std::span<const float> low(held_.low);
    const std::span<const float> chroma(held_.chroma);
    const BeatDetector::Beats found = BeatDetector::beats(all.first(frames), low.first(frames),
                                                          chroma.first(frames * BeatDetector::kPitchClasses), stop);
    if (found.frames.size() >= 2) periods_.push_back(found.period);

    std::size_t first = 0;
    // Until a beat has joined the song, each window replaces the phase, since its first beat would
    // become the song's beat 0.
    if (beats_.empty()) {
        barPhase_ = found.barPhase;
    } else if (!found.frames.empty()) {
        const double closest = static_cast<double>(beats_.back()) + found.period / 2;
        while (first < found.frames.size() && static_cast<double>(heldStart_ + found.frames[first]) < closest) ++first;
        // The window's bar starts (its beats `found.barPhase` + 4k) must land on the song's.
        const auto shift = (std::ssize(beats_) + found.barPhase - barPhase_ - static_cast<std::ptrdiff_t>(first)) % 4;
        // With 10 song beats, song phase 2, window phase 1 and `first` 0, the shift is 9 % 4 = 1:
        // the window's beat 1 becomes song beat 10, and both start a bar. A large `first` makes
        // the remainder negative, hence the added 4.
        first += static_cast<std::size_t>(shift < 0 ? shift + 4 : shift);
    }
    for (std::size_t i = first; i < found.frames.size(); ++i) {
        if (static_cast<std::size_t>(found.frames[i]) >= keptBefore) break;
        beats_.push_back(heldStart_ + found.frames[i]);
    }

    // The views above are stale from here on. The three arrays must lose the same frames, chroma
    // having `kPitchClasses` values for each, and `heldStart_` must follow, or later beats would
    // get wrong times.
    dropFront(held_.all, dropped);
    dropFront(held_.low, dropped);
    dropFront(held_.chroma, dropped * BeatDetector::kPitchClasses);
    heldStart_ += static_cast<std::int64_t>(dropped);
}

}  // namespace quarrow
