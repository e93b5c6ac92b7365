#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Export/CompareComposition.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// Everything the comparison's alignment depends on: a change lines the pair up again.
///
/// The effective rides are held by pointer and compared by identity (an item makes a new `Ride` when what
/// the ride is changes, such as the GPS of a linked activity); a missing side adds nothing. Only ride A's
/// In and Out count, and the marks only in manual sync, where a mark's new id counts as a change.
struct AlignKey {
    std::optional<base::Uuid> a;
    std::optional<base::Uuid> b;
    std::vector<std::shared_ptr<const Ride>> rides;
    double aStart = 0;
    double aEnd = 0;
    RideAlignment::Method sync = RideAlignment::Method::gps;
    std::vector<SyncMark> marks;

    friend bool operator==(const AlignKey&, const AlignKey&) = default;
};

AlignKey alignKey(const AppModel& model);

/// Everything the comparison preview is built from: the alignment's key, and whether the alignment held was
/// made for it (an alignment is used only with the key it was made for, so a change of the pair, of A's
/// section or of the marks builds once their own alignment has come); crop framings are read when a build
/// runs but never rebuild.
struct BuildKey {
    AlignKey align;
    bool aligned = false;
    CompareMode mode = CompareMode::race;
    LayoutChoice layout = LayoutChoice::automatic;
    CompareAudio audio = CompareAudio::a;
    std::vector<std::string> names;  // A's, then B's
    OverlayConfig overlay;
    std::string presetID;
    std::vector<ImageAdjustments> adjust;  // A's, then B's: the clip's own with the project look over them

    friend bool operator==(const BuildKey&, const BuildKey&) = default;
};

/// `aligned`: the alignment held was made for the model's align key now.
BuildKey buildKey(const AppModel& model, bool aligned);

/// The preview's render size for a preset: at most 1280 on the longer side, even sides, never enlarged.
base::Size compareRenderSize(const ExportPreset& preset);

/// The length of the exported comparison: A's section when position-locked; in a race the shorter of A's
/// section and what B has from its start, never negative.
double exportDuration(const RideAlignment& alignment, CompareMode mode);

/// The export sheet's caption: "A vs B · Race (real time)".
std::string exportTitle(const std::string& nameA, const std::string& nameB, CompareMode mode);

}  // namespace quarrow::app
