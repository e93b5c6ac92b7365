#pragma once

#include "Platform/Sound/SoundClassifier.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quarrow {

/// Tells, for every second of a ride's sound, how strongly it sounds like an engine, like people talking
/// and like wind, and which class is the most likely, from a sound classifier's answers.
///
/// The sound arrives as stretches placed on the ride's clock (16 kHz samples counted from the ride's
/// start), one per chapter with sound, each fed from its own thread: ride second s is the sound of samples
/// 16000 s … 16000 (s + 1), so a chapter without sound leaves its seconds silent instead of pulling the
/// labels of later chapters onto its time. Every whole second is classified as soon as its stretch
/// holds it; the pieces of seconds that two stretches share (or that a stretch begins or ends inside)
/// wait for `finish`, which joins them with silence between.
///
/// Thread-safe: stretches may be fed from several threads at once; `finish` is called once, after every
/// stretch has ended.
class SoundLabeler {
public:
    static constexpr int kSampleRate = sound::kSampleRate;
    static constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

    /// One stretch of sound, fed block by block from one thread.
    class Stretch {
    public:
        /// The next samples of the stretch; those at or past its limit are dropped.
        void feed(std::span<const float> samples);
        /// Hands over what is left: the part of the last second the stretch reached.
        void end();

    private:
        friend class SoundLabeler;
        Stretch(SoundLabeler& owner, std::int64_t position, std::int64_t limit)
            : owner_(&owner), start_(std::max<std::int64_t>(position, 0)), limit_(limit) {}

        SoundLabeler* owner_;
        std::int64_t start_;  // ride position of pending_[0]
        std::int64_t limit_;
        std::vector<float> pending_;
    };

    /// Throws std::invalid_argument for a null classifier.
    explicit SoundLabeler(std::shared_ptr<const sound::SoundClassifier> classifier);

    /// A stretch starting at ride sample `position` that keeps nothing at or past `limit` (where the next
    /// chapter's sound begins).
    Stretch stretch(std::int64_t position, std::int64_t limit = kNoLimit) { return {*this, position, limit}; }

    /// One entry per second from 0 to the last second that received sound; seconds without any are empty
    /// (engine 0, speech 0, wind 0, top ""). Empty when no sound was fed at all.
    std::vector<EngineAnalysis::SoundSecond> finish();

    /// The labels of one classified second: the best confidence (× 100, rounded) of each label set, and the
    /// first (most confident) identifier.
    static EngineAnalysis::SoundSecond label(const std::vector<sound::Classification>& classifications);

    static const std::unordered_set<std::string_view>& engineLabels();
    static const std::unordered_set<std::string_view>& speechLabels();
    static const std::unordered_set<std::string_view>& windLabels();

private:
    struct Piece {
        int offset = 0;  // samples into its second
        std::vector<float> samples;
    };

    void classify(std::int64_t second, std::span<const float> samples);
    void keepPiece(std::int64_t second, Piece piece);

    std::shared_ptr<const sound::SoundClassifier> classifier_;
    std::mutex mutex_;
    std::map<std::int64_t, EngineAnalysis::SoundSecond> results_;  // guarded by mutex_
    std::map<std::int64_t, std::vector<Piece>> pieces_;            // guarded by mutex_
};

}  // namespace quarrow
