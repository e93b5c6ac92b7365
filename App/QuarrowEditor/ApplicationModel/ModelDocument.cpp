/*
 * Turns the state of the model into the document that is stored for a project. Items refer to each
 * other by id in memory but by list position in the document, so `position` translates each
 * reference, and rides, activities and photos are written in the very order of the model's lists.
 * `projectDocument` gathers the items, the comparison and the timelines, using `timelineEntry` for
 * each timeline, and `projectFiles` reuses it to list the paths. `HeldTimes` runs through the
 * first two: it supplies times and clips that the document keeps although the model shows
 * something else.
 */
#include "ApplicationModel/ModelDocument.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Project/MediaIdentity.h"

#include <algorithm>
#include <tuple>

namespace quarrow::app {

namespace {

// Gives the zero-based index of the item with this id, so the third ride is 2. No id and an id not
// in the list both give none.
template <class Items>
std::optional<std::int64_t> position(const Items& items, const std::optional<base::Uuid>& id) {
    if (!id) return std::nullopt;
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->id() == *id; });
    if (found == items.end()) return std::nullopt;
    return static_cast<std::int64_t>(found - items.begin());
}

}  // namespace

// Gives back the times that were set as long as the shown ones are untouched. With 0 to 8 shown
// for a set 0 to 20, asking for 0 to 8 gives 0 to 20, but after an edit to 0 to 5 the edit is
// written. The comparison is exact, so callers must pass the shown values unrounded.
std::pair<double, double> HeldTimes::written(const base::Uuid& id, double start, double end) const {
    const auto found = spans.find(id);
    if (found == spans.end() || found->second.shownStart != start || found->second.shownEnd != end) return {start, end};
    return {found->second.setStart, found->second.setEnd};
}

// Builds the clip list in timeline order and weaves the held-out clips back in beside the clips
// they followed. A clip whose source is neither a photo nor a ride of the model gets no entry.
ProjectDocument::TimelineEntry timelineEntry(const AppModel& model, const ProjectTimeline& timeline,
                                             const HeldTimes& held) {
    ProjectDocument::TimelineEntry entry;
    entry.id = timeline.id;
    entry.name = timeline.name;
    entry.presetID = timeline.presetID;
    entry.overlay = timeline.overlay;
    entry.transition = timeline.transition;
    entry.metrics = timeline.metrics;
    // Appends this timeline's held-out clips that followed `after`, in the order they are held;
    // those whose ride has left the model are dropped.
    const auto heldOut = [&](const std::optional<base::Uuid>& after) {
        for (const auto& out : held.out) {
            if (out.timeline != timeline.id || out.after != after) continue;
            if (const auto ride = position(model.rides(), out.ride)) {
                entry.clips.push_back(out.entry);
                // The stored entry may carry an outdated index, so it is replaced by the ride's
                // present one.
                entry.clips.back().ride = *ride;
            }
        }
    };
    // Clips held out with nothing before them come first, hence ahead of the loop.
    heldOut(std::nullopt);
    for (const auto& clip : timeline.clips) {
        const auto framings = clip.framings.byShape.empty() ? std::nullopt : std::optional(clip.framings);
        if (const auto photo = position(model.photos(), clip.sourceID)) {
            // A photo clip is stored by its length alone: one from 4 to 9 is written as 5.
            entry.clips.push_back(
                ClipEntry::forPhoto(*photo, clip.end - clip.start, framings, clip.slowZoom, clip.transition));
        } else if (const auto ride = position(model.rides(), clip.sourceID)) {
            const auto [start, end] = held.written(clip.id, clip.start, clip.end);
            entry.clips.push_back(ClipEntry::forRide(*ride, start, end, framings, clip.transition, clip.effects));
        }
        // Called for a clip that got no entry as well, so what followed it keeps its place.
        heldOut(clip.id);
    }
    // Those whose clip the rider took out go last.
    for (const auto& out : held.out) {
        // Clips with no predecessor were written at the start, and those whose predecessor is
        // still there were written in the loop; skipping both keeps any from being written twice.
        if (out.timeline != timeline.id || !out.after) continue;
        const bool there = std::any_of(timeline.clips.begin(), timeline.clips.end(),
                                       [&](const TimelineClip& clip) { return clip.id == *out.after; });
        if (there) continue;
        if (const auto ride = position(model.rides(), out.ride)) {
            entry.clips.push_back(out.entry);
            entry.clips.back().ride = *ride;
        }
    }
    // Rekeys texts from item id to list index written as text, so those of the third ride go under
    // "2". Empty texts are left out, and a map with none left is not stored at all.
    const auto textMap = [&](const auto& items) -> std::optional<IndexTextMap> {
        IndexTextMap map;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto found = timeline.texts.find(items[i]->id());
            if (found != timeline.texts.end() && !found->second.empty()) map[std::to_string(i)] = found->second;
        }
        if (map.empty()) return std::nullopt;
        return map;
    };
    entry.rideTexts = textMap(model.rides());
    entry.photoTexts = textMap(model.photos());
    // A fade of zero leaves the field unset.
    if (timeline.startFade > 0) entry.startFade = timeline.startFade;
    if (timeline.endFade > 0) entry.endFade = timeline.endFade;
    if (timeline.music) {
        // Linux makes no bookmarks: the path alone finds the song again.
        entry.music = MusicEntry{timeline.music->url.string(), std::nullopt, timeline.musicSettings};
    }
    return entry;
}

