#include "PublishWorkspace/SourceFingerprint.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/MediaIdentity.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quarrow::app {

namespace {

constexpr qsizetype kFingerprintBytes = 12;

using Index = std::optional<std::int64_t>;

// Old index → new for the entries kept, in their order; an index of an entry not kept reads as -1.
class Renumbering {
public:
    template <class Entry>
    std::vector<Entry> keep(std::vector<Entry> entries, const std::set<std::int64_t>& kept) {
        std::vector<Entry> result;
        for (const auto index : kept) {
            if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) continue;
            indexes_[index] = static_cast<std::int64_t>(result.size());
            result.push_back(std::move(entries[static_cast<std::size_t>(index)]));
        }
        return result;
    }
    Index operator()(const Index& index) const {
        if (!index) return index;
        const auto found = indexes_.find(*index);
        return found == indexes_.end() ? -1 : found->second;
    }

private:
    std::map<std::int64_t, std::int64_t> indexes_;
};

// Leaves only the rides and photos the video shows, and the activities of those rides: another imported or
// removed meanwhile changes nothing the video is made of, nor the place by which the kept ones are named.
void keepOnly(ProjectDocument& document, const std::set<std::int64_t>& rides, const std::set<std::int64_t>& photos) {
    Renumbering rideIndex;
    Renumbering photoIndex;
    Renumbering activityIndex;
    document.rides = rideIndex.keep(std::move(document.rides), rides);
    document.photos = photoIndex.keep(std::move(document.photos), photos);
    std::set<std::int64_t> activities;
    for (const auto& ride : document.rides)
        if (ride.activity) activities.insert(*ride.activity);
    document.activities = activityIndex.keep(std::move(document.activities), activities);
    for (auto& ride : document.rides) ride.activity = activityIndex(ride.activity);
    for (auto& clip : document.timeline) {
        clip.ride = rideIndex(clip.ride);
        clip.photo = photoIndex(clip.photo);
    }
    if (document.compare) {
        document.compare->a = rideIndex(document.compare->a);
        document.compare->b = rideIndex(document.compare->b);
    }
}

}  // namespace

std::string sourceFingerprint(ProjectDocument document, const PublishPost& post, const base::Uuid& timelineID) {
    if (document.timelines) {
        const auto& entries = *document.timelines;
        const auto shown = std::find_if(entries.begin(), entries.end(),
                                        [&](const TimelineEntry& entry) { return entry.id == timelineID; });
        if (shown != entries.end()) document = document.showing(*shown);
    }
    document.timelines.reset();
    document.activeTimelineID.reset();
    document.presetID = post.presetID.value_or("");
    // What the files were, noted for telling recordings apart, is no part of what a post shows: a video rendered
    // before the project noted it stays current.
    for (auto& ride : document.rides) ride = withoutFacts(std::move(ride));
    for (auto& photo : document.photos) photo = withoutFacts(std::move(photo));
    for (auto& activity : document.activities) activity = withoutFacts(std::move(activity));

    std::string suffix;
    const auto clearRanges = [&] {
        for (auto& ride : document.rides) {
            ride.clipStart.reset();
            ride.clipEnd.reset();
        }
    };
    std::set<std::int64_t> rides;
    std::set<std::int64_t> photos;
    switch (post.source.kind) {
    case PublishPost::Source::Kind::timeline:
        document.compare.reset();
        for (const auto& clip : document.timeline) {
            if (clip.ride) rides.insert(*clip.ride);
            if (clip.photo) photos.insert(*clip.photo);
        }
        keepOnly(document, rides, photos);
        clearRanges();
        break;
    case PublishPost::Source::Kind::compare:
        document.timeline.clear();
        document.music.reset();
        for (const auto& side :
             {document.compare ? document.compare->a : Index(), document.compare ? document.compare->b : Index()})
            if (side) rides.insert(*side);
        keepOnly(document, rides, photos);
        break;
    case PublishPost::Source::Kind::clip:
        for (std::size_t i = 0; i < document.rides.size(); ++i) {
            const auto& paths = document.rides[i].paths;
            if (!paths.empty() && paths.front() == post.source.path) rides.insert(static_cast<std::int64_t>(i));
        }
        document.timeline.clear();
        document.music.reset();
        document.compare.reset();
        keepOnly(document, rides, photos);
        clearRanges();
        suffix = base::shortestDecimal(post.source.start) + "-" + base::shortestDecimal(post.source.end);
        break;
    }

    std::string bytes;
    try {
        bytes = document.encoded();
    } catch (const std::exception&) {
        // A number that is not finite cannot be written: the range alone still tells clip posts apart.
    }
    bytes += suffix;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.first(kFingerprintBytes).toHex().toStdString();
}

}  // namespace quarrow::app
