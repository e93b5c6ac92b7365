#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/EngineTracker.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow {

/// The decoded evidence of one ride's engine sound: per-second sound labels, the tracker's harmonic
/// scores at 20 frames per second over the profile's RPM search band, and the road speed of every frame.
/// Everything the reading (`EngineAnalysis::track`) needs, so that it can run again on a changed tuning
/// without touching the media. Held in memory only.
///
/// Immutable once made and shared as `std::shared_ptr<const EngineEvidence>`; readable from any thread.
/// `withSpeed` makes a new object that shares the scores.
class EngineEvidence {
public:
    /// A closed range of RPM.
    struct RPMRange {
        double lower = 0;
        double upper = 0;
        bool contains(double rpm) const { return lower <= rpm && rpm <= upper; }
        bool operator==(const RPMRange&) const = default;
    };

    /// A speed in m/s at a time in seconds, or none.
    using SpeedTrack = std::function<std::optional<double>(double)>;

    static constexpr double kGridStep = 0.0073;

    /// Evidence from its parts; `times` follow from the tracker. Throws std::invalid_argument when the
    /// scores are absent, their candidates are not the tracker's, or `speeds` does not hold one entry per
    /// frame.
    EngineEvidence(double duration, std::vector<EngineAnalysis::SoundSecond> sounds, double pulsesPerRev,
                   RPMRange rpmRange, std::optional<EngineAnalysis::SpeedSource> speedFrom, EngineTracker tracker,
                   std::shared_ptr<const EngineTracker::Scores> scores, std::vector<std::optional<double>> speeds);

    /// Scores a ride's sound (mono, 8 kHz, from the ride's start) for a bike, without speeds. `progress`
    /// gets the share of frames scored. Throws `base::CancellationError` when `stop` is asked to stop.
    static std::shared_ptr<const EngineEvidence> scored(const std::vector<float>& sound, double duration,
                                                        std::vector<EngineAnalysis::SoundSecond> sounds,
                                                        const EngineProfile& profile,
                                                        const std::function<void(double)>& progress = {},
                                                        std::stop_token stop = {});

    /// The RPM band a profile's scores must cover, and the band its reading allows.
    static RPMRange searchBand(const EngineProfile& profile);
    static RPMRange allowedBand(const EngineProfile& profile);
    /// The tracker for a profile: its search band, 2048-sample windows below 15 Hz of allowed pulses.
    static EngineTracker trackerFor(const EngineProfile& profile);

    double duration() const { return duration_; }
    const std::vector<EngineAnalysis::SoundSecond>& sounds() const { return sounds_; }
    double pulsesPerRev() const { return pulsesPerRev_; }
    const RPMRange& rpmRange() const { return rpmRange_; }
    const std::optional<EngineAnalysis::SpeedSource>& speedFrom() const { return speedFrom_; }
    const EngineTracker& tracker() const { return tracker_; }
    const EngineTracker::Scores& scores() const { return *scores_; }
    const std::vector<double>& times() const { return times_; }
    const std::vector<std::optional<double>>& speeds() const { return speeds_; }

    /// The same evidence with every frame's speed taken from `speeds` at the frame's time (none without a
    /// track) and `from` as their source.
    std::shared_ptr<const EngineEvidence> withSpeed(const std::optional<SpeedTrack>& speeds,
                                                    std::optional<EngineAnalysis::SpeedSource> from) const;

    /// Whether these scores serve a profile: the same pulses per revolution, and its allowed band inside
    /// the scored band.
    bool covers(const EngineProfile& profile) const;

private:
    double duration_;
    std::vector<EngineAnalysis::SoundSecond> sounds_;
    double pulsesPerRev_;
    RPMRange rpmRange_;
    std::optional<EngineAnalysis::SpeedSource> speedFrom_;
    EngineTracker tracker_;
    std::shared_ptr<const EngineTracker::Scores> scores_;
    std::vector<double> times_;
    std::vector<std::optional<double>> speeds_;
};

}  // namespace quarrow
