#pragma once

#include "QuarrowKit/Audio/MusicAnalysis.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace quarrow::media {
struct AssetTrack;
}

namespace quarrow {

/// Finds a song's tempo, beats and bar phase so that montage cuts can follow the music.
///
/// The song is decoded to one mono signal at 22 050 Hz; a spectral-flux onset envelope at 512-sample hops
/// gives the beat period (a tempo-weighted autocorrelation), a dynamic-programming tracker places the
/// beats, and chord changes and bass onsets pick which of every four beats starts a bar. Onset frame f
/// stands for the centre of its window, (f × 512 + 1024) / 22 050 s.
///
/// Every operation is a pure function of its inputs, safe from any thread; the decoding ones read the
/// file and take a stop token (checked after every decoded block) and a progress callback (0 … 1). A long
/// song is analysed in windows of onset frames (see `MusicAnalyzer`), never decoded whole.
namespace BeatDetector {

/// The rate of the decoded signal that every other number here assumes.
inline constexpr int kSampleRate = 22050;
/// Beats per minute for a beat period of one onset frame: 60 × 22 050 / 512.
inline constexpr double kTempoConstant = 2583.984375;
/// The samples of one onset frame, and the samples from one frame's start to the next one's.
inline constexpr int kFrameSamples = 2048;
inline constexpr int kHopSamples = 512;
/// Chroma values per onset frame, one per pitch class from C.
inline constexpr int kPitchClasses = 12;

/// The song second that onset frame `frame` stands for: the centre of its samples.
inline double frameSeconds(double frame) { return (frame * kHopSamples + kFrameSamples / 2) / kSampleRate; }

/// Opens the file, decodes its first audio track and analyses it. Throws `QuarrowError::invalidFile`
/// naming the file with "has no audio" when it has no audio track, the media engine's `MediaError` when
/// it cannot be opened, the decoding failures of `analyze(track)`, and `base::CancellationError`.
MusicAnalysis analyze(const std::filesystem::path& url, std::stop_token stop = {},
                      const std::function<void(double)>& progress = {});

/// The track's sound, all channels mixed down to mono at 22 050 Hz, analysed as it is decoded by a
/// `MusicAnalyzer`, so that a song of any length takes bounded memory. `progress` follows the decoding
/// (0 … 1). A track that cannot be decoded throws `QuarrowError::invalidFile` naming the file, with
/// "can't decode this audio: " and the media engine's reason; a failure while reading, the same with
/// "audio decode failed: " and the reason.
MusicAnalysis analyze(const media::AssetTrack& track, std::stop_token stop = {},
                      const std::function<void(double)>& progress = {});

/// The whole analysis of mono samples at 22 050 Hz, as a `MusicAnalyzer` given them in one block makes
/// it. Never fails: silence, very short or beatless sound give bpm 0, no beats and bar phase 0. Throws
/// only `base::CancellationError`, checked between stages.
MusicAnalysis analyze(std::span<const float> samples, std::stop_token stop = {});

/// Root-mean-square loudness over hops of the whole part of 22 050 / `rate` samples (at least 1), a last
/// partial hop dropped, scaled so that the loudest value is 1 (all zeros stay zeros).
std::vector<float> loudness(std::span<const float> samples, double rate);

/// The per-frame material of the analysis, F frames of 2048 samples at hops of 512.
struct OnsetEnvelopes {
    std::vector<float> all;     // F values: spectral flux summed over 48 log-spaced bands, 30 Hz … 10 kHz
    std::vector<float> low;     // F values: the same over the bands below 200 Hz
    std::vector<float> chroma;  // 12 × F values, frame by frame: energy per pitch class, 150 … 2500 Hz
};

/// The onset envelopes of mono samples at 22 050 Hz; all empty for fewer than 2560 samples.
OnsetEnvelopes onsetEnvelopes(std::span<const float> samples);

/// Makes the onset envelopes of a song whose samples come in blocks, holding only the samples of the
/// frames still to be made (fewer than `kMostHeldSamples`), so that a song never needs to be held whole.
/// The frames are those `onsetEnvelopes` makes of all the samples at once, except that fewer than 2560
/// samples in all may leave one frame, which `onsetEnvelopes` would not. Used from one thread at a time.
class OnsetStream {
public:
    /// The most samples held between calls, whatever the size of the blocks given to `add`.
    static constexpr std::size_t kMostHeldSamples = 2048 + 4096;

    OnsetStream();
    ~OnsetStream();
    OnsetStream(OnsetStream&&) noexcept;
    OnsetStream& operator=(OnsetStream&&) noexcept;

    /// Takes the song's next samples and appends to `into` the frames they complete.
    void add(std::span<const float> samples, OnsetEnvelopes& into);
    /// The samples held for the frames still to be made.
    std::size_t heldSamples() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The envelope less its one-second moving mean (negative values cut to 0), scaled to a mean square of 1
/// (left as it is when it is all zeros).
std::vector<float> normalized(std::span<const float> envelope);

struct TempoCandidate {
    double period = 0;  // onset frames per beat, refined between frames
    double score = 0;

    friend bool operator==(const TempoCandidate&, const TempoCandidate&) = default;
};

/// Up to four beat periods of a normalised onset envelope, best first, from 12 to 44 frames (about 215
/// to 59 BPM), favouring 120 BPM; none for 176 frames or fewer.
std::vector<TempoCandidate> tempoCandidates(std::span<const float> onset);

struct BeatTrack {
    std::vector<int> beats;    // onset frames, ascending
    std::vector<float> local;  // the onset smoothed around every frame, which the beats were chosen by
};

/// The beats of a normalised onset envelope at about `period` frames apart; a larger `tightness` keeps
/// the spacing closer to the period (the analysis uses 100).
BeatTrack track(std::span<const float> onset, double period, double tightness);

/// Which of the first four beats starts a bar (0 … 3), from chord changes (`chroma`, 12 values a frame)
/// and the strongest bass onsets (`low`, normalised) on each fourth beat; 0 for fewer than 8 beats.
int barPhase(std::span<const int> beatFrames, std::span<const float> low, std::span<const float> chroma);

/// The tempo, beats and bar phase of one stretch of onset envelopes.
struct Beats {
    double period = 0;        // onset frames per beat; 0 when no tempo was found
    std::vector<int> frames;  // onset frames of the beats from the stretch's first frame, ascending
    int barPhase = 0;         // 0 … 3, the index into `frames` of the first beat that starts a bar
};

/// The beats of F frames of onset envelopes (`all` and `low` F values, `chroma` 12 × F): the best tempo
/// candidate of the normalised envelope, the tracked beats at that period and their bar phase. No tempo
/// and no beats for fewer than 173 frames or when no candidate is found. Throws only
/// `base::CancellationError`, checked between stages.
Beats beats(std::span<const float> all, std::span<const float> low, std::span<const float> chroma,
            std::stop_token stop = {});

}  // namespace BeatDetector
}  // namespace quarrow
