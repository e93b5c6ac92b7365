// Feeds arbitrary bytes to the GPMF parser, every node query and the camera telemetry decoder.

#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"

#include <cstddef>
#include <cstdint>

namespace {

void query(const quarrow::GPMFNode& node, const quarrow::GPMFNode* typeRecord) {
    node.string();
    node.strings();
    node.numbers();
    if (typeRecord) node.numericRows(typeRecord->string());
    const quarrow::GPMFNode* type = node.first("TYPE");
    for (const auto& child : node.children) query(child, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& node : quarrow::GPMF::parse(bytes)) query(node, nullptr);
    quarrow::GPMF::expandTypeDescriptor(std::string_view(reinterpret_cast<const char*>(data), size));
    quarrow::Telemetry telemetry;
    quarrow::GoProTelemetry::decode(bytes, 0, 1, telemetry);
    return 0;
}
