/*
 * Turns mono samples into onset envelopes, and those envelopes into a beat period, beat frames and
 * a bar phase. The `analyze` overloads feed a `MusicAnalyzer`; the signal work is in the functions
 * after them. `OnsetStream` cuts samples into overlapping frames and keeps the last frame's band
 * levels, because flux is the rise since the frame before, so blocks must arrive in song order.
 * `beats` runs the later stages in sequence: `normalized`, `tempoCandidates`, `track` at the best
 * candidate's period, then `barPhase` on the tracked beats.
 */
#include "QuarrowKit/Audio/BeatDetector.h"

#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/VectorMath.h"
#include "Platform/DSP/Window.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Media/AssetTrack.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "QuarrowKit/Audio/MusicAnalyzer.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace quarrow::BeatDetector {
namespace {

constexpr int kWindow = kFrameSamples;
constexpr int kHop = kHopSamples;
constexpr int kBins = kWindow / 2;
constexpr int kBands = 48;
// Band sums are scaled as the packed FFT the analysis was tuned on scales its spectra.
constexpr double kBandScale = 0.048828125;
// The moving mean of `normalized` spans one second of onset frames: 21 before, the frame, 21 after.
constexpr std::ptrdiff_t kMeanBefore = 21;
// One more than the 21 frames after, because it gives an exclusive end. The 43 frames × 512
// samples make 22 016, just under a second.
constexpr std::ptrdiff_t kMeanAfter = 22;
// Autocorrelation lags and the scored beat periods, in onset frames.
constexpr int kLastLag = 177;
// One lag wider than the scored periods need at both ends: period 12 reads `ac[11]`, and four
// times period 44 reads `ac[177]`. Change these limits together.
constexpr int kFirstLag = 11;
constexpr int kShortestPeriod = 12;
constexpr int kLongestPeriod = 44;
constexpr int kMostCandidates = 4;
constexpr double kPreferredBPM = 120;
// Below this many onset frames no tempo is looked for.
constexpr std::size_t kFewestFrames = 173;
constexpr double kTightness = 100;
constexpr int kBeatsPerBar = 4;

double binFrequency(int bin) { return bin * static_cast<double>(kSampleRate) / kWindow; }

// The 49 band edges in FFT bins: 48 log-spaced bands from about 30 Hz to 10 kHz, each at least one bin wide.
std::array<int, kBands + 1> bandEdges() {
    std::array<int, kBands + 1> edges{};
    for (int k = 0; k <= kBands; ++k) {
        const double hz = 30 * std::pow(10000.0 / 30, k / static_cast<double>(kBands));
        const int centre = base::clampedRound<int>(hz * kWindow / kSampleRate);
        // Low bands are narrower than a bin, so rounding alone would repeat edges: the first three
        // centres are 3, 3 and 4, and the edges become 3, 4 and 5.
        edges[k] = k == 0 ? centre : std::max(centre, edges[k - 1] + 1);
    }
    for (int& edge : edges) edge = std::min(edge, kBins);
    return edges;
}

int lowBandCount(const std::array<int, kBands + 1>& edges) {
    for (int k = 0; k <= kBands; ++k) {
        // Bands below the returned index start at or under 200 Hz. With these edges that is 16
        // bands, the last starting at bin 18 (about 194 Hz), as bin 19 is about 205 Hz.
        if (binFrequency(edges[k]) > 200) return k;
    }
    return 8;
}

// The pitch class (0 = C) of every FFT bin between 150 and 2500 Hz; -1 for the others.
std::array<int, kBins> pitchClasses() {
    std::array<int, kBins> classes{};
    for (int j = 0; j < kBins; ++j) {
        const double f = binFrequency(j);
        classes[j] = -1;
        if (f < 150 || f > 2500) continue;
        // Semitones are counted so that 440 Hz is note 69, and 69 % 12 = 9, the class of A when C
        // is 0.
        const long note = std::lround(12 * std::log2(f / 440) + 69);
        classes[j] = static_cast<int>(((note % kPitchClasses) + kPitchClasses) % kPitchClasses);
    }
    return classes;
}

// A bell curve over the distance from 120 BPM in octaves, so half and double tempo lose alike. Lag
// 22 (about 117 BPM) weighs nearly 1, lag 43 (about 60 BPM) about 0.61.
double tempoWeight(int lag) {
    const double octaves = std::log2(kTempoConstant / lag / kPreferredBPM);
    return std::exp(-0.5 * octaves * octaves);
}

// Lists rescaled to 0 … 1 so that chord changes and bass onsets weigh alike; a flat list gives zeros.
std::array<double, kBeatsPerBar> unit(std::array<double, kBeatsPerBar> values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double min = *low;
    const double range = *high - min;
    for (double& value : values) value = range > 0 ? (value - min) / range : 0;
    return values;
}

}  // namespace

