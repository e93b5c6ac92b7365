#pragma once

#include "QuarrowKit/Telemetry/Telemetry.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrow {

/// The ride's state at one instant.
struct TelemetryState {
    double lat = 0;         // degrees
    double lon = 0;         // degrees
    double alt = 0;         // metres
    double speed = 0;       // metres per second
    double distance = 0;    // metres since time 0
    double movingTime = 0;  // seconds spent moving since time 0
    double heading = 0;     // degrees clockwise from north, [0, 360)
    bool hasFix = false;

    bool operator==(const TelemetryState&) const = default;
};

/// A closed range of sample indices.
struct IndexRange {
    size_t lower = 0;
    size_t upper = 0;

    bool operator==(const IndexRange&) const = default;
};

/// A ride's GPS cleaned and resampled at 10 samples per second over its whole duration, so that the
/// state at any instant is index arithmetic and one interpolation. Sample i stands for ride time i ÷ 10 s;
/// every list has `count()` entries. Immutable once built: any thread may query a shared series without
/// locks. Owners share it as `std::shared_ptr<const TelemetrySeries>`.
class TelemetrySeries {
public:
    static constexpr double kRate = 10;
    /// A week: no camera records one ride for longer, and the series of a longer one would take hundreds
    /// of megabytes (about 50 bytes a sample).
    static constexpr double kLongestDuration = 7 * 24 * 3600;

    /// Builds the series of the telemetry's GPS points (nothing else of it is used) for a ride of
    /// `duration` seconds; a duration that is NaN or not above 0 counts as 0 (one sample). Throws
    /// `QuarrowError::invalidFile` (no file) for a duration beyond `kLongestDuration`, infinity included.
    TelemetrySeries(const Telemetry& telemetry, double duration);

    double rate() const { return kRate; }
    double duration() const { return duration_; }
    size_t count() const { return lat_.size(); }
    /// Whether at least two GPS points survived cleaning; otherwise every value is 0 and nothing has a fix.
    bool isValid() const { return isValid_; }

    const std::vector<double>& lat() const { return lat_; }
    const std::vector<double>& lon() const { return lon_; }
    const std::vector<double>& alt() const { return alt_; }
    const std::vector<double>& speed() const { return speed_; }  // smoothed, m/s, never negative
    const std::vector<double>& distance() const { return distance_; }
    const std::vector<double>& movingTime() const { return movingTime_; }
    const std::vector<bool>& hasFix() const { return hasFix_; }
    /// The largest speed, 0 for an empty list.
    double maxSpeed() const { return maxSpeed_; }

    /// The state at a ride time, interpolated between samples; the heading is the bearing over ±1 s around
    /// the whole sample. Times before 0 give sample 0, after the end the last sample; NaN counts as 0.
    TelemetryState state(double at) const;
    /// The speed at a ride time, or nothing when the series is not valid or has no fix there.
    std::optional<double> speed(double at) const;
    /// The fractional sample index of a ride time, clamped to the samples.
    double index(double at) const;
    /// The samples from floor(start) to ceil(end) in sample units, clamped; an end before the start
    /// collapses to the start's index.
    IndexRange indexRange(double start, double end) const;

    /// Drops unusable fixes, impossible jumps (above 100 m/s) and fragments shorter than 1 s, and sorts by
    /// time. Points whose time is not a finite number are dropped too, as they have no place in the order.
    static std::vector<GPSPoint> clean(const std::vector<GPSPoint>& points);
    /// The centred moving average over `window` values (shortened at the ends); fewer than 3 values or a
    /// window below 2 come back unchanged.
    static std::vector<double> movingAverage(const std::vector<double>& values, int window);

private:
    double duration_ = 0;
    bool isValid_ = false;
    std::vector<double> lat_, lon_, alt_, speed_, distance_, movingTime_;
    std::vector<bool> hasFix_;
    double maxSpeed_ = 0;
};

}  // namespace quarrow
