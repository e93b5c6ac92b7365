#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quarrow {

class Ride;

/// Lines an activity recording up with a ride clip: finds the offset between the two clocks (activity time
/// = ride time + offset) from the clip's own clock where it has one, refined or replaced by correlating one
/// of three camera signals with the activity, or by searching the whole activity without a clock.
///
/// Both sides are reduced to one value a second before any scan, and a probe correlates in place, visiting
/// only the camera seconds that land inside the activity: a scan costs at most its probes times the clip's
/// seconds, and the probes are bounded by the activity's span (`Activity::kMaxSpan`) or by the fixed
/// candidate windows. Pure functions on values; any thread.
namespace ActivityAligner {

/// The kind of signal that was correlated. Its title is the camera side's ("Camera GPS speed").
enum class MatchKind { speed, turns, shake };

constexpr std::array<base::EnumCase<MatchKind>, 3> enumCases(MatchKind) {
    return {{{MatchKind::speed, "speed", "Camera GPS speed"},
             {MatchKind::turns, "turns", "Camera turning (gyro)"},
             {MatchKind::shake, "shake", "Camera vibration"}}};
}

/// "Camera GPS speed", "Camera turning (gyro)", "Camera vibration".
std::string_view cameraTitle(MatchKind kind);
/// What the kind is compared with in the activity: "speed", "turning (GPS track)", "speed".
std::string_view activityTitle(MatchKind kind);

/// What the camera says about a clip, one value a second: element i describes ride time [i, i + 1), NaN a
/// second without data. Every series has max(floor(`duration`), 1) elements.
struct CameraSignal {
    struct Match {
        MatchKind kind = MatchKind::speed;
        std::vector<double> series;  // the camera series of that kind

        bool operator==(const Match&) const = default;
    };

    double duration = 0;                   // seconds of the clip
    std::vector<double> speed;             // camera GPS speed, m/s
    std::vector<double> turns;             // turning rate about gravity, the gyroscope's unit, smoothed
    std::vector<double> shake;             // spread of the accelerometer's magnitude in the second, smoothed
    std::optional<base::Date> clockStart;  // UTC of ride time 0 by the clip's clock
    bool clockIsGPS = false;               // `clockStart` is the camera's GPS time
    bool clockIsCorrected = false;         // the user corrected the camera's clock

    /// The share of the series' elements that are finite; 0 for an empty series.
    static double coverage(const std::vector<double>& series);
    /// The kind and camera series to correlate with `activity`: speed, else turning, else vibration, each when
    /// the camera has it for more than 30 % of the clip and the activity the matching channel. Nothing when
    /// no kind fits.
    std::optional<Match> match(const Activity& activity) const;

    bool operator==(const CameraSignal&) const = default;
};

/// The signal of a ride: GPS speed from its series, turning and vibration from its accelerometer and
/// gyroscope, and its clock: the camera's GPS time, else the file's creation date plus `clockCorrection`
/// seconds. The clip's length is what its chapters really hold (the series' span), so a file that claims
/// years sizes nothing by the claim.
CameraSignal signal(const Ride& ride, double clockCorrection);

/// The activity's series to compare a kind with, one value per whole second of activity time from 0 to the
/// end: its speed for `speed` and `shake`; for `turns` the heading change in each second (radians, −π to π)
/// where the track moves faster than 2 m/s, smoothed.
std::vector<double> reference(const Activity& activity, MatchKind kind);
/// The activity's speed once a second (`reference` for `speed`).
std::vector<double> speed1Hz(const Activity& activity);

/// Each finite element becomes the mean of the finite elements within `radius` of it; gaps stay gaps. A
/// radius of 0 or less returns the series unchanged.
std::vector<double> smooth(const std::vector<double>& series, int radius);

/// Pearson's correlation of the camera series with the reference placed at `offset` seconds (camera second
/// j against the reference at offset + j + 0.5, interpolated). Nothing with fewer than 20 pairs, pairs for
/// fewer than 30 % of the camera's finite seconds, or a series without variance.
std::optional<double> correlation(const std::vector<double>& camera, const std::vector<double>& reference,
                                  double offset);
/// `correlation`, taken as its absolute value for turning: a camera mounted the other way round turns the
/// sign.
std::optional<double> score(const std::vector<double>& camera, const std::vector<double>& reference, double offset,
                            MatchKind kind);

/// The share (0 to 1) of a clip of `duration` seconds that lies inside the activity when placed at `offset`.
double overlap(double duration, const Activity& activity, double offset);

/// The clip's place on the activity from its clock, refined or replaced by the data; nothing without a
/// clock, or when neither the clock nor a match places the clip on the activity. Throws
/// `base::CancellationError` when stopped.
std::optional<ActivityAlignment> align(const CameraSignal& signal, const Activity& activity, std::stop_token stop = {});
/// The best match over the whole activity without any clock, with the margin to the best rival more than 15 s
/// away; nothing when nothing can be correlated. Throws `base::CancellationError` when stopped.
std::optional<ActivityAlignment> search(const CameraSignal& signal, const Activity& activity,
                                        std::stop_token stop = {});

}  // namespace ActivityAligner

/// A new ride (new identity) like `ride` whose GPS is the activity's track placed at `offset` (activity time
/// = ride time + offset): the activity's positions from 5 s before the clip to 5 s after it, each with a 3D
/// fix, its altitude and speed where the activity has them; the motion samples and the ride's warnings stay.
std::shared_ptr<const Ride> withGPS(const Ride& ride, const Activity& activity, double offset);

}  // namespace quarrow