MusicAnalysis analyze(const std::filesystem::path& url, std::stop_token stop,
                      const std::function<void(double)>& progress) {
    auto asset = media::Asset::open(url, stop);
    auto audio = media::AssetTrack::first(std::move(asset), media::TrackKind::audio);
    if (!audio) throw QuarrowError::invalidFile(url, "has no audio");
    return analyze(*audio, std::move(stop), progress);
}

MusicAnalysis analyze(const media::AssetTrack& track, std::stop_token stop,
                      const std::function<void(double)>& progress) {
    const std::filesystem::path& file = track.asset->path();
    // Declared outside the `try` so that a failure to set up the reader and a failure while
    // reading get different messages. Only `MediaError` is translated; other exceptions pass
    // through.
    std::unique_ptr<media::AudioReader> reader;
    try {
        reader = std::make_unique<media::AudioReader>(track.asset,
                                                      media::AudioReader::Options{track.trackID, 1, kSampleRate});
    } catch (const media::MediaError& error) {
        throw QuarrowError::invalidFile(file, "can't decode this audio: " + error.reason());
    }
    MusicAnalyzer analyzer;
    try {
        reader->read([&](std::span<const float> block) { analyzer.add(block, stop); }, stop, progress);
    } catch (const media::MediaError& error) {
        throw QuarrowError::invalidFile(file, "audio decode failed: " + error.reason());
    }
    return analyzer.finish(stop);
}

MusicAnalysis analyze(std::span<const float> samples, std::stop_token stop) {
    MusicAnalyzer analyzer;
    analyzer.add(samples, stop);
    return analyzer.finish(stop);
}

Beats beats(std::span<const float> all, std::span<const float> low, std::span<const float> chroma,
            std::stop_token stop) {
    Beats found;
    if (all.size() < kFewestFrames) return found;
    const std::vector<float> onset = normalized(all);
    const std::vector<TempoCandidate> candidates = tempoCandidates(onset);
    if (candidates.empty()) return found;
    // Set before tracking, so a result can have a tempo and yet no beats when `track` finds no
    // peak or trims every beat.
    found.period = candidates.front().period;
    BeatTrack tracked = track(onset, found.period, kTightness);
    base::throwIfStopped(stop);
    // Must come before the move below, which takes the beat list out of `tracked`.
    found.barPhase = barPhase(tracked.beats, normalized(low), chroma);
    found.frames = std::move(tracked.beats);
    return found;
}

std::vector<float> loudness(std::span<const float> samples, double rate) {
    const std::size_t hop = std::max<std::size_t>(1, base::clampedCast<std::size_t>(kSampleRate / rate));
    std::vector<float> values(samples.size() / hop);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = dsp::rms(samples.subspan(i * hop, hop));
    // The empty case is tested first because there would be no element to dereference.
    const float loudest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    if (loudest > 0) {
        for (float& value : values) value /= loudest;
    }
    return values;
}

struct OnsetStream::State {
    std::optional<dsp::RealFFT> fft = dsp::RealFFT::make(kWindow);
    std::vector<float> pending;  // the samples from the next frame's first on
    std::vector<float> magnitudes = std::vector<float>(kBins);
    std::array<double, kBands> previous{};
    // The first frame has nothing to rise from; without this flag its whole spectrum would count
    // as an onset.
    bool first = true;

