#include "Platform/Sound/SoundMeter.h"

#include "Platform/DSP/HarmonicComb.h"
#include "Platform/DSP/Resampler.h"
#include "Platform/DSP/VectorMath.h"
#include "Platform/DSP/Window.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>

namespace quarrow::sound {

namespace {

constexpr int kRate = 16000;
constexpr int kLowRate = 8000;

// Voice band loudness: frames of 32 ms every 16 ms at 16 kHz.
constexpr int kShortFrame = 512;
constexpr int kShortHop = 256;
constexpr double kShortBin = static_cast<double>(kRate) / kShortFrame;  // 31.25 Hz
constexpr double kVoiceLowHz = 250;
constexpr double kVoiceHighHz = 4000;
constexpr double kSyllableLowHz = 2;
constexpr double kSyllableHighHz = 8;

// Harmonics: frames at 8 kHz padded fourfold and scored as an engine tracker scores its candidates; frames
// of 0.256 s resolve the harmonics of a slow engine, frames of 0.128 s follow a fast-changing one.
constexpr int kLongCombFrame = 2048;
constexpr double kLongCombHop = 992;  // 7 frames in one second
constexpr int kShortCombFrame = 1024;
constexpr double kShortCombHop = 496;  // 15 frames in one second
constexpr int kPadding = 4;
constexpr double kHighestHarmonicHz = 2500;
constexpr int kMostHarmonics = 20;
constexpr double kWhiteningHalfWidthHz = 30;
constexpr double kWhiteningLowCutHz = 12;
constexpr double kLowestFundamental = 8;
constexpr double kHighestFundamental = 400;
constexpr double kFundamentalStep = 0.01;  // natural-log units
constexpr double kSamePitch = 0.06;        // natural-log units

// Rumble: the floor of four bands of 20 Hz from 15 to 95 Hz (below the pitch of voices), in the spectra of
// the long harmonic frames and of windows of 0.5 s at 8 kHz.
constexpr int kRumbleFrame = 4000;
constexpr int kRumbleLength = kPadding * kLongCombFrame;
constexpr double kRumbleBin = static_cast<double>(kLowRate) / kRumbleLength;  // 0.977 Hz
constexpr int kRumbleWindows = 3;
constexpr double kRumbleLowHz = 15;
constexpr int kRumbleBands = 4;
constexpr double kRumbleBandHz = 20;
// The floor of a band is its lower quartile, which rises with noise but not with a harmonic peak that fills
// less than three quarters of the band. For noise it is 0.354 of the band's mean power (measured on white
// noise; 0.346 for independent bins, the 6th smallest of 20 exponential values).
constexpr double kFloorQuantile = 0.25;
constexpr double kFloorToMean = 0.354;

std::vector<double> candidateFundamentals() {
    const double span = std::log(kHighestFundamental / kLowestFundamental);
    const int count = static_cast<int>(std::ceil(span / kFundamentalStep)) + 1;
    std::vector<double> fundamentals(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) fundamentals[i] = kLowestFundamental * std::exp(span * i / (count - 1));
    return fundamentals;
}

// Start of frame i of `count` frames of `frame` samples spread evenly over `total` samples.
std::size_t frameStart(std::size_t total, std::size_t frame, int i, int count) {
    if (count <= 1 || total <= frame) return 0;
    return (total - frame) * static_cast<std::size_t>(i) / static_cast<std::size_t>(count - 1);
}

dsp::RealFFT planned(int length) {
    auto fft = dsp::RealFFT::make(length);
    if (!fft) throw std::runtime_error("cannot set up an FFT of " + std::to_string(length) + " points");
    return *fft;
}

double sumOfSquares(std::span<const float> values) {
    return static_cast<double>(dsp::meanSquare(values)) * static_cast<double>(values.size());
}

// The noise floor of the rumble band in a packed spectrum of kRumbleLength points, as a mean square of the
// windowed signal (Σ m² over one side of the packed spectrum is 2 N Σ (x w)²).
double rumbleFloor(std::span<const float> magnitudes, double windowSquares) {
    std::vector<double> band;
    double floorPower = 0;
    for (int b = 0; b < kRumbleBands; ++b) {
        const double lo = kRumbleLowHz + b * kRumbleBandHz;
        const auto first = static_cast<std::size_t>(std::ceil(lo / kRumbleBin));
        const auto last = static_cast<std::size_t>((lo + kRumbleBandHz) / kRumbleBin);
        band.clear();
        for (std::size_t k = first; k < last; ++k) band.push_back(static_cast<double>(magnitudes[k]) * magnitudes[k]);
        const auto quantile = band.begin() + static_cast<std::ptrdiff_t>(kFloorQuantile * band.size());
        std::nth_element(band.begin(), quantile, band.end());
        floorPower += *quantile / kFloorToMean * static_cast<double>(band.size());
    }
    return floorPower / (2.0 * kRumbleLength * windowSquares);
}

}  // namespace

SoundMeter::SoundMeter()
    : shortFFT_(planned(kShortFrame)),
      shortWindow_(dsp::hannWindow(kShortFrame)),
      fundamentals_(candidateFundamentals()),
      longFrames_(combFrames(kLongCombFrame, kLongCombHop, fundamentals_)),
      shortFrames_(combFrames(kShortCombFrame, kShortCombHop, fundamentals_)),
      rumbleWindow_(dsp::hannWindow(kRumbleFrame)) {}

SoundMeter::CombFrames SoundMeter::combFrames(int frame, double hop, const std::vector<double>& fundamentals) {
    const int length = kPadding * frame;
    const double binWidth = static_cast<double>(kLowRate) / length;
    const int bins = static_cast<int>(kHighestHarmonicHz / binWidth) + 2;
    std::vector<float> window = dsp::hannWindow(frame);
    const double windowSquares = sumOfSquares(window);
    return {frame,
            hop,
            planned(length),
            std::move(window),
            windowSquares,
            bins,
            std::max(static_cast<int>(kWhiteningHalfWidthHz / binWidth), 1),
            static_cast<int>(kWhiteningLowCutHz / binWidth),
            dsp::harmonicComb(fundamentals, binWidth, bins, kHighestHarmonicHz, kMostHarmonics)};
}

std::optional<SoundMeter::Features> SoundMeter::measure(std::span<const float> samples) const {
    if (samples.size() < static_cast<std::size_t>(kShortest)) return std::nullopt;
    // A constant offset (a microphone's bias) is no sound.
    double mean = 0;
    for (const float v : samples) mean += v;
    mean /= static_cast<double>(samples.size());
    std::vector<float> centred(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) centred[i] = static_cast<float>(samples[i] - mean);

    // A sample that is not a finite number leaves nothing to measure (and nothing that sorts).
    const double meanSquare = dsp::meanSquare(centred);
    if (!std::isfinite(meanSquare)) return std::nullopt;
    Features features;
    features.level = 10 * std::log10(std::max(meanSquare, 1e-12));
    voiceBand(centred, features);

    dsp::Resampler halve(kRate, kLowRate);
    std::vector<float> low = halve.push(centred);
    const std::vector<float> tail = halve.flush();
    low.insert(low.end(), tail.begin(), tail.end());
    low.resize(centred.size() / 2);

    // Harmonics 8 Hz apart (an idling single) merge in the 0.256 s frames and stay apart in the 0.5 s
    // windows; harmonics swept by a changing engine speed smear in the 0.5 s windows and stay apart in the
    // 0.256 s frames. Noise has the same floor in both.
    RumbleTally inLongFrames;
    const Harmonics slow = harmonics(longFrames_, low, centred, &inLongFrames);
    const Harmonics fast = harmonics(shortFrames_, low, centred, nullptr);
    const Harmonics& clearer = fast.strength > slow.strength ? fast : slow;
    features.harmonicity = clearer.strength;
    features.pitchContinuity = clearer.continuity;
    features.rumbleShare = std::min(inLongFrames.share(), rumble(low, centred).share());
    return features;
}

void SoundMeter::voiceBand(std::span<const float> samples, Features& features) const {
    const int bins = shortFFT_.binCount();
    const int voiceLow = static_cast<int>(std::ceil(kVoiceLowHz / kShortBin));
    const int voiceHigh = std::min(static_cast<int>(kVoiceHighHz / kShortBin), bins - 1);
    std::vector<float> magnitudes(static_cast<std::size_t>(bins));
    std::vector<double> envelope;
    double voice = 0, total = 0;
    for (std::size_t start = 0; start + kShortFrame <= samples.size(); start += kShortHop) {
        shortFFT_.magnitudes(samples.subspan(start, kShortFrame), shortWindow_, magnitudes);
        double frameVoice = 0, frameTotal = 0;
        for (int k = 1; k < bins; ++k) {
            const double power = static_cast<double>(magnitudes[k]) * magnitudes[k];
            frameTotal += power;
            if (k >= voiceLow && k <= voiceHigh) frameVoice += power;
        }
        envelope.push_back(std::sqrt(frameVoice));
        voice += frameVoice;
        total += frameTotal;
    }
    features.voiceShare = total > 0 ? voice / total : 0;

    // The swing of the voice band's loudness at syllable rates, from a tapered Fourier sum of its envelope
    // at whole hertz, relative to the envelope's mean.
    const auto count = static_cast<int>(envelope.size());
    double meanLevel = 0;
    for (const double e : envelope) meanLevel += e;
    meanLevel /= std::max(count, 1);
    const std::vector<float> taper = dsp::hannWindow(count);
    double taperSum = 0;
    for (const float t : taper) taperSum += t;
    if (meanLevel <= 0 || taperSum <= 0) return;
    constexpr double kEnvelopeRate = static_cast<double>(kRate) / kShortHop;
    double swing = 0;
    for (double hz = kSyllableLowHz; hz <= kSyllableHighHz; hz += 1) {
        std::complex<double> sum = 0;
        for (int f = 0; f < count; ++f) {
            sum +=
                (envelope[f] - meanLevel) * taper[f] * std::polar(1.0, -2 * std::numbers::pi * hz * f / kEnvelopeRate);
        }
        swing += std::norm(sum);
    }
    features.syllabicModulation = std::sqrt(swing) / (meanLevel * taperSum);
}

SoundMeter::Harmonics SoundMeter::harmonics(const CombFrames& frames, std::span<const float> low,
                                            std::span<const float> samples, RumbleTally* rumble) const {
    const auto length = static_cast<std::size_t>(frames.frame);
    const int count =
        std::max(static_cast<int>(std::lround((static_cast<double>(low.size()) - frames.frame) / frames.hop)) + 1, 1);
    std::vector<float> magnitudes(static_cast<std::size_t>(frames.fft.binCount()));
    std::vector<float> whitened(static_cast<std::size_t>(frames.bins));
    std::vector<float> scores(fundamentals_.size());
    std::vector<double> best(static_cast<std::size_t>(count));
    std::vector<double> pitch(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::size_t start = frameStart(low.size(), length, i, count);
        frames.fft.magnitudes(low.subspan(start, length), frames.window, magnitudes);
        dsp::whitenedLogSpectrum(magnitudes, frames.whiteningHalfWidth, frames.whiteningLowCut, whitened);
        frames.comb.multiply(whitened, 1, scores);
        const auto top = std::max_element(scores.begin(), scores.end());
        best[i] = *top;
        pitch[i] = fundamentals_[static_cast<std::size_t>(top - scores.begin())];
        if (rumble) {
            rumble->noise += rumbleFloor(magnitudes, frames.windowSquares);
            rumble->total += dsp::meanSquare(samples.subspan(2 * start, 2 * length));
        }
    }
    Harmonics result;
    int steady = 0;
    for (int i = 1; i < count; ++i) steady += std::abs(std::log(pitch[i] / pitch[i - 1])) < kSamePitch ? 1 : 0;
    result.continuity = count > 1 ? static_cast<double>(steady) / (count - 1) : 0;
    std::sort(best.begin(), best.end());
    result.strength = best[best.size() / 2];
    return result;
}

SoundMeter::RumbleTally SoundMeter::rumble(std::span<const float> low, std::span<const float> samples) const {
    const std::size_t frame = std::min<std::size_t>(kRumbleFrame, low.size());
    const std::vector<float> shortWindow =
        frame < kRumbleFrame ? dsp::hannWindow(static_cast<int>(frame)) : std::vector<float>{};
    const std::span<const float> window = frame < kRumbleFrame ? shortWindow : rumbleWindow_;
    const double windowSquares = sumOfSquares(window);
    const int windows = low.size() > frame ? kRumbleWindows : 1;
    std::vector<float> magnitudes(static_cast<std::size_t>(longFrames_.fft.binCount()));
    RumbleTally tally;
    for (int i = 0; i < windows; ++i) {
        const std::size_t start = frameStart(low.size(), frame, i, windows);
        longFrames_.fft.magnitudes(low.subspan(start, frame), window, magnitudes);
        tally.noise += rumbleFloor(magnitudes, windowSquares);
        tally.total += dsp::meanSquare(samples.subspan(2 * start, 2 * frame));
    }
    return tally;
}

}  // namespace quarrow::sound
