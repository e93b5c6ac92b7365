#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::app {

/// What a camera's sensor stream measures, as the sensor inspector groups them; the case order is the order
/// of its sections and the text is the section's header.
enum class StreamGroup { motion, location, content, audio, camera, other };

constexpr std::array<base::EnumCase<StreamGroup>, 6> enumCases(StreamGroup) {
    return {{{StreamGroup::motion, "Motion", "Motion"},
             {StreamGroup::location, "Location", "Location"},
             {StreamGroup::content, "Content", "Content"},
             {StreamGroup::audio, "Audio", "Audio"},
             {StreamGroup::camera, "Camera", "Camera"},
             {StreamGroup::other, "Other", "Other"}}};
}

/// The group of a four-letter stream key, compared exactly ("gyro" is no gyroscope); unknown keys are other.
StreamGroup streamGroupOf(std::string_view key);

/// The streams of each group that has any, groups in case order, streams in the data's order.
std::vector<std::pair<StreamGroup, std::vector<const SensorStream*>>> groupedStreams(const SensorData& data);

/// "200/s · 12,000 samples" (one decimal below 10 rows a second, the count grouped as `locale` groups
/// thousands, empty: the process's), with " · list" for a stream whose rows hold lists.
std::string streamDetails(const SensorStream& stream, std::string_view locale = {});
/// The columns with their units for the row's tooltip: "x (m/s²), y (m/s²), z (m/s²)".
std::string columnsHelp(const SensorStream& stream);
/// The stream's row at the playhead as text, "—" when it has none there.
std::string valueAt(const SensorStream& stream, double playhead);

}  // namespace quarrow::app
