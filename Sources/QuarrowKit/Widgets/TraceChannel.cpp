/*
 * Finds the trace channel a command-line word names, using a table with one row per channel and
 * one or more accepted spellings in each.
 */
#include "QuarrowKit/Widgets/TraceChannel.h"

#include "QuarrowKit/Core/CliName.h"

namespace quarrow {

std::optional<TraceChannel> traceChannelFromCliName(std::string_view text) {
    // A new channel needs a row here and a larger array size before it can be named.
    static constexpr std::array<CliNames<TraceChannel>, 7> kNames = {{
        {TraceChannel::speed, {"speed"}},
        {TraceChannel::power, {"power", "watts"}},
        {TraceChannel::heartRate, {"hr", "heart", "heartrate"}},
        {TraceChannel::cadence, {"cad", "cadence"}},
        {TraceChannel::lean, {"lean"}},
        {TraceChannel::gForce, {"g", "gforce", "g-force"}},
        {TraceChannel::rpm, {"rpm", "revs", "engine"}},
    }};
    return fromCliName(text, kNames, Underscores::kept);
}

}  // namespace quarrow
