// libFuzzer target for the FIT reader: any bytes must give an activity, nothing, or QuarrowError.
#include "QuarrowKit/Activity/FIT.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto activity = quarrow::FIT::decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        if (activity) {
            // The queries must hold up on whatever the decoder built.
            const double end = activity->duration();
            for (const double t : {-1.0, 0.0, end / 3, end, end + 1}) {
                for (const auto metric : activity->metrics()) (void)activity->value(metric, t, 10);
                (void)activity->position(t, 10);
            }
            (void)activity->totalDistance();
        }
    } catch (const quarrow::QuarrowError&) {
    }
    return 0;
}