    void frame(std::span<const float> samples, OnsetEnvelopes& into);
};

// One frame of 2048 samples: its pitch-class energies and its rise in every band since the frame before.
void OnsetStream::State::frame(std::span<const float> samples, OnsetEnvelopes& into) {
    // These tables are built on the first call and then shared, read-only, by all streams.
    static const std::array<int, kBands + 1> edges = bandEdges();
    static const int lowBands = lowBandCount(edges);
    static const std::array<int, kBins> pitchClass = pitchClasses();
    static const std::vector<float> window = dsp::hannWindow(kWindow);

    fft->magnitudes(samples, window, magnitudes);
    into.chroma.resize(into.chroma.size() + kPitchClasses, 0.0f);
    // Taken after the resize, which may move the storage; it points at the 12 new zeros of this
    // frame.
    float* chroma = into.chroma.data() + into.chroma.size() - kPitchClasses;
    for (int j = 0; j < kBins; ++j) {
        if (pitchClass[j] >= 0) chroma[pitchClass[j]] += magnitudes[j];
    }
    std::array<double, kBands> bands{};
    for (int k = 0; k < kBands; ++k) {
        const int lo = edges[k];
        const int hi = edges[k + 1];
        double sum = 0;
        for (int j = lo; j < std::min(std::max(hi, lo + 1), kBins); ++j) sum += magnitudes[j];
        // The mean per bin keeps wide high bands from outweighing narrow low ones, and the
        // logarithm makes a rise depend on the ratio of loud levels. Silence gives 0.
        bands[k] = std::log1p(sum * kBandScale / std::max(1, hi - lo));
    }
    double all = 0;
    double low = 0;
    if (!first) {
        for (int k = 0; k < kBands; ++k) {
            // Falling bands count as 0, so a note dying away in one band can't cancel an attack in
            // another.
            const double rise = std::max(0.0, bands[k] - previous[k]);
            all += rise;
            if (k < lowBands) low += rise;
        }
    }
    // Pushed for the first frame too, as 0, so that `all`, `low` and `chroma` stay in step frame
    // by frame.
    into.all.push_back(static_cast<float>(all));
    into.low.push_back(static_cast<float>(low));
    previous = bands;
    first = false;
}

OnsetStream::OnsetStream() : state_(std::make_unique<State>()) {}
// Defined here because destroying or moving the `unique_ptr` needs the complete `State`.
OnsetStream::~OnsetStream() = default;
// The source is left without a state, so it must be assigned a new stream before `add` or
// `heldSamples` is called on it.
OnsetStream::OnsetStream(OnsetStream&&) noexcept = default;
OnsetStream& OnsetStream::operator=(OnsetStream&&) noexcept = default;

void OnsetStream::add(std::span<const float> samples, OnsetEnvelopes& into) {
    State& state = *state_;
    // Without a transform the samples are dropped and no frames are made.
    if (!state.fft) return;
    // Taken a slice at a time, so that a large block is never copied whole.
    constexpr std::size_t kSlice = kMostHeldSamples - kWindow;
    while (!samples.empty()) {
        const std::span<const float> slice = samples.first(std::min(samples.size(), kSlice));
        samples = samples.subspan(slice.size());
        // At most 2047 samples are left from before, so a slice of 4096 brings the total to 6143,
        // under `kMostHeldSamples`. That makes 8 frames, moves `next` to 4096 and leaves 2047
        // again.
        state.pending.insert(state.pending.end(), slice.begin(), slice.end());
        const std::span<const float> pending = state.pending;
        std::size_t next = 0;
        for (; pending.size() - next >= kWindow; next += kHop) state.frame(pending.subspan(next, kWindow), into);
        // Drops only what no later frame needs; the overlap with the next frame stays. It must
        // follow the loop, whose span points into this vector.
        state.pending.erase(state.pending.begin(), state.pending.begin() + static_cast<std::ptrdiff_t>(next));
    }
}

