#pragma once

#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/SparseMatrix.h"

#include <optional>
#include <span>
#include <vector>

namespace quarrow::sound {

/// Measures, in a stretch of mono sound at 16 kHz, the few properties that tell engine, speech and wind
/// apart. Made once (it precomputes its windows and harmonic comb); `measure` is const and safe from any
/// number of threads at once.
class SoundMeter {
public:
    struct Features {
        /// Mean square in dB below full scale (10 log10, floored at −120).
        double level = -120;
        /// How clearly a comb of harmonics stands out of the spectrum: the median, over frames of 0.256 s
        /// or over frames of 0.128 s (whichever is higher: slow engines need the first, engines changing
        /// speed fast the second), of the best score of a harmonic comb with a fundamental between 8 and 400 Hz (the
        /// whitened log spectrum at the harmonics, less half of it halfway between them). About 0.4 for noise, 0.5 to
        /// 0.7 for voiced speech, 0.6 and above for an engine's firing pulses.
        double harmonicity = 0;
        /// The share of neighbouring frames (of the length chosen for `harmonicity`) whose best fundamentals
        /// lie within 6 % of each other: near 1
        /// for an engine, lower for speech, whose pitch moves and stops.
        double pitchContinuity = 0;
        /// How deeply the loudness of the voice band (250 Hz to 4 kHz) swings at the rate of syllables (2 to
        /// 8 Hz), relative to its mean: 0.5 and above for talking, below 0.2 for engines and wind.
        double syllabicModulation = 0;
        /// The share of the sound's energy in the voice band.
        double voiceShare = 0;
        /// The share of the sound's energy that is noise between 15 and 250 Hz (estimated from the floor of
        /// the spectrum, so that the harmonics of an engine do not count): the rumble of wind on a
        /// microphone.
        double rumbleShare = 0;
    };

    /// Throws std::runtime_error when FFTW cannot set up its transforms (out of memory).
    SoundMeter();

    /// The features of `samples` (mono, 16 kHz); absent when there are fewer than `kShortest`, or when
    /// some are not finite numbers.
    std::optional<Features> measure(std::span<const float> samples) const;

    /// The shortest stretch measured: 0.256 s, one frame of the harmonic analysis.
    static constexpr int kShortest = 4096;

private:
    // Noise found in the rumble band and the whole sound's mean square, summed over analysis windows.
    struct RumbleTally {
        double noise = 0;
        double total = 0;
        double share() const { return total > 0 ? noise / total : 0; }
    };

    // Harmonic combs scored on frames of one length at 8 kHz.
    struct CombFrames {
        int frame;   // samples at 8 kHz
        double hop;  // nominal samples between frame starts
        dsp::RealFFT fft;
        std::vector<float> window;
        double windowSquares;
        int bins;  // spectrum bins up to the highest harmonic
        int whiteningHalfWidth;
        int whiteningLowCut;
        dsp::SparseMatrix comb;  // bins × candidate fundamentals
    };

    // The median of the frames' best comb scores and the share of neighbouring frames that keep their pitch.
    struct Harmonics {
        double strength = 0;
        double continuity = 0;
    };

    static CombFrames combFrames(int frame, double hop, const std::vector<double>& fundamentals);
    void voiceBand(std::span<const float> samples, Features& features) const;
    Harmonics harmonics(const CombFrames& frames, std::span<const float> low, std::span<const float> samples,
                        RumbleTally* rumble) const;
    RumbleTally rumble(std::span<const float> low, std::span<const float> samples) const;

    dsp::RealFFT shortFFT_;  // 512 points at 16 kHz: the voice band's loudness
    std::vector<float> shortWindow_;
    std::vector<double> fundamentals_;  // candidates, Hz, evenly spaced in log frequency
    CombFrames longFrames_;             // 0.256 s
    CombFrames shortFrames_;            // 0.128 s
    std::vector<float> rumbleWindow_;   // 0.5 s at 8 kHz, transformed by longFrames_.fft
};

}  // namespace quarrow::sound
