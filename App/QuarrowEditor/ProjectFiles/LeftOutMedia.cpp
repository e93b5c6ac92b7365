#include "ProjectFiles/LeftOutMedia.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace quarrow::app {

namespace {

using Index = std::optional<std::int64_t>;

/// The document indexes below `count` that `loaded` lacks, in order.
std::vector<std::size_t> leftOf(std::size_t count, const std::map<std::size_t, base::Uuid>& loaded) {
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < count; ++i)
        if (!loaded.contains(i)) left.push_back(i);
    return left;
}

/// Where each left-out entry goes: after the `base` entries the document holds now.
std::map<std::size_t, std::int64_t> appendedAt(const std::vector<std::size_t>& left, std::size_t base) {
    std::map<std::size_t, std::int64_t> at;
    for (std::size_t j = 0; j < left.size(); ++j) at.emplace(left[j], static_cast<std::int64_t>(base + j));
    return at;
}

/// The new index of document index `index`, when `at` names one.
Index lookUp(const std::map<std::size_t, std::int64_t>& at, Index index) {
    if (!index || *index < 0) return std::nullopt;
    const auto found = at.find(static_cast<std::size_t>(*index));
    if (found == at.end()) return std::nullopt;
    return found->second;
}

std::optional<std::size_t> keyIndex(const std::string& key) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return index;
}

/// The titles `was` kept for left-out items, under their new keys, added to `now`.
void restoreTexts(std::optional<IndexTextMap>& now, const std::optional<IndexTextMap>& was,
                  const std::map<std::size_t, std::int64_t>& at) {
    if (!was) return;
    for (const auto& [key, texts] : *was) {
        const auto index = keyIndex(key);
        if (!index) continue;
        const auto found = at.find(*index);
        if (found == at.end()) continue;
        if (!now) now.emplace();
        now->insert_or_assign(std::to_string(found->second), texts);
    }
}

}  // namespace

LeftOutMedia::LeftOutMedia(ProjectDocument opened, const std::map<std::size_t, Id>& rides,
                           const std::map<std::size_t, Id>& photos, const std::map<std::size_t, Id>& activities,
                           std::set<Id> songsOf)
    : opened_(std::move(opened)),
      rides_(rides),
      photos_(photos),
      activities_(activities),
      leftRides_(leftOf(opened_.rides.size(), rides)),
      leftPhotos_(leftOf(opened_.photos.size(), photos)),
      leftActivities_(leftOf(opened_.activities.size(), activities)),
      songsOf_(std::move(songsOf)) {}

bool LeftOutMedia::empty() const {
    return leftRides_.empty() && leftPhotos_.empty() && leftActivities_.empty() && songsOf_.empty();
}

ProjectDocument LeftOutMedia::restored(ProjectDocument document, const std::vector<Id>& rideIDs,
                                       const std::vector<Id>& activityIDs) const {
    if (empty()) return document;
    const auto rideAt = appendedAt(leftRides_, document.rides.size());
    const auto photoAt = appendedAt(leftPhotos_, document.photos.size());
    auto activityAt = appendedAt(leftActivities_, document.activities.size());
    const auto positionOf = [](const std::vector<Id>& ids, const Id& id) -> Index {
        const auto found = std::find(ids.begin(), ids.end(), id);
        if (found == ids.end()) return std::nullopt;
        return static_cast<std::int64_t>(found - ids.begin());
    };
    // Loaded activities are where the project holds them now; one it no longer holds takes no link back.
    for (const auto& [index, id] : activities_)
        if (const auto now = positionOf(activityIDs, id)) activityAt.emplace(index, *now);

    for (const auto index : leftActivities_) document.activities.push_back(opened_.activities[index]);
    // Loaded rides keep their links to activities that were left out: the project could not make them.
    for (const auto& [index, id] : rides_) {
        const auto now = positionOf(rideIDs, id);
        const auto& was = opened_.rides[index];
        if (!now || static_cast<std::size_t>(*now) >= document.rides.size()) continue;
        auto& entry = document.rides[static_cast<std::size_t>(*now)];
        if (entry.activity || !was.activity || !was.alignment || *was.activity < 0) continue;
        const auto left =
            std::find(leftActivities_.begin(), leftActivities_.end(), static_cast<std::size_t>(*was.activity));
        if (left == leftActivities_.end()) continue;
        entry.activity = lookUp(activityAt, was.activity);
        entry.alignment = was.alignment;
        entry.activityGPS = was.activityGPS;
    }
    for (const auto index : leftRides_) {
        auto entry = opened_.rides[index];
        entry.activity = lookUp(activityAt, entry.activity);
        if (!entry.activity) {
            entry.alignment.reset();
            entry.activityGPS.reset();
        }
        document.rides.push_back(std::move(entry));
    }
    for (const auto index : leftPhotos_) document.photos.push_back(opened_.photos[index]);

    if (opened_.compare && document.compare) {
        auto& compare = *document.compare;
        if (!compare.a) compare.a = lookUp(rideAt, opened_.compare->a);
        if (const auto b = lookUp(rideAt, opened_.compare->b); !compare.b && b && b != compare.a) compare.b = b;
    }

    // A clip was left out when the item it names was: a photo it names decides, else its ride.
    const auto leftOutClip = [&](ClipEntry clip) -> std::optional<ClipEntry> {
        if (clip.photo) {
            const auto at = lookUp(photoAt, clip.photo);
            if (!at) return std::nullopt;
            clip.photo = at;
            clip.ride.reset();
            return clip;
        }
        const auto at = lookUp(rideAt, clip.ride);
        if (!at) return std::nullopt;
        clip.ride = at;
        return clip;
    };
    if (!document.timelines) return document;
    const auto openedTimelines = opened_.allTimelines();
    for (auto& timeline : *document.timelines) {
        const auto was = std::find_if(openedTimelines.begin(), openedTimelines.end(),
                                      [&](const TimelineEntry& entry) { return entry.id == timeline.id; });
        if (was == openedTimelines.end()) continue;
        // Each left-out clip goes back after as many of the timeline's clips as stood before it in the file.
        std::vector<ClipEntry> clips;
        std::size_t kept = 0;
        for (const auto& clip : was->clips) {
            if (auto left = leftOutClip(clip))
                clips.push_back(std::move(*left));
            else if (kept < timeline.clips.size())
                clips.push_back(timeline.clips[kept++]);
        }
        clips.insert(clips.end(), timeline.clips.begin() + static_cast<std::ptrdiff_t>(kept), timeline.clips.end());
        timeline.clips = std::move(clips);
        restoreTexts(timeline.rideTexts, was->rideTexts, rideAt);
        restoreTexts(timeline.photoTexts, was->photoTexts, photoAt);
        if (!timeline.music && was->music && songsOf_.contains(timeline.id)) timeline.music = was->music;
    }
    if (!document.timelines->empty()) document = document.showing(document.timelines->front());
    return document;
}

}  // namespace quarrow::app
