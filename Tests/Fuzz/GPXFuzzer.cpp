// Feeds arbitrary bytes to the GPX track reader and places whatever it reads on a ride's clock.

#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/GPX.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace quarrow;
    try {
        const auto points = GPX::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        for (size_t i = 1; i < points.size(); ++i) {
            if (points[i].date < points[i - 1].date) __builtin_trap();
        }
        if (!points.empty()) GPX::telemetry(points, points.front().date + 7200, 3600, 0, true);
    } catch (const QuarrowError&) {
    }
    return 0;
}
