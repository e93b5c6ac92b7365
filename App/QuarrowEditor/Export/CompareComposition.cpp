/*
 * Turns the model's pair of rides into a built comparison in three steps. compareValues copies
 * what a build needs out of the model, compareInputs ties that copy to a preset and a frame size,
 * and buildComparison passes the result to the composition factory. Only the first step reads the
 * model, so the other two can run on a worker.
 */
#include "Export/CompareComposition.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Render/Comparison.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Montage/ComparisonComposition.h"

namespace quarrow::app {

CompareLayout resolvedLayout(LayoutChoice choice, base::Size frame) {
    switch (choice) {
    case LayoutChoice::sideBySide:
        return CompareLayout::sideBySide;
    case LayoutChoice::stacked:
        return CompareLayout::stacked;
    case LayoutChoice::automatic:
        break;
    }
    return automaticCompareLayout(frame);
}

std::optional<CompareValues> compareValues(const AppModel& model, const RideAlignment& alignment) {
    const auto pair = comparePairItems(model);
    if (!pair) return std::nullopt;
    const TimelineSet& set = TimelineSet::of(model);
    CompareValues values;
    values.a = pair->a->ride();
    values.b = pair->b->ride();
    values.alignment = alignment;
    values.mode = model.compareMode();
    values.layout = model.compareLayout();
    values.overlay = model.overlay();
    values.audio = model.compareAudio();
    values.names = {model.nameA(), model.nameB()};
    values.framings = model.compareFramings();
    values.adjustments = {set.adjustments(*pair->a), set.adjustments(*pair->b)};
    return values;
}

CompareBuildInputs compareInputs(CompareValues values, const ExportPreset& preset, base::Size renderSize) {
    CompareBuildInputs in;
    in.preset = preset;
    in.renderSize = renderSize;
    // Resolved before the lanes are asked for, because their sizes depend on the layout.
    in.layout = resolvedLayout(values.layout, renderSize);
    const auto lanes = CompositionFactory::compareLanes(renderSize, in.layout);
    const auto framing = [&](std::size_t side) {
        // The lane's size picks the framing from the side's set, so one ride can be framed
        // differently side by side and stacked. A side without a set is centred.
        return side < values.framings.size() ? values.framings[side][lanes.lanes[side].size()] : Framing::centered();
    };
    in.framings = {framing(0), framing(1)};
    // Moved last: the lambda above holds `values` by reference and reads its framings.
    in.values = std::move(values);
    return in;
}

BuiltComposition buildComparison(const CompareBuildInputs& in) {
    const CompareValues& v = in.values;
    // Both rides are dereferenced, so they must be set; a default CompareValues has null ones. The
    // layout comes from `in`, as the one in `v` may still be automatic.
    return CompositionFactory::compare(*v.a, *v.b, v.alignment, v.mode, in.layout, v.overlay, in.renderSize,
                                       in.preset.maxFPS, in.preset.safeInsets, v.audio, v.names, std::nullopt,
                                       in.framings, v.adjustments);
}

}  // namespace quarrow::app
