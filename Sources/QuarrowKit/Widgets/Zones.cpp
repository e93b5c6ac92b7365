#include "QuarrowKit/Widgets/Zones.h"

#include <array>
#include <span>

namespace quarrow::Zones {
namespace {

struct Bound {
    double below;  // the ratio this zone ends at; the last zone's is never used
    OverlayColor color;
};

constexpr std::array<Bound, 7> kPower = {{
    {0.55, {0.62, 0.62, 0.62, 1}},
    {0.76, {0.25, 0.56, 0.95, 1}},
    {0.91, {0.33, 0.78, 0.36, 1}},
    {1.06, {0.98, 0.78, 0.18, 1}},
    {1.21, {1.0, 0.5, 0.12, 1}},
    {1.51, {0.92, 0.22, 0.2, 1}},
    {0, {0.62, 0.38, 0.95, 1}},
}};

constexpr std::array<Bound, 5> kHeartRate = {{
    {0.6, {0.62, 0.62, 0.62, 1}},
    {0.7, {0.25, 0.56, 0.95, 1}},
    {0.8, {0.33, 0.78, 0.36, 1}},
    {0.9, {1.0, 0.5, 0.12, 1}},
    {0, {0.92, 0.22, 0.2, 1}},
}};

/// The first zone whose bound the ratio lies strictly below, else the last. A reference of 1 or less (or
/// one read as not a number) is not divided by: the value itself counts as the ratio, so that no stored
/// reference divides by zero. A ratio that is not a number lands in the last zone.
Zone zone(double value, double reference, std::span<const Bound> bounds) {
    const double ratio = reference > 1 ? value / reference : value;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        if (ratio < bounds[i].below) return {static_cast<int>(i) + 1, bounds[i].color};
    }
    return {static_cast<int>(bounds.size()), bounds.back().color};
}

}  // namespace

Zone power(double watts, double ftp) { return zone(watts, ftp, kPower); }
Zone heartRate(double bpm, double max) { return zone(bpm, max, kHeartRate); }

}  // namespace quarrow::Zones
