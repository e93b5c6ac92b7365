#include "Platform/Sound/SignalClassifier.h"

#include <algorithm>
#include <cmath>

namespace quarrow::sound {

namespace {

constexpr double kSilentBelowDb = -60;
constexpr double kLeftOutBelow = 0.01;

double logistic(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

std::array<double, 3> SignalClassifier::confidences(const SoundMeter::Features& f) {
    // Talking is voiced too, so a harmonic comb alone is not an engine: the comb must hold its pitch from
    // frame to frame, and the voice band's syllabic swing counts against it unless the comb is strong.
    const double harmonic = f.harmonicity + 0.3 * (f.pitchContinuity - 0.5);
    const double engine = logistic(10 * (harmonic - 0.6) - 10 * std::max(f.syllabicModulation - 0.3, 0.0));
    const double speech = logistic(12 * (f.syllabicModulation - 0.35)) * logistic(20 * (f.voiceShare - 0.25));
    const double wind = logistic(25 * (f.rumbleShare - 0.2));
    return {engine, speech, wind};
}

std::vector<Classification> SignalClassifier::classify(std::span<const float> samples) const {
    const auto features = meter_.measure(samples);
    if (!features || features->level < kSilentBelowDb) return {};
    const auto values = confidences(*features);
    std::vector<Classification> result;
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        if (values[i] >= kLeftOutBelow) result.push_back({std::string(identifiers[i]), values[i]});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Classification& a, const Classification& b) { return a.confidence > b.confidence; });
    return result;
}

}  // namespace quarrow::sound
