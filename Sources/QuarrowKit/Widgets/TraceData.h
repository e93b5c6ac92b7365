#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "QuarrowKit/Widgets/RideExtras.h"
#include "QuarrowKit/Widgets/TraceChannel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {

/// The curve of the data-trace widget: one channel sampled once per composition over the lane's route
/// range and normalised for drawing, with its extremes. Channel values are in base units: speed in metres
/// per second, power in watts, heart rate in beats per minute, cadence in revolutions per minute, lean in
/// degrees, g-force in g, engine speed in RPM. Made once when a composition is built and read by the
/// renderer for every frame; an immutable value with at least 2 samples that have a value.
struct TraceData {
    TraceChannel channel = TraceChannel::speed;
    std::vector<double> times;  // source seconds of the samples
    /// One point per sample: x 0 … 1 along the time range, y 0 … 1 between `yMin` and `yMax`; nothing
    /// where the channel has no value.
    std::vector<std::optional<base::Point>> points;
    double low = 0;   // the smallest value found
    double high = 0;  // the largest value found
    /// The extreme the widget marks: the highest sample, or for lean the lowest when it leans further.
    base::Point highPoint;
    double yMin = 0;
    double yMax = 1;

    /// Whether the ride has data for the channel (the builder leaves out a trace that has none).
    static bool available(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras);
    /// Samples `samples` intervals (`samples` + 1 instants) of the source range (lower, upper). Nothing
    /// unless lower < upper (both finite) and `samples` ≥ 1, or when fewer than 2 instants have a value.
    static std::optional<TraceData> make(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras,
                                         std::pair<double, double> range, int samples);
    /// The channel's value at source time `at`, in base units.
    static std::optional<double> value(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras,
                                       double at);

    /// The value as the widget shows it in `units` ("42", "1,250", "32°", "0.85").
    std::string format(double value, UnitSystem units) const;
    /// The unit shown after it ("MPH", "W", "" for lean).
    std::string unit(UnitSystem units) const;
    /// Where the zero line sits, 0 … 1: the middle of a lean trace's symmetric range, else the bottom.
    double baseline() const;
};

}  // namespace quarrow
