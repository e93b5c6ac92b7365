#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/StoredEnum.h"

#include <algorithm>

namespace quarrow::app {

namespace {

template <class Items>
std::optional<std::int64_t> position(const Items& items, const std::optional<base::Uuid>& id) {
    if (!id) return std::nullopt;
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->id() == *id; });
    if (found == items.end()) return std::nullopt;
    return static_cast<std::int64_t>(found - items.begin());
}

}  // namespace

ProjectDocument ProjectSession::makeDocument(bool bookmarks) const {
    ProjectDocument document;
    for (const auto& item : model_.rides()) {
        ProjectDocument::RideEntry entry;
        const auto& ride = *item->ride();
        for (const auto& url : ride.urls()) entry.paths.push_back(url.string());
        // Linux makes no bookmarks: a ride's list is written empty, the other entries leave theirs out.
        if (bookmarks) entry.bookmarks = std::vector<Bookmark>();
        if (ride.gpxURL()) entry.gpx = ride.gpxURL()->string();
        entry.gpxOffset = ride.gpxOffset();
        entry.clipStart = item->clipStart();
        entry.clipEnd = item->clipEnd();
        if (!item->framings().byShape.empty()) entry.framings = item->framings();
        if (const auto& link = item->link()) {
            entry.activity = position(model_.activities(), link->activityID);
            entry.alignment = link->alignment;
            if (item->activityGPS()) entry.activityGPS = true;
        }
        if (item->clockCorrection() != 0) entry.clockCorrection = item->clockCorrection();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        document.rides.push_back(std::move(entry));
    }
    for (const auto& item : model_.activities()) {
        ProjectDocument::ActivityEntry entry;
        entry.path = item->url().string();
        if (item->timeShift() != 0) entry.timeShift = item->timeShift();
        document.activities.push_back(std::move(entry));
    }
    for (const auto& item : model_.photos()) {
        ProjectDocument::PhotoEntry entry;
        entry.path = item->photo()->url().string();
        entry.duration = item->duration();
        entry.slowZoom = item->slowZoom();
        if (!item->framings().byShape.empty()) entry.framings = item->framings();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        document.photos.push_back(std::move(entry));
    }

    ProjectDocument::CompareEntry compare;
    compare.a = position(model_.rides(), model_.compareAID());
    compare.b = position(model_.rides(), model_.compareBID());
    compare.mode = model_.compareMode();
    compare.names = {model_.nameA(), model_.nameB()};
    compare.sync = model_.compareSync();
    if (auto marks = model_.compareMarks(); !marks.empty()) compare.marks = std::move(marks);
    if (auto framings = model_.compareFramings();
        std::any_of(framings.begin(), framings.end(), [](const FramingSet& set) { return !set.byShape.empty(); }))
        compare.framings = std::move(framings);
    compare.layout = std::string(base::storedText(model_.compareLayout()));
    document.compare = std::move(compare);

    if (!model_.look().isIdentity()) document.look = model_.look();
    document.bike = model_.projectBike();

    std::vector<ProjectDocument::TimelineEntry> entries;
    for (const auto& timeline : model_.timelines())
        entries.push_back(timelineEntry(
            timeline.id == model_.activeTimelineID() ? TimelineSet::of(model_).currentTimeline() : timeline,
            bookmarks));
    document.timelines = entries;
    document.activeTimelineID = model_.activeTimelineID();
    if (!entries.empty()) return document.showing(entries.front());
    return document;
}

}  // namespace quarrow::app
