#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileReading.h"
#include "QuarrowKit/Activity/ActivityMetric.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {

/// An activity recording (a GPS device's, a bike computer's, a training app's): timed samples with
/// positions and metric channels. Built once by `build` and not changed after; every query is pure, so
/// one activity may be read from several threads at once. Never stored: it is read again from its file.
struct Activity {
    /// One raw timed sample as a decoder collects it. A channel's value is NaN where the sample has
    /// none, so a sample needs no allocation of its own.
    struct Sample {
        base::Date date;
        double lat = std::numeric_limits<double>::quiet_NaN();  // degrees
        double lon = std::numeric_limits<double>::quiet_NaN();  // degrees
        std::array<double, kActivityMetricCount> values;

        explicit Sample(base::Date date) : date(date) { values.fill(std::numeric_limits<double>::quiet_NaN()); }

        std::optional<double> value(ActivityMetric metric) const {
            const double v = values[static_cast<std::size_t>(metric)];
            return std::isnan(v) ? std::nullopt : std::optional(v);
        }
        /// NaN removes the channel's value.
        void set(ActivityMetric metric, double v) { values[static_cast<std::size_t>(metric)] = v; }
    };

    struct Position {
        double lat = 0;  // degrees
        double lon = 0;  // degrees
        bool operator==(const Position&) const = default;
    };

    /// The longest span an activity may cover. Samples outside the busiest window of this length are
    /// dropped by `build`, so that one stray timestamp cannot stretch a ride over decades and make
    /// every once-a-second scan of it run billions of steps. The longest events people record in one
    /// file (multi-day ultras, bikepacking races) stay well inside it.
    static constexpr double kMaxSpan = 31 * 86400.0;

    std::string name;  // the document's name, else the file's name without its extension
    std::optional<std::string> device;
    std::optional<std::string> sport;
    base::Date start;           // the earliest sample's date
    std::vector<double> times;  // seconds from `start`, strictly increasing, the first 0
    std::vector<double> lat;    // degrees, NaN where a sample has no position
    std::vector<double> lon;
    std::map<ActivityMetric, std::vector<double>> channels;  // as long as `times`, NaN where missing
    std::vector<double> laps;                                // lap starts, seconds from `start`, ascending
    std::optional<std::int64_t> fileBytes;                   // the size of the file it was read from
    // A FIT file's own id, which no tool that re-saves the file changes: the serial number of the device that
    // wrote it and when it created the file.
    std::optional<std::int64_t> fileSerial;
    std::optional<base::Date> fileCreated;
    std::optional<base::FileStamp> fileStamp;  // the file as it was on disk when it was read

    /// An empty activity: no samples, channels or laps.
    Activity(std::string name, base::Date start) : name(std::move(name)), start(start) {}

    /// Orders and merges the samples (two less than 1 ms apart become one, the later one's values
    /// winning), keeps the channels that carry data, keeps laps more than 1 s after the start, and
    /// derives distance, speed and gradient where the samples carry none. Nothing when there are no
    /// samples. Samples without a finite date are ignored.
    static std::optional<Activity> build(std::string name, std::vector<Sample> samples,
                                         const std::vector<base::Date>& laps, std::optional<std::string> device,
                                         std::optional<std::string> sport);

    std::size_t count() const { return times.size(); }
    double duration() const { return times.empty() ? 0 : times.back(); }
    base::Date end() const { return start + duration(); }
    bool hasPosition() const;
    /// Whether the channel exists and has at least one finite value.
    bool has(ActivityMetric metric) const;
    /// The metrics for which `has` is true, in metric order.
    std::vector<ActivityMetric> metrics() const;
    /// The last finite distance, in metres.
    std::optional<double> totalDistance() const;
    /// A copy whose samples all lie `seconds` later.
    Activity shifted(double seconds) const;

    /// How many samples `fingerprint` is made of.
    static constexpr std::size_t kFingerprintSamples = 32;
    /// A fingerprint of the recording itself: `base::digestHex` of its first `kFingerprintSamples` samples' times
    /// (absolute, in whole milliseconds) and positions (to 1e-7 degree), nothing else. What a tool that re-saves,
    /// re-indents, mends elevations or crops the end of the file keeps, and what a FIT file's own id (which a
    /// re-save may renew) has no part in; another ride, or its first point moved by a metre, gives another. Of the
    /// samples as read: a `shifted` copy gives another. None for an activity without samples.
    std::optional<std::string> fingerprint() const;

    /// A point of the recording where it was: its time in whole milliseconds since 1970, and its position in units
    /// of 1e-7 degree. What `landmarks` gives and a project entry notes.
    struct Landmark {
        std::int64_t ms = 0;
        std::int64_t lat = 0;
        std::int64_t lon = 0;
        bool operator==(const Landmark&) const = default;
    };
    /// How many points `landmarks` gives at most.
    static constexpr std::size_t kLandmarks = 32;
    /// The recording's own points spread over the whole of it: of the samples with a position, the first, the last
    /// and those between at even steps of their order, at most `kLandmarks`. What another recording does not share
    /// and what a tool that re-saves the file keeps wherever the points it keeps lie (fewer decimals, elevations
    /// mended, an end cropped). Empty for an activity without positions.
    std::vector<Landmark> landmarks() const;

    /// The last sample at or before `atOrBefore` (seconds from `start`); nothing before the first one.
    std::optional<std::size_t> index(double atOrBefore) const;
    /// The channel's value at `at` seconds from `start`: interpolated between neighbours at most
    /// `maxGap` apart, else the nearer finite neighbour within 1.5 s; nothing otherwise.
    std::optional<double> value(ActivityMetric metric, double at, double maxGap) const;
    /// The position at `at` seconds from `start`, by the same rule as `value` for each coordinate.
    std::optional<Position> position(double at, double maxGap) const;
};

/// What a decoder met in a file: its points (track points, records), and the times it could read of them, for
/// a refusal to say what is wrong when no activity of two distinct times comes of them.
struct PointTally {
    std::size_t points = 0;  // timed or not
    std::size_t timed = 0;   // of them, with a time that could be read
    std::optional<base::Date> earliest;
    std::optional<base::Date> latest;

    /// `timed` (the points with a time, as a decoder collects them) beside `untimed` points without one.
    static PointTally of(const std::vector<Activity::Sample>& timed, std::size_t untimed);
    /// Why its points make no activity ("its 184 points carry no usable times: all carry the same time,
    /// 1901-12-13T20:45:52Z").
    std::string refusal() const;
};

}  // namespace quarrow
