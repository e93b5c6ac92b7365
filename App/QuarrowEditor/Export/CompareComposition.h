#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The comparison of the pair as the compare workspace previews and exports it and a post renders it.

namespace quarrow::app {

class AppModel;

/// The lanes' layout for a frame: as chosen, or automatic (stacked for a portrait frame, side by side
/// otherwise, a square one included).
CompareLayout resolvedLayout(LayoutChoice choice, base::Size frame);

/// What a comparison is made of apart from its size: copies taken on the GUI thread, so that a build on
/// a worker reads neither the model nor an item.
struct CompareValues {
    std::shared_ptr<const Ride> a;
    std::shared_ptr<const Ride> b;
    RideAlignment alignment;
    CompareMode mode = CompareMode::race;
    LayoutChoice layout = LayoutChoice::automatic;
    OverlayConfig overlay;
    CompareAudio audio = CompareAudio::a;
    std::pair<std::string, std::string> names;
    std::vector<FramingSet> framings;  // A's, then B's, per lane shape
    std::pair<ImageAdjustments, ImageAdjustments> adjustments;
};

/// The values of the model's pair now with `alignment`; none while a ride of the pair is missing or both
/// are the same ride.
std::optional<CompareValues> compareValues(const AppModel& model, const RideAlignment& alignment);

/// One build of the comparison: the values at a frame size, the layout resolved and each lane's framing
/// looked up by the shape of its half.
struct CompareBuildInputs {
    CompareValues values;
    ExportPreset preset;
    base::Size renderSize;
    CompareLayout layout = CompareLayout::sideBySide;
    std::pair<Framing, Framing> framings;
};

CompareBuildInputs compareInputs(CompareValues values, const ExportPreset& preset, base::Size renderSize);

/// The comparison of `inputs`, with no length cap. Any thread; throws what the composition factory throws.
BuiltComposition buildComparison(const CompareBuildInputs& inputs);

}  // namespace quarrow::app
