/*
 * Finds a stream by its key and builds a table from one file or from payloads in memory, in both
 * cases through a `Builder` made for that one call.
 */
#include "QuarrowKit/Telemetry/SensorData.h"

#include <algorithm>

namespace quarrow {

// The pointer refers into `streams`, so it must not be used after that vector has changed or gone.
const SensorStream* SensorData::operator[](std::string_view key) const {
    const auto found =
        std::find_if(streams.begin(), streams.end(), [&](const SensorStream& s) { return s.key == key; });
    return found == streams.end() ? nullptr : &*found;
}

SensorData SensorData::read(const std::filesystem::path& url) {
    Builder builder;
    const double end = builder.read(url, 0);
    return {builder.device, builder.finish(), end};
}

SensorData SensorData::decode(std::span<const Payload> payloads) {
    Builder builder;
    for (const Payload& payload : payloads) builder.decode(payload.bytes, payload.start, payload.duration);
    const double end = payloads.empty() ? 0 : payloads.back().start + payloads.back().duration;
    return {builder.device, builder.finish(), end};
}

}  // namespace quarrow
