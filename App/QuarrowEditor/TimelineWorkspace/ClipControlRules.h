#pragma once

// What the controls of the selected timeline clip show and write, free of widgets: the header's detail
// lines, beat note, help texts and enabled buttons, and the edits the trimmer and the photo clip editor
// make through the clip in the active timeline. GUI thread only, like the model.

#include "ApplicationModel/ModelRecords.h"
#include "Inspectors/ClipEffect.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

namespace clipcontrols {

/// A ride clip's detail line: the ride's name · its start–end · its source length, then " · plays " and the
/// play length when its speed changes or freeze frames change how long it plays ("ride · 0:12.3–0:20.0 ·
/// 0:07.7"). Without the ride, "Missing" stands for its name.
std::string rideDetail(const AppModel& model, const TimelineClip& clip);
/// A photo clip's detail line: the photo's name · photo · its show time.
std::string photoDetail(const AppModel& model, const TimelineClip& clip);

/// "plays 0:03.5 on the beat" when the timeline's beat snapping changed clip `index`'s play length by
/// more than 0.05 s; none otherwise and for an index off the timeline.
std::optional<std::string> beatNote(const AppModel& model, std::size_t index);

/// The Adjust button's help: "photo" or "video" by the clip's source.
std::string adjustHelp(const AppModel& model, const TimelineClip& clip);

/// Which of Move left and Move right can act on clip `index` of `count` clips.
struct MoveButtons {
    bool left = false;
    bool right = false;

    friend bool operator==(const MoveButtons&, const MoveButtons&) = default;
};
MoveButtons moveButtons(std::size_t index, std::size_t count);

/// Writes a changed copy of a clip back over the clip with its id in the active timeline; nothing when it
/// left the timeline meanwhile.
void writeClip(AppModel& model, const TimelineClip& clip);
/// The trim strip's handles: the clip's start and end become the range's bounds, unclamped (the strip keeps
/// them inside the ride).
void setClipRange(AppModel& model, const base::Uuid& clipID, ClosedRange range);
/// The photo clip editor's show time: the clip then starts at 0 and ends at `seconds`.
void setPhotoClipDuration(AppModel& model, const base::Uuid& clipID, double seconds);
void setSlowZoom(AppModel& model, const base::Uuid& clipID, bool on);

/// The bars of a clip's effects on the trimmer's strip, in the effects list's order.
std::vector<EffectMark> effectMarks(const TimelineClip& clip);
/// An effect's bar dragged on the trimmer's strip: the clip's effect with that id gets the range (an instant
/// its lower bound); an id none of its effects has changes nothing.
void moveEffect(AppModel& model, const base::Uuid& clipID, const base::Uuid& effectID, ClosedRange range);

/// A text bar dragged on the trimmer's strip: the ride's text with that id gets the range's start and end;
/// an id none of its texts has changes nothing.
void setTextRange(RideItem& ride, const base::Uuid& textID, ClosedRange range);

}  // namespace clipcontrols
}  // namespace quarrow::app
