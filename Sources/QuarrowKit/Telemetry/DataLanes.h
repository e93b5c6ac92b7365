#pragma once

#include "QuarrowKit/Telemetry/DataLane.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quarrow {

struct Activity;
struct EngineAnalysis;
struct SensorData;
struct SensorStream;

/// Builds data lanes on the ride's clock from the camera's sensor streams, a lined-up activity and the
/// engine reading, with the signal steps they share. Each builder returns only the kinds its source has
/// data for; nothing fails. Pure functions over immutable values, safe on any thread.
///
/// Series are single-precision with NaN (or infinity) for a gap, one sample per step of 1/10 s for the
/// camera and activity lanes: an hour is 36,000 samples a lane.
namespace DataLanes {

/// Samples per second of every camera and activity lane.
inline constexpr double kRate = 10;

/// The steps of a span of seconds: ⌈seconds × 10⌉, at least 1.
std::size_t steps(double seconds);

/// The camera lanes of the sensor data, over its `duration`.
std::map<DataLaneKind, DataLane> make(const SensorData& sensors);
/// One camera lane; nothing for a stream that is missing or too narrow, and for the other kinds.
std::optional<DataLane> make(DataLaneKind kind, const SensorData& sensors);
/// The activity lanes over a ride of `duration` seconds, where activity time = ride time + `offset`, in
/// the given units.
std::map<DataLaneKind, DataLane> make(const Activity& activity, double offset, double duration, UnitSystem units);
/// The RPM, gear and sound lanes of an engine reading; nothing when it has no RPM samples.
std::map<DataLaneKind, DataLane> make(const EngineAnalysis& reading);

/// The mean per step of one column over the rows starting in that step; NaN where no finite value fell.
/// A `transform` may change a value or drop it (nothing).
std::vector<float> bin(const SensorStream& stream, std::size_t column, std::size_t steps,
                       const std::function<std::optional<float>(float)>& transform = {});
/// The means per step of several columns, from the rows that hold all of them; one series per column.
std::vector<std::vector<float>> binVectors(const SensorStream& stream, const std::vector<std::size_t>& columns,
                                           std::size_t steps);

/// Each run of gaps after a value takes that value in its first `limit` samples; a run at the start stays.
std::vector<float> fillGaps(std::vector<float> series, int limit);
/// Each value becomes the mean of the values within `radius` samples; gaps stay gaps.
std::vector<float> smooth(const std::vector<float>& series, int radius);
/// Each value becomes the most frequent value within `radius` samples, its own winning a tie; gaps stay.
std::vector<float> modeFilter(const std::vector<float>& series, int radius);
/// The element at round(p × (n − 1)) of the values sorted ascending; nothing for no values.
std::optional<float> percentile(std::vector<float> values, double p);

}  // namespace DataLanes
}  // namespace quarrow
