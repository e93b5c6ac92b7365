#pragma once

// Rides of their own file paths, timelines and posts for the tests of posts' facts and chapters.

#include "ApplicationModel/ProjectTimeline.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "Support/ModelSamples.h"

#include <string>
#include <vector>

namespace quarrow::app::testing {

/// The instant the generated rides' GPS clock starts.
inline constexpr base::Date kRideStart{1'700'000'000};

/// A ride named `name` of one chapter file "/rides/<name>/GX010001.MP4" (and a second one when
/// `secondChapter`), recorded by a "HERO9 Black", with a GPS fix every second moving north at 10 m/s from
/// `kRideStart` unless `gps` is false.
inline std::shared_ptr<const Ride> pathRide(const std::string& name, double seconds, bool gps = true,
                                            RideExtras extras = {}, double secondChapter = 0) {
    std::vector<Ride::Chapter> chapters;
    chapters.push_back({"/rides/" + name + "/GX010001.MP4", nullptr, 0, seconds, {}, std::nullopt});
    if (secondChapter > 0) {
        chapters.push_back({"/rides/" + name + "/GX020001.MP4", nullptr, seconds, secondChapter, {}, std::nullopt});
    }
    Telemetry telemetry;
    telemetry.deviceName = "HERO9 Black";
    if (gps) {
        telemetry.gps = fixes(0, seconds + secondChapter);
        telemetry.source = Telemetry::Source::gopro;
        telemetry.utcAtZero = kRideStart;
    }
    return std::make_shared<const Ride>(name, std::move(chapters), base::Size{1920, 1080}, media::Transform{}, 30,
                                        std::nullopt, std::move(telemetry), std::nullopt, 0, std::move(extras));
}

inline std::string firstPath(const RideItem& item) { return item.ride()->chapters().front().url.string(); }

/// Adds a parked timeline after the active one and gives its id.
inline base::Uuid parkTimeline(AppModel& model, const std::string& name, std::vector<TimelineClip> clips,
                               ClipTransition transition = {}) {
    auto timeline = ProjectTimeline::fresh(base::Uuid::random(), name);
    timeline.clips = std::move(clips);
    timeline.transition = transition;
    auto all = model.timelines();
    all.push_back(timeline);
    model.setTimelines(std::move(all));
    return timeline.id;
}

/// A post of that source, its facts over the whole rides unless `scope` says otherwise.
inline PublishPost postOf(PublishPost::Source source, FactScope scope = FactScope::ride,
                          std::optional<base::Uuid> timelineID = std::nullopt,
                          PublishPlatform platform = PublishPlatform::youtube) {
    PublishPost post("Day 1", platform, std::move(source));
    post.scope = scope;
    post.timelineID = timelineID;
    return post;
}

}  // namespace quarrow::app::testing
