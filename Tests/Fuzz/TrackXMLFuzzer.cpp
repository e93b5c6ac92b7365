// libFuzzer target for the GPX and TCX reader: any document must give an activity, nothing, or
// QuarrowError.
#include "QuarrowKit/Activity/TrackXML.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto activity =
            quarrow::TrackXML::decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        if (activity) {
            const double end = activity->duration();
            for (const double t : {-1.0, 0.0, end / 2, end, end + 1}) {
                for (const auto metric : activity->metrics()) (void)activity->value(metric, t, 10);
                (void)activity->position(t, 10);
            }
        }
    } catch (const quarrow::QuarrowError&) {
    }
    return 0;
}
