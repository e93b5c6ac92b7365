#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

// The speed chart's scales, ticks and pointer rules, free of widgets: the chart paints what these give.

/// The time axis: 0 to the ride's length, or 0 to 1 s for a ride of 1 s or less (or of no known length).
ClosedRange speedChartTimeDomain(double duration);

/// Round values within `domain` about `count` apart, ascending: steps of 1, 2 or 5 × 10ⁿ. With `clock` the
/// steps are those a clock reads well (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1 h and multiples).
/// Empty for an empty or non-finite domain.
std::vector<double> chartTicks(ClosedRange domain, int count, bool clock = false);

/// The speed axis: 0 up to the top speed (in display units) rounded up to its tick step of about three
/// ticks; 0 … 10 when there is no speed above 0.
ClosedRange speedChartSpeedDomain(const std::vector<SpeedSample>& samples, UnitSystem units);

/// The speed axis' title: "km/h" or "mph".
std::string speedAxisTitle(UnitSystem units);
/// A speed tick's label: the value cut to a whole number ("40").
std::string speedTickLabel(double value);

/// The runs of samples of one GPS segment, each as [first, last) indices in time order: the curve is
/// drawn run by run, so that it breaks at every gap instead of bridging it.
std::vector<std::pair<std::size_t, std::size_t>> segmentRuns(const std::vector<SpeedSample>& samples);

/// Where the plot area lies along x and which times it spans: converts between a time and an x coordinate
/// measured in the chart's own coordinates.
struct PlotScale {
    double left = 0;   ///< the plot area's left edge
    double width = 0;  ///< its width
    ClosedRange domain;

    double x(double time) const;
    /// The time at `x`, beyond the domain where `x` lies beyond the plot area; none when the plot area has
    /// no width or `x` is not finite.
    std::optional<double> time(double x) const;
};

/// A drag on the chart: beyond 4 points of travel it selects the range between where it started and where
/// the pointer is (each end held within 0 … the ride's length), and when released commits a selection
/// longer than 1 s; anything else ends as a click at the release point. GUI thread.
class SpeedChartDrag {
public:
    /// Travel up to this many points never selects.
    static constexpr double kMostClickTravel = 4;
    /// A selection must be longer than this many seconds to be committed.
    static constexpr double kShortestSelection = 1;

    struct Ending {
        std::optional<ClosedRange> commit;  ///< the new In–Out range
        std::optional<double> seek;         ///< a click's time, only when the chart seeks
    };

    /// A move of the pointer from `startX` to `currentX`: ignored without a plot area or where a position has
    /// no time; a travel of 4 points or less changes nothing; beyond it the selection follows.
    void change(const std::optional<PlotScale>& scale, double startX, double currentX, double duration);
    /// The release at `endX`: what to commit or seek, and the selection is cleared.
    Ending end(const std::optional<PlotScale>& scale, double endX, double duration, bool seeks);

    const std::optional<ClosedRange>& selection() const { return selection_; }

private:
    std::optional<ClosedRange> selection_;
};

}  // namespace quarrow::app
