#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Activity/ActivityMetric.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow {

struct DataLane;
struct RideExtras;
struct RouteStats;

/// The facts of a ride that post texts quote, in SI units: metres, seconds, metres per second, degrees,
/// g, watts, beats and revolutions per minute, degrees Celsius. Every fact is optional: missing data
/// leaves it unset, and an unset fact writes no text. Computed afresh whenever the publish workspace
/// needs them, never stored: it starts from empty facts, adds the `RouteStats` of every stretch the post
/// covers and fills the rest itself.
struct RideFacts {
    struct Coordinate {
        double lat = 0;  // degrees
        double lon = 0;  // degrees

        /// Reads {"lat": …, "lon": …}; both are required.
        static Coordinate fromJson(const base::Json& object);
        base::Json toJson() const;

        friend bool operator==(const Coordinate&, const Coordinate&) = default;
    };

    std::optional<base::Date> date;  // start of the facts (the first stretch's start)
    std::optional<double> distance;  // ridden with GPS
    std::optional<double> movingTime;
    std::optional<double> rideTime;  // total time of the stretches, with or without GPS
    std::optional<double> videoLength;
    std::optional<double> topSpeed;  // highest GPS speed
    std::optional<double> elevationGain;
    std::optional<double> elevationLoss;
    std::optional<double> highestPoint;  // highest smoothed altitude
    std::optional<double> maxLean;       // degrees
    std::optional<double> peakG;
    std::optional<double> avgPower;
    std::optional<double> maxPower;
    std::optional<double> avgHeartRate;
    std::optional<double> maxHeartRate;
    std::optional<double> avgCadence;
    std::optional<double> temperature;  // average
    std::optional<std::string> camera;
    std::optional<int> clips;          // number of clips in the video
    std::optional<std::string> music;  // song of the video
    std::optional<std::string> rideName;
    std::optional<std::string> project;
    std::optional<Coordinate> start;  // first GPS position
    std::optional<Coordinate> end;    // last GPS position

    /// Merges one stretch: a stretch without GPS adds only its length to `rideTime`; one with GPS adds
    /// distance, times and climbing, raises the top speed and the highest point, gives `start` if the facts
    /// have none yet and `end` if it has one.
    void add(const RouteStats& stats);

    /// Distance over moving time, when the distance is above 0 and the moving time above 1 s.
    std::optional<double> averageSpeed() const;

    /// The camera's device name trimmed of spaces and tabs, with "GoPro " before a name that starts with
    /// "HERO" in any letter case; none for no name or a blank one.
    static std::optional<std::string> cameraName(const std::optional<std::string>& deviceName);

    friend bool operator==(const RideFacts&, const RideFacts&) = default;
};

/// The average and the largest of an activity metric's values.
struct MetricStats {
    double average = 0;
    double max = 0;

    friend bool operator==(const MetricStats&, const MetricStats&) = default;
};

/// An activity metric sampled once a second from each range's lower end up to its upper end (ride time),
/// with the extras' interpolation across gaps of up to 10 s; none without an activity, without a finite
/// value of the metric, or when no sample falls in the ranges.
std::optional<MetricStats> stats(const RideExtras& extras, ActivityMetric metric, const std::vector<ClosedRange>& in);

/// The largest magnitude of a lane's finite values over the ranges, so that a lean or g-force to either
/// side counts; none when no range holds a value.
std::optional<double> largest(const DataLane& lane, const std::vector<ClosedRange>& in);

}  // namespace quarrow
