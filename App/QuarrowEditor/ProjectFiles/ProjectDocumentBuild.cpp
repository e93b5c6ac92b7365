#include "ApplicationModel/AppModel.h"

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

ProjectDocument AppModel::makeDocument(bool bookmarks) const {
    ProjectDocument document;
    for (const auto& item : rides_) {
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
            entry.activity = position(activities_, link->activityID);
            entry.alignment = link->alignment;
            if (item->activityGPS()) entry.activityGPS = true;
        }
        if (item->clockCorrection() != 0) entry.clockCorrection = item->clockCorrection();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        document.rides.push_back(std::move(entry));
    }
    for (const auto& item : activities_) {
        ProjectDocument::ActivityEntry entry;
        entry.path = item->url().string();
        if (item->timeShift() != 0) entry.timeShift = item->timeShift();
        document.activities.push_back(std::move(entry));
    }
    for (const auto& item : photos_) {
        ProjectDocument::PhotoEntry entry;
        entry.path = item->photo()->url().string();
        entry.duration = item->duration();
        entry.slowZoom = item->slowZoom();
        if (!item->framings().byShape.empty()) entry.framings = item->framings();
        if (!item->adjust().isIdentity()) entry.adjust = item->adjust();
        document.photos.push_back(std::move(entry));
    }

    ProjectDocument::CompareEntry compare;
    compare.a = position(rides_, compareAID_);
    compare.b = position(rides_, compareBID_);
    compare.mode = compareMode_;
    compare.names = {nameA_, nameB_};
    compare.sync = compareSync_;
    if (auto marks = compareMarks(); !marks.empty()) compare.marks = std::move(marks);
    if (auto framings = compareFramings();
        std::any_of(framings.begin(), framings.end(), [](const FramingSet& set) { return !set.byShape.empty(); }))
        compare.framings = std::move(framings);
    compare.layout = std::string(base::storedText(compareLayout_));
    document.compare = std::move(compare);

    if (!look_.isIdentity()) document.look = look_;
    document.bike = projectBike_;

    std::vector<ProjectDocument::TimelineEntry> entries;
    for (const auto& timeline : timelines_)
        entries.push_back(timelineEntry(timeline.id == activeTimelineID_ ? currentTimeline() : timeline, bookmarks));
    document.timelines = entries;
    document.activeTimelineID = activeTimelineID_;
    if (!entries.empty()) return document.showing(entries.front());
    return document;
}

}  // namespace quarrow::app
