#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace quarrow::testing {

// Generated music at the beat detector's 22 050 Hz.

inline constexpr int kMusicRate = 22050;

/// Times of `count` beats at `bpm` from `first` seconds.
inline std::vector<double> beatTimes(double bpm, double first, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(first + i * 60 / bpm);
    return times;
}

/// A click track: a 30 ms burst of decaying noise at every time, and nothing else.
inline std::vector<float> clickTrack(const std::vector<double>& clicks, double seconds, unsigned seed = 7) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kMusicRate), 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1, 1);
    for (const double click : clicks) {
        const auto start = static_cast<std::size_t>(click * kMusicRate);
        for (std::size_t k = 0; k < kMusicRate * 3 / 100 && start + k < samples.size(); ++k) {
            samples[start + k] += 0.5f * noise(random) * std::exp(-static_cast<float>(k) / (kMusicRate * 0.006f));
        }
    }
    return samples;
}

/// Adds a decaying sine from `at` for `length` seconds.
inline void addTone(std::vector<float>& samples, double hz, double at, double length, double level) {
    const auto start = static_cast<std::size_t>(at * kMusicRate);
    for (std::size_t k = 0; k < static_cast<std::size_t>(length * kMusicRate) && start + k < samples.size(); ++k) {
        const double t = static_cast<double>(k) / kMusicRate;
        samples[start + k] +=
            static_cast<float>(level * std::exp(-t / length) * std::sin(2 * std::numbers::pi * hz * t));
    }
}

}  // namespace quarrow::testing
