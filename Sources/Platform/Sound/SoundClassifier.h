#pragma once

#include <span>
#include <string>
#include <vector>

namespace quarrow::sound {

/// The sample rate of the sound that classifiers take: mono, 32-bit float, 16000 samples per second.
inline constexpr int kSampleRate = 16000;

/// One kind of sound a classifier hears in a stretch of sound, and how sure it is (0 to 1).
struct Classification {
    std::string identifier;
    double confidence = 0;
    bool operator==(const Classification&) const = default;
};

/// Tells what a stretch of sound sounds like: the labeller of a ride's sound hands it every second of the
/// ride's sound (the last stretch may be shorter) and keeps the identifiers it answers with.
///
/// `classify` is a pure function of its samples and may be called from several threads at once.
class SoundClassifier {
public:
    virtual ~SoundClassifier() = default;

    /// The kinds of sound heard in `samples` (mono, at `kSampleRate`), most confident first; empty when
    /// none is recognised, for silence, and for a stretch too short to tell.
    virtual std::vector<Classification> classify(std::span<const float> samples) const = 0;
};

}  // namespace quarrow::sound
