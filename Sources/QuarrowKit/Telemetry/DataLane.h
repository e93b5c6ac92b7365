#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/DataLaneKind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {

/// One measured quantity of a ride sampled at a fixed rate from ride time 0, ready to be charted under the
/// filmstrip, read out at the playhead and summed up in one line. NaN marks a gap; every statistic skips
/// gaps and readouts show them as "—". A plain value, built once per source and replaced whole; only
/// `range` may be adjusted afterwards. Safe to share between threads.
///
/// Invariant kept by the builders: `secondary` and `marks`, when present, are as long as `values`.
struct DataLane {
    DataLaneKind kind = DataLaneKind::lean;
    double rate = 10;  // samples per second: sample i covers i / rate to (i + 1) / rate
    std::vector<float> values;
    std::optional<std::vector<float>> secondary;  // the audio lane's peak level
    /// Per sample: the audio lane's wind share (0 … 1); the RPM lane's 1 where the RPM was filled in.
    std::optional<std::vector<float>> marks;
    /// Texts of label-valued lanes (scene, gear, sounds), whose values index this list.
    std::vector<std::string> labels;
    ClosedRange range;               // the chart's vertical range
    std::optional<double> baseline;  // the reference line: 0 for lean and gradient, 1 for g-force
    /// The unit after readouts of the activity and RPM lanes; on the gear lane, the reason it has no values.
    std::optional<std::string> unit;

    std::size_t count() const { return values.size(); }
    double duration() const { return static_cast<double>(count()) / rate; }

    /// The sample covering a ride time (seconds); nothing before 0, at or after the end, or for a time that
    /// is not a number.
    std::optional<std::size_t> index(double at) const;
    /// The finite sample at a ride time.
    std::optional<float> value(double at) const;
    /// The smallest and largest finite sample from `from` to `to` seconds.
    std::optional<std::pair<float, float>> extent(double from, double to) const;
    /// The largest finite value of `series` (sampled at this lane's rate) from `from` to `to` seconds.
    std::optional<float> peak(const std::optional<std::vector<float>>& series, double from, double to) const;

    /// The readout at a ride time ("12° left", "6,200 rpm (from gear)"), "—" in a gap.
    std::string text(double at) const;
    /// The label a sample value indexes, "?" outside `labels`.
    std::string label(float value) const;
    /// One line about the whole lane ("32° left … 24° right"), "no data" without finite samples.
    std::string summary() const;

    /// The display name of a scene class code ("VEGE" → "Vegetation"); any other code as it stands.
    static std::string sceneName(std::string_view code);
    /// "1st", "2nd", "11th", …
    static std::string ordinal(int number);
    /// Rounded half away from zero and grouped by the current locale ("1,234").
    static std::string number(double value);
};

}  // namespace quarrow
