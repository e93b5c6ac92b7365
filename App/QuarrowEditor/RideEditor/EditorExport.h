#pragma once

#include "Export/ExportJob.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

/// What a clip export is made from, taken from the model and the item when the export sheet opens, so an
/// edit made while the sheet shows changes the next sheet, never this one.
struct ClipExportValues {
    std::shared_ptr<const Ride> ride;
    ClosedRange clip;  // the item's In–Out, at least 0.5 s long
    OverlayConfig overlay;
    FramingSet framings;
    ImageAdjustments adjust;  // the clip's own with the project look
    std::vector<TextOverlay> texts;
};

/// The values of `item`'s clip export now.
ClipExportValues clipExportValues(const AppModel& model, const RideItem& item);

/// The clip alone at the preset's full size and frame rate, with its safe insets and the framing stored for
/// its shape, and its titles fixed (no live text key). Throws what the composition builder throws. Safe on
/// any thread.
BuiltComposition buildClipExport(const ClipExportValues& values, const ExportPreset& preset);

/// The caption of the clip's export sheet: the ride's name, " · clip ", and the In and Out as clock texts
/// ("Morning loop · clip 1:05–3:40").
std::string clipExportTitle(const RideItem& item);

/// What the ride editor's Export button hands the export sheet: the caption, the stored In–Out length, the
/// ride's name and a builder holding the values of now.
ExportSubject clipExport(const AppModel& model, const RideItem& item);

/// The ride editor's Publish button: asks for new posts of the clip (its first chapter file, In and Out) by
/// setting `newPostRequest`; false, and nothing set, for a ride without chapter files.
bool requestClipPosts(AppModel& model, const RideItem& item);

}  // namespace quarrow::app