// Fills the item lists first, then the comparison, then the timelines. Optional fields are set
// only where the value differs from its neutral one, such as a zero shift or an identity
// adjustment.
ProjectDocument projectDocument(const AppModel& model, bool bookmarks, const HeldTimes& held) {
    ProjectDocument document;
    for (const auto& item : model.rides()) {
        ProjectDocument::RideEntry entry;
        // The recording as loaded, with its track: the activity's GPS the ride may show in its place is no file.
        const auto& ride = *item->cameraRide();
        for (const auto& url : ride.urls()) entry.paths.push_back(url.string());
        // Linux makes no bookmarks: a ride's list is written empty, the other entries leave theirs out.
        if (bookmarks) entry.bookmarks = std::vector<Bookmark>();
        if (ride.gpxURL()) entry.gpx = ride.gpxURL()->string();
        entry.gpxOffset = ride.gpxOffset();
        // The ride's own trim goes through the same lookup as timeline clips, here under the
        // ride's id.
        std::tie(entry.clipStart, entry.clipEnd) = held.written(item->id(), item->clipStart(), item->clipEnd());
        if (!item->framings().byShape.empty()) entry.framings = item->framings();
        if (const auto& link = item->link()) {
            // None when the linked activity is not in the model, while the alignment is written
            // all the same.
            entry.activity = position(model.activities(), link->activityID);
            entry.alignment = link->alignment;
            if (item->activityGPS()) entry.activityGPS = true;
        }
        if (item->clockCorrection() != 0) entry.clockCorrection = item->clockCorrection();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        noteFacts(entry, ride);
        document.rides.push_back(std::move(entry));
    }
    for (const auto& item : model.activities()) {
        ProjectDocument::ActivityEntry entry;
        entry.path = item->url().string();
        if (item->timeShift() != 0) entry.timeShift = item->timeShift();
        // The facts come from the original activity, the one `MediaRecheck` judges its file
        // against.
        noteFacts(entry, *item->original());
        document.activities.push_back(std::move(entry));
    }
    for (const auto& item : model.photos()) {
        ProjectDocument::PhotoEntry entry;
        entry.path = item->photo()->url().string();
        entry.duration = item->duration();
        entry.slowZoom = item->slowZoom();
        if (!item->framings().byShape.empty()) entry.framings = item->framings();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        noteFacts(entry, *item->photo());
        document.photos.push_back(std::move(entry));
    }

    ProjectDocument::CompareEntry compare;
    // Either side stays empty when its id is unset or names no ride in the list.
    compare.a = position(model.rides(), model.compareAID());
    compare.b = position(model.rides(), model.compareBID());
    compare.mode = model.compareMode();
    compare.names = {model.nameA(), model.nameB()};
    compare.sync = model.compareSync();
    if (auto marks = model.compareMarks(); !marks.empty()) compare.marks = std::move(marks);
    // The list is stored whole as soon as one of its sets has a framing, so the sets keep their
    // positions.
    if (auto framings = model.compareFramings();
        std::any_of(framings.begin(), framings.end(), [](const FramingSet& set) { return !set.byShape.empty(); }))
        compare.framings = std::move(framings);
    compare.layout = std::string(base::storedText(model.compareLayout()));
    document.compare = std::move(compare);

    if (!model.look().isIdentity()) document.look = model.look();
    document.bike = model.projectBike();

    std::vector<ProjectDocument::TimelineEntry> entries;
    // The active timeline is taken from `TimelineSet` in place of its copy in the model's list;
    // the others are written as listed.
    for (const auto& timeline : model.timelines())
        entries.push_back(timelineEntry(
            model, timeline.id == model.activeTimelineID() ? TimelineSet::of(model).currentTimeline() : timeline,
            held));
    // Copied, not moved, because the first entry is still needed below.
    document.timelines = entries;
    document.activeTimelineID = model.activeTimelineID();
    if (!entries.empty()) return document.showing(entries.front());
    return document;
}

// Going through the document keeps this list in step with the paths a save would store. Bookmarks
// are not asked for, since only paths are read.
std::vector<std::filesystem::path> projectFiles(const AppModel& model) {
    std::vector<std::filesystem::path> files;
    for (const auto& path : projectDocument(model, false).storedPaths()) files.emplace_back(path);
    return files;
}

}  // namespace quarrow::app
