/*
 * Works out how lane rows share a height and how ride time maps to pixels across them. Natural and
 * minimum sums bound the stack in stackHeight, and rowHeight then divides that stack by one common
 * scale. For drawing, columns slices the window into steps and runs joins equal neighbours, so a
 * run's indices are valid only for the column vector it was made from.
 */
#include "RideEditor/LaneLayout.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::lanes {

namespace {

// The test for zero keeps the unsigned count from wrapping around when there are no rows.
double gaps(std::size_t count) { return kGap * static_cast<double>(count > 0 ? count - 1 : 0); }

double sum(const std::vector<DataLaneKind>& kinds, double band, double value) {
    if (kinds.empty()) return 0;
    double total = gaps(kinds.size());
    for (const auto kind : kinds) total += isBand(kind) ? band : value;
    return total;
}

// A scale like 81 / 34 times 34 lands a hair under 81; rounding noise must not cost a row a pixel.
double floorOf(double value) { return std::floor(value + 1e-9); }

}  // namespace

bool isBand(DataLaneKind kind) {
    return kind == DataLaneKind::scene || kind == DataLaneKind::gear || kind == DataLaneKind::sounds;
}

double naturalHeight(const std::vector<DataLaneKind>& kinds) { return sum(kinds, 20, 34); }

double minimumHeight(const std::vector<DataLaneKind>& kinds) { return sum(kinds, 14, 22); }

double stackHeight(const std::vector<DataLaneKind>& kinds, std::optional<double> wanted) {
    const double total = wanted && std::isfinite(*wanted) ? *wanted : naturalHeight(kinds);
    return std::max(total, minimumHeight(kinds));
}

double rowHeight(const std::vector<DataLaneKind>& kinds, DataLaneKind kind, std::optional<double> wanted) {
    const double available = stackHeight(kinds, wanted) - gaps(kinds.size());
    const double natural = naturalHeight(kinds) - gaps(kinds.size());
    double scale = available / std::max(natural, 1.0);
    const bool hasScene = std::find(kinds.begin(), kinds.end(), DataLaneKind::scene) != kinds.end();
    // The scene row's surplus goes to the other rows. With scene and one value lane at 104,
    // available is 101 and natural 54, so scene would get 37.4; it takes 30 and the value lane
    // gets the remaining 71.
    if (hasScene && kinds.size() > 1 && scale * 20 > 30) {
        if (kind == DataLaneKind::scene) return 30;
        scale = (available - 30) / std::max(natural - 20, 1.0);
    }
    const bool band = isBand(kind);
    // The floor comes after rounding down: at a stack of 39 the same two lanes scale by 0.667, so
    // scene's 13 is raised to 14 and the value lane gets 22.
    return std::max(floorOf(scale * (band ? 20 : 34)), band ? 14.0 : 22.0);
}

double scrubTime(ClosedRange window, double x, double width) {
    const double w = std::max(width, 0.0);
    // An infinite x counts as the left edge, like NaN, not as the nearest end.
    const double along = std::isfinite(x) ? std::clamp(x, 0.0, w) : 0.0;
    return window.lower + (window.upper - window.lower) * along / std::max(w, 1.0);
}

double xOf(ClosedRange window, double t, double width) {
    // The result is not clamped, so a time outside the window lands outside the row.
    return width * (t - window.lower) / std::max(window.upper - window.lower, 0.001);
}

std::vector<Column> columns(ClosedRange window, double width) {
    std::vector<Column> result;
    if (!(width > 0) || !std::isfinite(width)) return result;
    // An odd width rounds up: 5 pixels give 3 columns, and the last one's time range runs half a
    // column past the window's end.
    const auto count = static_cast<int>(std::ceil(width / 2));
    result.reserve(static_cast<std::size_t>(count));
    const double span = window.upper - window.lower;
    for (int i = 0; i < count; ++i) {
        result.push_back({2.0 * i, window.lower + span * 2 * i / width, window.lower + span * 2 * (i + 1) / width});
    }
    return result;
}

std::vector<Run> runs(const DataLane& lane, const std::vector<Column>& columns) {
    std::vector<Run> result;
    std::optional<Run> open;
    const auto count = static_cast<int>(columns.size());
    // The extra pass after the last column has no value, which closes a run still open there.
    for (int i = 0; i <= count; ++i) {
        std::optional<float> value;
        if (i < count) {
            const auto& column = columns[static_cast<std::size_t>(i)];
            value = lane.value((column.from + column.to) / 2);
            if (value && !std::isfinite(*value)) value.reset();
        }
        if (open && value && *value == open->value) {
            ++open->count;
            continue;
        }
        if (open) result.push_back(*open);
        open.reset();
        if (value) open = Run{i, 1, *value};
    }
    return result;
}

int gearColorIndex(float gear) {
    // Gear 7 gives 6 mod 6, so index 0 again. The remainder is taken before the cast, so a huge
    // gear value cannot overflow the int.
    const double whole = std::isfinite(gear) ? std::max(std::trunc(static_cast<double>(gear)), 1.0) : 1.0;
    return static_cast<int>(std::fmod(whole - 1, 6.0));
}

std::string tooltip(DataLaneKind kind) {
    if (kind == DataLaneKind::sounds) {
        return "What the sound classifier hears each second: engine, people talking (left out of the RPM), or wind.";
    }
    return std::string(help(kind));
}

std::string emptyMessage(DataLaneKind kind, bool loading) {
    const auto name = group(kind);
    if (name == "Activity") return "No activity data lined up";
    if (name == "Engine") return "Engine sound not analyzed (right-click the ride)";
    return loading ? "Reading…" : "Not in this file";
}

}  // namespace quarrow::app::lanes
