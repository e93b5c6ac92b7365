// Feeds arbitrary bytes to the GPMF parser, every node query, the camera telemetry decoder and the sensor-stream
// table with its texts, camera lanes and horizon.

#include "QuarrowKit/Render/HorizonTrack.h"
#include "QuarrowKit/Telemetry/DataLanes.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <cstddef>
#include <cstdint>

namespace {

// Recurses depth first, passing each child the TYPE record looked up on its parent; top-level
// nodes get null and so skip the typed row query.
void query(const quarrow::GPMFNode& node, const quarrow::GPMFNode* typeRecord) {
    node.string();
    node.strings();
    node.numbers();
    if (typeRecord) node.numericRows(typeRecord->string());
    const quarrow::GPMFNode* type = node.first("TYPE");
    for (const auto& child : node.children) query(child, type);
}

}  // namespace

// Nothing is caught here, so an exception out of any of these calls fails the run: damaged bytes
// must come back as ordinary results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& node : quarrow::GPMF::parse(bytes)) query(node, nullptr);
    quarrow::GPMF::expandTypeDescriptor(std::string_view(reinterpret_cast<const char*>(data), size));
    quarrow::Telemetry telemetry;
    quarrow::GoProTelemetry::decode(bytes, 0, 1, telemetry);

    // The same bytes go in as two payloads that differ only in their second field, so decoding
    // also runs across more than one payload.
    const quarrow::SensorData::Payload payloads[] = {{bytes, 0, 1}, {bytes, 1, 1}};
    const auto sensors = quarrow::SensorData::decode(payloads);
    for (const auto& stream : sensors.streams) {
        stream.csv();
        for (size_t row = 0; row < stream.count(); ++row) stream.describe(row);
    }
    quarrow::DataLanes::make(sensors);
    if (const auto horizon = quarrow::HorizonTrack::make(sensors)) horizon->range({0, 2});
    return 0;
}
