#pragma once

#include "Platform/Sound/SoundClassifier.h"
#include "Platform/Sound/SoundMeter.h"

#include <array>
#include <string_view>

namespace quarrow::sound {

/// The identifiers `SignalClassifier` answers with.
namespace labels {
inline constexpr std::string_view engine = "engine";
inline constexpr std::string_view speech = "speech";
inline constexpr std::string_view wind = "wind";
}  // namespace labels

/// Our own labeller, from measures of the signal rather than a trained model: "engine" for the harmonic,
/// steadily pitched sound of firing pulses, "speech" for the voice band swinging in loudness at the rate
/// of syllables, "wind" for noise rumbling below 100 Hz (the floor of the spectrum there, not the
/// harmonics of an engine). Each confidence is judged on its own, so one second can be engine and wind,
/// or engine and speech, at once. Labels below a confidence of 0.01 are left out; silence (below −60 dB
/// of full scale), stretches shorter than 0.256 s and stretches holding a sample that is not a finite
/// number get none. It knows no other sound: music, for one, reads as engine where its notes are held.
///
/// Immutable once made; `classify` may run on any number of threads at once. Making one throws
/// std::runtime_error when FFTW cannot set up its transforms (out of memory): the classifier could not
/// start.
class SignalClassifier final : public SoundClassifier {
public:
    std::vector<Classification> classify(std::span<const float> samples) const override;

    /// The identifiers this classifier can answer with.
    static constexpr std::array<std::string_view, 3> identifiers{labels::engine, labels::speech, labels::wind};

    /// The confidences the features give, before the smallest are left out and the rest sorted.
    static std::array<double, 3> confidences(const SoundMeter::Features& features);

private:
    SoundMeter meter_;
};

}  // namespace quarrow::sound
