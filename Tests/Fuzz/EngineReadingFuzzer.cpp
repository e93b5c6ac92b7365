// Stored engine readings come from the project's "analysis" folder, where a damaged or hand-edited file
// must fail to decode or decode into a reading that every query, chart and export can read safely.

#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quarrow::EngineAnalysis;
    EngineAnalysis reading;
    try {
        reading = EngineAnalysis::decoded(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quarrow::base::DataError&) {
        // DataError is the accepted way to refuse the bytes; any other exception leaves the
        // function and fails the run.
        return 0;
    }
    std::size_t sink = reading.csv().size() + reading.encoded().size();
    sink += reading.gearSpectrum(0.03, 50).size();
    sink += static_cast<std::size_t>(reading.summary().top);
    sink += reading.gearPinNote().value_or("").size() + reading.speedNote().value_or("").size();
    if (const auto fit = reading.gearFit()) sink += fit->text().size();
    if (const auto ride = reading.learnedRide()) sink += ride->rpmPerMps.size();
    // The fixed times fall before the start and, for a short reading, past its end; its own
    // duration probes the boundary.
    for (const double t : {0.0, 0.05, 1.0, 59.95, reading.duration, -1.0}) {
        sink += reading.rpmAt(t).has_value() + reading.gearAt(t).has_value() + reading.speedAt(t).has_value();
        sink += reading.lineIndexAt(t).value_or(0) + static_cast<int>(reading.sourceAt(t));
        sink += reading.ratioAt(t, 50).has_value();
    }
    // Goes from one below the first index to one past the last, so a reading without lines still
    // tries -1 and 0; with more than eight lines it stops at 8, by then a valid index.
    for (int index = -1; index <= static_cast<int>(std::min<std::size_t>(reading.lines.size(), 8)); ++index) {
        sink += static_cast<std::size_t>(reading.secondsOnLine(index));
        sink += reading.longestStretchOnLine(index).has_value() + reading.gearOfLine(index).has_value();
        // Adding 2 keeps the first argument positive: index -1 gives 100, index 8 gives 1000.
        sink += reading.foundLineNear(100.0 * (index + 2), 0.077).has_value();
    }
    for (const auto& span : reading.tuning.spans) sink += reading.lineIndexFor(span).has_value();
    static volatile std::size_t keep;
    // The volatile store makes the sum observable, so the optimiser can't treat the results as
    // unused.
    keep = sink;
    return 0;
}
