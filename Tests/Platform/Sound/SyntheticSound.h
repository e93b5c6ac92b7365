#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace quarrow::sound::testing {

// Generated sound at 16 kHz for the classifier's tests and benchmark. Header-only, so that benchmarks can
// use it without the test libraries.

inline constexpr int kRate = 16000;

/// `signal` scaled to an RMS of 0.1, as float samples.
inline std::vector<float> atTenthRms(const std::vector<double>& signal) {
    double squares = 0;
    for (const double v : signal) squares += v * v;
    const double scale = 0.1 / std::sqrt(squares / static_cast<double>(signal.size()));
    std::vector<float> out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) out[i] = static_cast<float>(signal[i] * scale);
    return out;
}

/// A synthetic engine: firing pulses at rpm(t) / 60 × pulsesPerRev per second, each a short burst of
/// decaying resonances (90, 310, 900 and 2100 Hz) with ±10 % loudness jitter, over a hiss 30 dB down;
/// RMS 0.1.
inline std::vector<float> syntheticEngine(double seconds, double pulsesPerRev, const std::function<double(double)>& rpm,
                                          unsigned seed) {
    struct Mode {
        double hz, decay, gain;
    };
    constexpr Mode kModes[] = {{90, 0.012, 1.0}, {310, 0.006, 0.7}, {900, 0.003, 0.5}, {2100, 0.0015, 0.3}};
    std::vector<double> burst(kRate / 20);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (const Mode& m : kModes)
            burst[i] += m.gain * std::exp(-t / m.decay) * std::sin(2 * std::numbers::pi * m.hz * t);
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> signal(count, 0.0);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        phase += rpm(static_cast<double>(i) / kRate) / 60 * pulsesPerRev / kRate;
        if (phase < 1) continue;
        phase -= 1;
        const double loudness = 1 + 0.1 * normal(random);
        for (std::size_t k = 0; k < burst.size() && i + k < count; ++k) signal[i + k] += loudness * burst[k];
    }
    std::vector<float> out = atTenthRms(signal);
    for (float& v : out) v += static_cast<float>(0.1 * 0.0316 * normal(random));  // a hiss 30 dB down
    return out;
}

/// White noise through a fourth-order low-pass (two Butterworth sections) at `cutoffHz`, swelling and
/// easing in slow gusts: the rumble of wind on a microphone. RMS 0.1.
inline std::vector<float> lowPassedNoise(double seconds, double cutoffHz, unsigned seed) {
    const double w = 2 * std::numbers::pi * cutoffHz / kRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> signal(count);
    double state[2][4] = {};  // per section: x[n-1], x[n-2], y[n-1], y[n-2]
    for (std::size_t i = 0; i < count; ++i) {
        double v = normal(random);
        for (auto& s : state) {
            const double y = b0 * v + b1 * s[0] + b0 * s[1] - a1 * s[2] - a2 * s[3];
            s[1] = s[0], s[0] = v, s[3] = s[2], s[2] = y;
            v = y;
        }
        const double t = static_cast<double>(i) / kRate;
        signal[i] =
            v * (1 + 0.5 * std::sin(2 * std::numbers::pi * 0.37 * t) * std::sin(2 * std::numbers::pi * 0.11 * t + 1));
    }
    return atTenthRms(signal);
}

/// `base` with `gain` × `added` laid over it (as long as `base`).
inline std::vector<float> mixed(std::vector<float> base, const std::vector<float>& added, float gain) {
    for (std::size_t i = 0; i < base.size() && i < added.size(); ++i) base[i] += gain * added[i];
    return base;
}

}  // namespace quarrow::sound::testing
