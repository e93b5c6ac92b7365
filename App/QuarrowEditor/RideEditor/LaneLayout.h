#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/DataLane.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app::lanes {

/// The stack of data lanes under the trim strip's thumbnails, without pixels: row heights in logical
/// pixels, the columns a lane is drawn in, the runs of a band lane and the texts of a row. Any thread.

/// Band lanes (scene, gear, sounds) show runs of equal labels over their whole height; the others show
/// values against a vertical scale.
bool isBand(DataLaneKind kind);

inline constexpr double kGap = 3;

/// The stack at its natural height: 34 a value lane, 20 a band lane, 3 between rows; 0 for none.
double naturalHeight(const std::vector<DataLaneKind>& kinds);
/// The smallest useful stack: 22 a value lane, 14 a band lane, 3 between rows.
double minimumHeight(const std::vector<DataLaneKind>& kinds);
/// The height the stack takes when its container asks for `wanted` (none: natural), never below minimum.
double stackHeight(const std::vector<DataLaneKind>& kinds, std::optional<double> wanted);
/// The height of `kind`'s row in a stack of `kinds` given `wanted`. Rows grow in proportion, except that
/// the scene strip stops at 30 when it shares the stack, and none shrinks below its floor (22 or 14).
double rowHeight(const std::vector<DataLaneKind>& kinds, DataLaneKind kind, std::optional<double> wanted);

/// The ride time under `x` of a stack `width` wide showing `window`; x is clamped to the stack.
double scrubTime(ClosedRange window, double x, double width);
/// Where ride time `t` falls across a row `width` wide; a window shorter than 1 ms counts as 1 ms.
double xOf(ClosedRange window, double t, double width);

/// The 2-pixel columns a lane `width` wide is drawn in: column i covers [from, to) of ride time.
struct Column {
    double x;
    double from;
    double to;
};
std::vector<Column> columns(ClosedRange window, double width);

/// A stretch of columns of a band lane with one finite value.
struct Run {
    int first;  // column
    int count;  // columns
    float value;
};
/// The runs of `lane` over `columns`, each column sampled in its middle; gaps end a run and start none.
std::vector<Run> runs(const DataLane& lane, const std::vector<Column>& columns);

/// Gear g's place in the six gear colours: from 1, starting again after six.
int gearColorIndex(float gear);

/// The row's tooltip: the kind's sentence, the sounds lane's naming no platform's classifier.
std::string tooltip(DataLaneKind kind);
/// What a row without data says: by the kind's group, and "Reading…" while the sensors are read.
std::string emptyMessage(DataLaneKind kind, bool loading);

}  // namespace quarrow::app::lanes