std::size_t OnsetStream::heldSamples() const { return state_->pending.size(); }

OnsetEnvelopes onsetEnvelopes(std::span<const float> samples) {
    OnsetEnvelopes result;
    if (samples.size() < kWindow + kHop) return result;
    OnsetStream stream;
    stream.add(samples, result);
    return result;
}

// Prefix sums give each moving mean in constant time, and near the ends the mean covers only the
// frames that exist. For 0, 0, 3, 0 the mean is 0.75, the peak is cut to 2.25, the root mean
// square is 1.125 and the result is 0, 0, 2, 0.
std::vector<float> normalized(std::span<const float> envelope) {
    const std::ptrdiff_t n = std::ssize(envelope);
    std::vector<double> prefix(envelope.size() + 1, 0.0);
    for (std::ptrdiff_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + envelope[i];
    std::vector<float> result(envelope.size());
    double squares = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - kMeanBefore);
        const std::ptrdiff_t to = std::min(i + kMeanAfter, n);
        const double mean = (prefix[to] - prefix[from]) / static_cast<double>(to - from);
        result[i] = static_cast<float>(std::max(0.0, envelope[i] - mean));
        squares += static_cast<double>(result[i]) * result[i];
    }
    const double meanSquare = n > 0 ? squares / static_cast<double>(n) : 0;
    if (meanSquare > 0) {
        const double scale = 1 / std::sqrt(meanSquare);
        for (float& value : result) value = static_cast<float>(value * scale);
    }
    return result;
}

std::vector<TempoCandidate> tempoCandidates(std::span<const float> onset) {
    const std::size_t n = onset.size();
    // From 177 frames on, lags up to 176 have at least one overlapping pair. At exactly 177, lag
    // 177 is skipped and its entry stays 0.
    if (n <= kLastLag - 1) return {};
    std::array<double, kLastLag + 1> ac{};
    for (std::size_t lag = kFirstLag; lag <= std::min<std::size_t>(kLastLag, n - 1); ++lag) {
        const std::size_t overlap = n - lag;
        // Divided by the number of pairs, so long lags, which have fewer, aren't marked down.
        ac[lag] = dsp::dot(onset.first(overlap), onset.subspan(lag, overlap)) / static_cast<double>(overlap);
    }
    // A period scores by itself and its first three multiples, each allowed one frame of slack.
    const auto enhanced = [&ac](int lag) {
        double sum = 0;
        for (int i = 1; i <= 4 && lag * i < kLastLag; ++i) {
            const int at = lag * i;
            // Period 20 takes the best values around lags 20, 40, 60 and 80 at weights 1, 1/2, 1/3
            // and 1/4. The slack lets a fractional period still hit its multiples.
            sum += std::max({ac[at - 1], ac[at], ac[at + 1]}) / i;
        }
        return sum;
    };
    // Entries 11 and 45 stay 0, so the peak test can look at both neighbours of periods 12 and 44
    // without a bounds check.
    std::array<double, kLongestPeriod + 2> score{};
    for (int lag = kShortestPeriod; lag <= kLongestPeriod; ++lag) score[lag] = enhanced(lag) * tempoWeight(lag);

    std::vector<int> peaks;
    for (int lag = kShortestPeriod; lag <= kLongestPeriod; ++lag) {
        if (score[lag] > 0 && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1]) peaks.push_back(lag);
    }
    // Stable, so the shorter period comes first among equal scores.
    std::stable_sort(peaks.begin(), peaks.end(), [&score](int a, int b) { return score[a] > score[b]; });
    if (peaks.size() > kMostCandidates) peaks.resize(kMostCandidates);

    std::vector<TempoCandidate> candidates;
    for (const int lag : peaks) {
        if (score[lag] < 0.5 * score[peaks.front()]) continue;
        const double a = ac[lag - 1];
        const double b = ac[lag];
        const double c = ac[lag + 1];
        const double curvature = a - 2 * b + c;
        // The top of a parabola through three neighbouring values: 2, 4, 3 has curvature -3 and a
        // shift of about 0.17, so lag 22 becomes 22.17. The lag was picked by score, not by `ac`
        // itself, so the curve may not bend down there; then it stays whole.
        const double shift = curvature < 0 ? std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
        candidates.push_back({lag + shift, score[lag]});
    }
    return candidates;
}

