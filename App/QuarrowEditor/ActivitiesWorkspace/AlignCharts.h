#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// The geometry of the Align Data sheet's two charts, in the chart's own points (x from the left, y from the
/// top). The widgets only paint what these return; nothing is kept between draws.
using ChartPoint = base::Point;
struct ChartRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ChartRect&) const = default;
};
/// A curve as its unbroken pieces: a sample without a value ends a piece.
using ChartPieces = std::vector<std::vector<ChartPoint>>;

// ---- Overview: the whole activity with every clip on it ---------------------------------------------------

/// One clip on the activity's axis: activity time = clip time + offset.
struct ChartClip {
    double offset = 0;
    double duration = 0;
    bool current = false;  // the clip being aligned
};
struct ChartBlock {
    ChartRect rect;
    bool current = false;
};

/// The overview's time axis: the activity's length, at least a second.
double overviewSpan(const Activity& activity);
/// One value every two points of width (elevation, else speed); NaN where the activity has none.
std::vector<double> overviewSamples(const Activity& activity, double width);
/// The filled profile as one closed shape from the bottom left to the bottom right, its highest value 6 points
/// below the top; empty when fewer than two samples have a value or they are all equal.
std::vector<ChartPoint> overviewProfile(const std::vector<double>& samples, double width, double height);
/// The clips' blocks in drawing order, the current clip last (on top); at least 4 points wide, not clamped.
std::vector<ChartBlock> overviewBlocks(const std::vector<ChartClip>& clips, double span, double width, double height);

// ---- Detail: the camera's curve against the activity's over the clip --------------------------------------

struct GridLine {
    double x = 0;
    std::string label;
};
/// Seconds between grid lines: the first of 5 … 600 s that gives at most eight steps, else 1200 s.
double gridStep(double duration);
/// The grid's lines over a clip of `duration` seconds.
std::vector<GridLine> detailGrid(double duration, double width);
/// The 98th percentile by rank (element ⌊0.98 n⌋ of the sorted values); 0 for none.
double p98(std::vector<double> values);
/// The activity's series at the camera's seconds: element j is the reference interpolated at offset + j + 0.5,
/// NaN where a neighbour is missing or has no value (the pairing of the correlation).
std::vector<double> resampledReference(const std::vector<double>& reference, double offset, std::size_t count);

/// The value range drawn and how the camera's values are brought into it.
struct DetailScale {
    double lo = 0;
    double hi = 1;
    bool flip = false;     // turns: the camera turns the other way round
    bool stretch = false;  // shake: the camera's vibration stretched over the activity's range
    double cameraLow = 0;
    double cameraHigh = 1;

    double camera(double value) const;
    /// The y of a value in a chart `height` high: from height − 14 (lo) up to 10 (hi), clamped.
    double y(double value, double height) const;
};
DetailScale detailScale(const std::vector<double>& camera, const std::vector<double>& resampled,
                        const std::vector<double>& reference, double offset, ActivityAligner::MatchKind kind);

struct DetailGeometry {
    std::vector<GridLine> grid;
    ChartPieces camera;     // blue
    ChartPieces reference;  // green, drawn over the camera's
};
/// The whole detail chart: the grid always, the curves only with a kind and a camera series.
DetailGeometry detailGeometry(const std::vector<double>* camera, const std::vector<double>& reference,
                              const std::optional<ActivityAligner::MatchKind>& kind, double offset, double duration,
                              double width, double height);

}  // namespace quarrow::app
