#pragma once

// Between the timeline preview's playhead (seconds of the whole montage) and the ride seconds its clips
// show: each ride clip's warp, the composition time that shows a ride moment, where the preview goes when
// a clip, a text or the clip to crop is picked, and the picture lane of the selected clip. Free functions
// over the model that give times and indexes; the view pauses and seeks. GUI thread only, like the model.

#include "ApplicationModel/ModelRecords.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Rides/Composition/LaneGeometry.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrow {
struct BuiltComposition;
}

namespace quarrow::app {

class AppModel;

namespace timeline {

/// The montage schedule of the active timeline: every clip's play length after beat snapping, and the
/// transition into each (its own, else the timeline's default). Worked out afresh at every call, so it
/// always matches the timeline as it is now.
MontageTiming schedule(const AppModel& model);

/// The index of the first clip of the active timeline with that id.
std::optional<std::size_t> clipIndex(const AppModel& model, const std::optional<base::Uuid>& clipID);
/// The index of the selected clip (`selectedClipID`); none without one or when it left the timeline.
std::optional<std::size_t> selectedClipIndex(const AppModel& model);

/// The warp of clip `index` as it plays on `timing`: from the clip's start for its scheduled play length,
/// under its effects, at most to its ride's end. None for photos, clips whose ride is gone and indexes off
/// the timeline or the schedule.
std::optional<ClipWarp> warp(const AppModel& model, const MontageTiming& timing, std::size_t index);

/// The ride time under `playhead` when it lies within clip `index`'s play span (its scheduled start to
/// start + play length, both included); none for photos, gone rides, indexes off the schedule and a
/// playhead elsewhere.
std::optional<double> playheadRideTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                       double playhead);

/// The offset into a clip that shows `rideTime`: its warp's composition time, kept within the warp's
/// length, for a ride time within the warp's source range (1e-9 s of slack at each end); 0 outside it.
double clipOffset(const ClipWarp& warp, double rideTime);

/// Where the preview goes to show `rideTime` of clip `index`: its scheduled start + `clipOffset` + 0.001 s,
/// so that the frame of that moment, not the one before, is drawn. None (nothing happens, the player is not
/// even paused) for photos, gone rides and indexes off the schedule.
std::optional<double> showRideTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                   double rideTime);

/// A ride moment of one clip, kept across rebuilds by clip id (the clip may move meanwhile).
struct ShownMoment {
    base::Uuid clipID;
    double rideTime = 0;

    friend bool operator==(const ShownMoment&, const ShownMoment&) = default;
};

/// The effects of every clip, in timeline order. The view keeps the last list it saw: when a new one
/// differs (an effect added, moved, resized or removed on any clip), the moment the effects editor last
/// showed becomes the one the next rebuild must show (`lastShown` → `pendingShow`).
std::vector<ClipEffects> clipEffects(const std::vector<TimelineClip>& clips);

/// Where a rebuild puts the playhead for a pending moment: the clip's scheduled start + its warp's time for
/// that ride moment + 0.001 s, at most `builtDuration`. None when the clip is gone, has no warp or the
/// ride time lies outside the warp's range (1e-9 s of slack); the rebuild then keeps its own target.
std::optional<double> pendingShowTime(const AppModel& model, const ShownMoment& moment, double builtDuration);

/// The selected clip's index and its picture lane in the built montage. Lanes are made only for the
/// clips the montage keeps (`TimelineSet::makesSegment`), so the k-th lane belongs to the k-th kept clip.
/// None without a composition or a selected clip, for a selected clip the montage dropped, and when the
/// composition has fewer lanes than counted.
struct SelectedLane {
    std::size_t index = 0;
    LaneGeometry lane;
};
std::optional<SelectedLane> selectedLane(const AppModel& model, const BuiltComposition* built);

/// Where showing a lane to crop goes: half its span in, at most 1.5 s, and at least 0.05 s before its
/// end; none for a lane shown throughout.
std::optional<double> laneShowTime(const LaneGeometry& lane);

/// The strip's choice of a clip: it becomes the selected clip and the preview goes to its scheduled start
/// (returned), playing on when it was playing. None, after selecting, for an id off the timeline or the
/// schedule.
std::optional<double> selectFromStrip(AppModel& model, const MontageTiming& timing, const base::Uuid& clipID);

/// Where the text inspector's show of one text of clip `index` goes: a little into the part of the text
/// the clip shows (half of it, at most 0.5 s). A ride clip's texts are ride seconds, mapped through its warp
/// where their ends fall within it; a photo's are seconds into its showing. None (nothing happens) for a
/// ride text outside the clip's range, a photo text that starts after the photo's play length, a gone
/// source and an index off the schedule.
std::optional<double> textShowTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                   const TextOverlay& text);

/// A click on a text box over the preview: the text becomes the selected text, and the first clip whose
/// source holds it and whose play span holds `playhead` becomes the selected clip; without such a clip the
/// clip selection stays. Showing the inspector is the view's part.
void selectText(AppModel& model, const MontageTiming& timing, double playhead, const base::Uuid& textID);

/// The two editing modes over the preview, never both on.
struct PreviewModes {
    bool cropping = false;
    bool movingWidgets = false;

    friend bool operator==(const PreviewModes&, const PreviewModes&) = default;
};

/// What a mode switch asks of the view, besides the new modes: turning cropping on shows the selected
/// clip (`showSelectedClip`) and stops moving widgets; turning widget moving on pauses and stops cropping.
/// Turning either off asks nothing.
struct ModeSwitch {
    PreviewModes modes;
    bool showSelectedClip = false;
    bool pause = false;
};
ModeSwitch setCropping(PreviewModes modes, bool on);
ModeSwitch setMovingWidgets(PreviewModes modes, bool on);

}  // namespace timeline
}  // namespace quarrow::app