// Dynamic programming over frames: each frame's score is its own smoothed onset plus the best
// earlier score less a spacing penalty, and the beats are read by following the stored links back
// from a late peak.
BeatTrack track(std::span<const float> onset, double period, double tightness) {
    BeatTrack result;
    const std::ptrdiff_t n = std::ssize(onset);
    // A period below one frame has no beat spacing to search.
    if (!(period >= 1) || n == 0) return result;

    const std::ptrdiff_t reach = std::min<std::ptrdiff_t>(base::clampedRound<std::ptrdiff_t>(period), n);
    std::vector<double> kernel;
    for (std::ptrdiff_t u = -reach; u <= reach; ++u) {
        // A bell curve with a deviation of period / 32 frames: at period 32, one frame away weighs
        // about 0.61 and two about 0.14.
        const double x = static_cast<double>(u) * 32 / period;
        kernel.push_back(std::exp(-0.5 * x * x));
    }
    result.local.resize(onset.size());
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        double sum = 0;
        for (std::ptrdiff_t u = std::max(-reach, -j); u <= std::min(reach, n - 1 - j); ++u) {
            sum += kernel[u + reach] * onset[j + u];
        }
        result.local[j] = static_cast<float>(sum);
    }

    const std::ptrdiff_t shortest = base::clampedRound<std::ptrdiff_t>(period / 2);
    const std::ptrdiff_t longest = base::clampedRound<std::ptrdiff_t>(2 * period);
    std::vector<double> penalty;
    for (std::ptrdiff_t d = shortest; d <= std::min(longest, n); ++d) {
        const double stretch = std::log(static_cast<double>(d) / period);
        // Zero at the exact period and equal for equal ratios: at tightness 100, half and double
        // the period each cost about 48. The table is indexed by `d - shortest`, as the search
        // below reads it.
        penalty.push_back(-tightness * stretch * stretch);
    }
    std::vector<double> cumulative(onset.size());
    std::vector<std::ptrdiff_t> back(onset.size(), -1);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        cumulative[j] = result.local[j];
        if (j < shortest) continue;
        double best = -std::numeric_limits<double>::infinity();
        std::ptrdiff_t from = -1;
        for (std::ptrdiff_t d = shortest; d <= std::min(longest, j); ++d) {
            const double value = cumulative[j - d] + penalty[d - shortest];
            if (value > best) {
                best = value;
                from = j - d;
            }
        }
        // A predecessor whose score doesn't outweigh its penalty is refused; the frame then starts
        // a chain of its own, with -1 as its link.
        if (best > 0) {
            cumulative[j] += best;
            back[j] = from;
        }
    }

    std::vector<std::ptrdiff_t> peaks;
    for (std::ptrdiff_t i = 1; i + 1 < n; ++i) {
        if (cumulative[i - 1] < cumulative[i] && cumulative[i] >= cumulative[i + 1]) peaks.push_back(i);
    }
    if (peaks.empty()) return result;
    std::vector<double> peakScores;
    for (const std::ptrdiff_t peak : peaks) peakScores.push_back(cumulative[peak]);
    std::sort(peakScores.begin(), peakScores.end());
    const double median = peakScores[peakScores.size() / 2];
    std::ptrdiff_t last = peaks.back();
    // Starts from the latest peak with at least half the median score, not the highest one, so the
    // chain runs as late as the music does. For peaks 10, 20, 30, 4 the median is 20, so 4 is
    // passed over and 30 taken.
    for (auto peak = peaks.rbegin(); peak != peaks.rend(); ++peak) {
        if (cumulative[*peak] >= 0.5 * median) {
            last = *peak;
            break;
        }
    }

    for (std::ptrdiff_t beat = last; beat != -1; beat = back[beat]) result.beats.push_back(static_cast<int>(beat));
    std::reverse(result.beats.begin(), result.beats.end());

    double squares = 0;
    for (const int beat : result.beats) squares += static_cast<double>(result.local[beat]) * result.local[beat];
    const double weak = 0.5 * std::sqrt(squares / static_cast<double>(result.beats.size()));
    const auto strong =
        std::find_if(result.beats.begin(), result.beats.end(), [&](int beat) { return result.local[beat] > weak; });
    // Only the ends are trimmed, against half the root mean square at the beats; a weak beat in
    // the middle stays, to keep the spacing whole. Strengths 1, 4, 4, 1, 4 give a limit of about
    // 1.58, so just the first goes.
    result.beats.erase(result.beats.begin(), strong);
    while (!result.beats.empty() && result.local[result.beats.back()] <= weak) result.beats.pop_back();
    return result;
}

