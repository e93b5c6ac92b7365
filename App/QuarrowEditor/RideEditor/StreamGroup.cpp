/*
 * Sorts a camera's sensor streams into sections by their key and turns one stream into the short
 * texts shown for it. Grouping runs through a fixed key table: groupedStreams asks streamGroupOf
 * about each stream and gathers the matches per group. The text functions work on a single stream
 * and depend neither on the grouping nor on each other. No state is kept between calls.
 */
#include "RideEditor/StreamGroup.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/CountText.h"

#include <algorithm>

namespace quarrow::app {

namespace {

struct KeyGroup {
    std::string_view key;
    StreamGroup group;
};

// Each key appears once, so the order of entries does not affect the result. A new key needs only
// an entry here; until it has one, its streams land in the section for other.
constexpr std::array kKeyGroups{
    KeyGroup{"ACCL", StreamGroup::motion},   KeyGroup{"GYRO", StreamGroup::motion},
    KeyGroup{"GRAV", StreamGroup::motion},   KeyGroup{"CORI", StreamGroup::motion},
    KeyGroup{"IORI", StreamGroup::motion},   KeyGroup{"MAGN", StreamGroup::motion},
    KeyGroup{"GPS9", StreamGroup::location}, KeyGroup{"GPS5", StreamGroup::location},
    KeyGroup{"SCEN", StreamGroup::content},  KeyGroup{"HUES", StreamGroup::content},
    KeyGroup{"FACE", StreamGroup::content},  KeyGroup{"YAVG", StreamGroup::content},
    KeyGroup{"UNIF", StreamGroup::content},  KeyGroup{"AALP", StreamGroup::audio},
    KeyGroup{"WNDM", StreamGroup::audio},    KeyGroup{"MWET", StreamGroup::audio},
    KeyGroup{"SHUT", StreamGroup::camera},   KeyGroup{"ISOE", StreamGroup::camera},
    KeyGroup{"ISOG", StreamGroup::camera},   KeyGroup{"WBAL", StreamGroup::camera},
    KeyGroup{"WRGB", StreamGroup::camera},   KeyGroup{"TMPC", StreamGroup::camera},
    KeyGroup{"CSCM", StreamGroup::camera},   KeyGroup{"MSKP", StreamGroup::camera},
    KeyGroup{"LRVO", StreamGroup::camera},   KeyGroup{"LRVS", StreamGroup::camera},
    KeyGroup{"LSKP", StreamGroup::camera},
};

}  // namespace

StreamGroup streamGroupOf(std::string_view key) {
    const auto found =
        std::find_if(kKeyGroups.begin(), kKeyGroups.end(), [key](const KeyGroup& entry) { return entry.key == key; });
    return found == kKeyGroups.end() ? StreamGroup::other : found->group;
}

// Makes one pass over the streams per group, which gives both orders without sorting. The result
// points into data.streams, so it is valid only while data lives and its streams are not changed.
std::vector<std::pair<StreamGroup, std::vector<const SensorStream*>>> groupedStreams(const SensorData& data) {
    std::vector<std::pair<StreamGroup, std::vector<const SensorStream*>>> sections;
    for (const StreamGroup group : base::allCases<StreamGroup>()) {
        std::vector<const SensorStream*> streams;
        for (const auto& stream : data.streams)
            if (streamGroupOf(stream.key) == group) streams.push_back(&stream);
        // A group without streams gets no section, so empty data gives an empty result.
        if (!streams.empty()) sections.emplace_back(group, std::move(streams));
    }
    return sections;
}

std::string streamDetails(const SensorStream& stream, std::string_view locale) {
    const double rate = stream.rate();
    // The choice is made on the unrounded rate: 9.96 reads "10.0/s", while 10 reads "10/s".
    std::string text = base::formatted(rate >= 10 ? "%.0f/s" : "%.1f/s", rate);
    text += " · " + base::groupedInteger(static_cast<double>(stream.count()), locale) + " " +
            countNoun(stream.count(), "sample");
    if (stream.isList) text += " · list";
    return text;
}

std::string columnsHelp(const SensorStream& stream) {
    std::string text;
    for (std::size_t i = 0; i < stream.columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += stream.columns[i];
        // The units list may be shorter than the columns or hold empty texts; such a column shows
        // its name alone, without empty brackets.
        if (i < stream.units.size() && !stream.units[i].empty()) text += " (" + stream.units[i] + ")";
    }
    return text;
}

std::string valueAt(const SensorStream& stream, double playhead) {
    const auto row = stream.index(playhead);
    return row ? stream.describe(*row) : std::string("—");
}

}  // namespace quarrow::app
