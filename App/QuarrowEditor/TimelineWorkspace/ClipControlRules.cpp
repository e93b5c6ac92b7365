/*
 * Builds the texts and button states for the selected clip and writes its edits back to the model.
 * The texts are computed from the model on each call, with names and play lengths taken from the
 * timeline set. Edits to a clip all go through one helper that finds it by id, changes a copy of
 * the timeline and sets the whole list back. Text overlays are the exception: they belong to the
 * ride and are written there.
 */
#include "TimelineWorkspace/ClipControlRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarrow::app::clipcontrols {
namespace {

// Beat snapping that moves a cut by no more than this leaves the clip unremarked.
constexpr double kBeatNoteThreshold = 0.05;

std::string clock(double seconds) { return TimeFormat::clock(seconds, true); }

// The callback works on a copy, so the model sees a single setTimeline once the change is
// complete, and none at all when the id is not found. The reference it receives is valid only
// during the call.
void editClip(AppModel& model, const base::Uuid& clipID, const std::function<void(TimelineClip&)>& change) {
    auto clips = model.timeline();
    const auto found = std::ranges::find(clips, clipID, &TimelineClip::id);
    if (found == clips.end()) return;
    change(*found);
    model.setTimeline(std::move(clips));
}

}  // namespace

std::string rideDetail(const AppModel& model, const TimelineClip& clip) {
    const TimelineSet& set = TimelineSet::of(model);
    std::string text = set.sourceName(clip).value_or("Missing") + " · " + clock(clip.start) + "–" + clock(clip.end) +
                       " · " + clock(clip.end - clip.start);
    // The length before this is plain end minus start and ignores effects, so the real play length
    // is added only when effects alter time.
    if (clip.effects.changesTime()) text += " · plays " + clock(set.playLength(clip));
    return text;
}

std::string photoDetail(const AppModel& model, const TimelineClip& clip) {
    return TimelineSet::of(model).sourceName(clip).value_or("Missing") + " · photo · " + clock(clip.end - clip.start);
}

std::optional<std::string> beatNote(const AppModel& model, std::size_t index) {
    const TimelineSet& set = TimelineSet::of(model);
    const auto lengths = set.timelineDurations();
    // The index is used on both lists, which come from separate calls, so it is checked against
    // each.
    if (index >= lengths.size() || index >= model.timeline().size()) return std::nullopt;
    // A clip of 3.46 s snapped to 3.5 s moved by 0.04 s and gets no note; one snapped from 3.2 s
    // does.
    if (!(std::abs(lengths[index] - set.playLength(model.timeline()[index])) > kBeatNoteThreshold)) {
        return std::nullopt;
    }
    return "plays " + clock(lengths[index]) + " on the beat";
}

std::string adjustHelp(const AppModel& model, const TimelineClip& clip) {
    return std::string("Exposure, colour, looks and Straighten for this ") +
           (model.photo(clip.sourceID) ? "photo" : "video") + " (in Edit)";
}

// Adding 1 to the index avoids count - 1, which would wrap around for an unsigned count of 0. A
// single clip can move neither way.
MoveButtons moveButtons(std::size_t index, std::size_t count) { return {index > 0, index + 1 < count}; }

void writeClip(AppModel& model, const TimelineClip& clip) {
    // The stored clip is replaced whole, so the copy passed in must carry the current value of
    // every field, not just the changed one.
    editClip(model, clip.id, [&](TimelineClip& stored) { stored = clip; });
}

void setClipRange(AppModel& model, const base::Uuid& clipID, ClosedRange range) {
    editClip(model, clipID, [&](TimelineClip& clip) {
        clip.start = range.lower;
        clip.end = range.upper;
    });
}

// With the start at 0 the end equals the show time, which is what the detail line gets from end
// minus start.
void setPhotoClipDuration(AppModel& model, const base::Uuid& clipID, double seconds) {
    editClip(model, clipID, [&](TimelineClip& clip) {
        clip.start = 0;
        clip.end = seconds;
    });
}

void setSlowZoom(AppModel& model, const base::Uuid& clipID, bool on) {
    editClip(model, clipID, [&](TimelineClip& clip) { clip.slowZoom = on; });
}

std::vector<EffectMark> effectMarks(const TimelineClip& clip) {
    std::vector<EffectMark> marks;
    for (const ClipEffect& effect : clipEffects::all(clip.effects)) marks.push_back(effect.mark());
    return marks;
}

void moveEffect(AppModel& model, const base::Uuid& clipID, const base::Uuid& effectID, ClosedRange range) {
    // An unknown effect id still sets the timeline back, with the clip as it was; only an unknown
    // clip id skips that.
    editClip(model, clipID, [&](TimelineClip& clip) { clipEffects::move(clip.effects, effectID, range); });
}

// The range is stored as given, with no clamping or check of its order. The iterator points into
// the local list, so both bounds are written before the list is moved into the ride.
void setTextRange(RideItem& ride, const base::Uuid& textID, ClosedRange range) {
    auto texts = ride.texts();
    const auto found = std::ranges::find(texts, textID, &TextOverlay::id);
    if (found == texts.end()) return;
    found->start = range.lower;
    found->end = range.upper;
    ride.setTexts(std::move(texts));
}

}  // namespace quarrow::app::clipcontrols