int barPhase(std::span<const int> beatFrames, std::span<const float> low, std::span<const float> chroma) {
    const std::size_t count = beatFrames.size();
    if (count < 8) return 0;
    const int frames = static_cast<int>(chroma.size() / kPitchClasses);

    // The pitch content between each beat and the next, as a unit vector.
    std::vector<std::array<float, kPitchClasses>> harmony(count - 1);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        std::array<float, kPitchClasses>& sums = harmony[i];
        sums.fill(0);
        // Takes in at least the beat's own frame. Beats past the end of the chroma add nothing and
        // keep a zero vector.
        const int end = std::max(std::min(beatFrames[i + 1], frames), beatFrames[i] + 1);
        for (int frame = std::max(beatFrames[i], 0); frame < std::min(end, frames); ++frame) {
            for (int p = 0; p < kPitchClasses; ++p)
                sums[p] += chroma[static_cast<std::size_t>(frame) * kPitchClasses + p];
        }
        const float length = std::sqrt(dsp::dot(sums, sums));
        if (length > 0) {
            for (float& value : sums) value /= length;
        }
    }
    std::vector<double> change(count, 0.0);
    // Entry j compares the harmony after beat j with that before it: 0 for the same mix, 1 for no
    // shared pitch class or when either side is silent. The first and last beats lack one side and
    // stay 0.
    for (std::size_t j = 1; j + 1 < count; ++j) change[j] = 1 - dsp::dot(harmony[j], harmony[j - 1]);

    std::array<double, kBeatsPerBar> chordChange{};
    std::array<double, kBeatsPerBar> bass{};
    const auto lowCount = std::ssize(low);
    for (int p = 0; p < kBeatsPerBar; ++p) {
        double changes = 0;
        double onsets = 0;
        int used = 0;
        for (std::size_t i = p; i < count; i += kBeatsPerBar) {
            changes += change[i];
            float strongest = 0;
            // Looks two frames to either side, since a bass onset needn't fall exactly on the
            // tracked beat.
            const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, beatFrames[i] - 2);
            const std::ptrdiff_t to = std::min<std::ptrdiff_t>(beatFrames[i] + 2, lowCount - 1);
            for (std::ptrdiff_t frame = from; frame <= to; ++frame) strongest = std::max(strongest, low[frame]);
            onsets += strongest;
            ++used;
        }
        chordChange[p] = used > 0 ? changes / used : 0;
        bass[p] = used > 0 ? onsets / used : 0;
    }
    const auto h = unit(chordChange);
    const auto b = unit(bass);
    int best = 0;
    for (int p = 1; p < kBeatsPerBar; ++p) {
        // The strict comparison gives ties to the earliest beat, so flat evidence yields 0. Chord
        // values 0, 1, 0.5, 0 and bass values 1, 0.6, 0, 0.2 sum to 1, 1.6, 0.5, 0.2, which picks
        // 1.
        if (h[p] + b[p] > h[best] + b[best]) best = p;
    }
    return best;
}

}  // namespace quarrow::BeatDetector
