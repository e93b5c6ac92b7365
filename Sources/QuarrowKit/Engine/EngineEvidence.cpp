/*
 * Turns a bike profile and a ride's sound into evidence that later readings can use again. The
 * profile fixes an RPM band, the band fixes the tracker, and the tracker scores the sound frame by
 * frame; that scoring is the costly step. Its result sits behind a shared pointer, so adding road
 * speeds makes a new object around the same scores. Before old evidence is used for a changed
 * profile, the band check at the end tells whether its scores still reach far enough.
 */
#include "QuarrowKit/Engine/EngineEvidence.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quarrow {

namespace {

// max() that ignores a NaN operand, as the band arithmetic asks.
double largerOf(double a, double b) {
    // std::max alone would return a NaN first operand, since each comparison with NaN is false;
    // here the fixed floor wins instead.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

}  // namespace

EngineEvidence::EngineEvidence(double duration, std::vector<EngineAnalysis::SoundSecond> sounds, double pulsesPerRev,
                               RPMRange rpmRange, std::optional<EngineAnalysis::SpeedSource> speedFrom,
                               EngineTracker tracker, std::shared_ptr<const EngineTracker::Scores> scores,
                               std::vector<std::optional<double>> speeds)
    : duration_(duration),
      sounds_(std::move(sounds)),
      pulsesPerRev_(pulsesPerRev),
      rpmRange_(rpmRange),
      speedFrom_(std::move(speedFrom)),
      tracker_(std::move(tracker)),
      scores_(std::move(scores)),
      speeds_(std::move(speeds)) {
    if (!scores_) throw std::invalid_argument("engine evidence without scores");
    // A negative frame count is raised to 0 first, because the cast would turn it into a huge
    // size.
    const auto frames = static_cast<size_t>(std::max(scores_->frames, 0));
    // The values hold one score per frame and candidate, so 100 frames with 50 candidates need
    // 5000, while the level has one entry per frame.
    if (scores_->count != static_cast<int>(tracker_.candidates.size()) ||
        scores_->values.size() != frames * tracker_.candidates.size() || scores_->level.size() != frames) {
        throw std::invalid_argument("engine scores that do not fit their tracker");
    }
    if (speeds_.size() != frames) throw std::invalid_argument("engine evidence without one speed per frame");
    times_.resize(frames);
    for (size_t k = 0; k < frames; ++k) times_[k] = tracker_.frameTime(static_cast<int>(k));
}

EngineEvidence::RPMRange EngineEvidence::searchBand(const EngineProfile& profile) {
    // An idle of 1500 and a maximum of 12000 give 900 to 15000 RPM. The floor of lo + 300 keeps
    // the upper end above the lower one whatever the profile says.
    const double lo = largerOf(0.6 * profile.idleRPM, 250);
    return {lo, largerOf(1.25 * profile.maxRPM, lo + 300)};
}

EngineEvidence::RPMRange EngineEvidence::allowedBand(const EngineProfile& profile) {
    // The same bike gets 1050 to 12600 here, inside its search band.
    const double lo = largerOf(0.7 * profile.idleRPM, 300);
    return {lo, largerOf(1.05 * profile.maxRPM, lo + 200)};
}

EngineTracker EngineEvidence::trackerFor(const EngineProfile& profile) {
    const RPMRange search = searchBand(profile);
    // A 4-stroke single idling at 1500 has 1050 RPM as its lower limit, or 8.75 pulses a second,
    // and gets the long window; a 2-stroke single has 17.5 and gets the short one.
    const int window = profile.pulseHz(allowedBand(profile).lower) < 15 ? 2048 : 1024;
    return EngineTracker(profile.pulseHz(search.lower), profile.pulseHz(search.upper), kGridStep, window);
}

std::shared_ptr<const EngineEvidence> EngineEvidence::scored(const std::vector<float>& sound, double duration,
                                                             std::vector<EngineAnalysis::SoundSecond> sounds,
                                                             const EngineProfile& profile,
                                                             const std::function<void(double)>& progress,
                                                             std::stop_token stop) {
    EngineTracker tracker = trackerFor(profile);
    auto scores = std::make_shared<const EngineTracker::Scores>(tracker.scores(sound, progress, std::move(stop)));
    // One empty speed per frame, as the constructor demands.
    std::vector<std::optional<double>> speeds(static_cast<size_t>(scores->frames));
    return std::make_shared<const EngineEvidence>(duration, std::move(sounds), profile.pulsesPerRev(),
                                                  searchBand(profile), std::nullopt, std::move(tracker),
                                                  std::move(scores), std::move(speeds));
}

std::shared_ptr<const EngineEvidence> EngineEvidence::withSpeed(const std::optional<SpeedTrack>& speeds,
                                                                std::optional<EngineAnalysis::SpeedSource> from) const {
    std::vector<std::optional<double>> values(times_.size());
    if (speeds) {
        for (size_t k = 0; k < times_.size(); ++k) values[k] = (*speeds)(times_[k]);
    }
    // Only the pointer to the scores is copied, so the sound isn't scored again.
    return std::make_shared<const EngineEvidence>(duration_, sounds_, pulsesPerRev_, rpmRange_, std::move(from),
                                                  tracker_, scores_, std::move(values));
}

bool EngineEvidence::covers(const EngineProfile& profile) const {
    const RPMRange allowed = allowedBand(profile);
    // Scores made for an idle of 1500 start at 900 RPM: an idle lowered to 1300 needs 910 and
    // still fits, one of 1200 needs 840 and doesn't.
    return std::abs(profile.pulsesPerRev() - pulsesPerRev_) < 1e-9 && rpmRange_.contains(allowed.lower) &&
           rpmRange_.contains(allowed.upper);
}

}  // namespace quarrow
