// bench-app-model: what the views ask the application model on every redraw, and the rebuild of a ride linked
// to an activity, on a generated project; or the sidebar texts of real files.
//
//   bench-app-model
//       20 rides of an hour (made in memory from one made-up outing), 500 clips of them (about 50 minutes)
//       on the active timeline, every other one with a speed change, on an hour-long 120 BPM mix whose beats
//       the cuts snap to, and 10 parked timelines of 50 clips, each on a 5-minute song. One line:
//         model clips=<n> durations_ms=<median> segments_ms=<median> summaries_ms=<median> link_hour_ms=<median>
//       durations: the active timeline's clip lengths; segments: its montage segments at 1920 × 1080;
//       summaries: the summary of every timeline; link_hour: an hour ride tied to the outing's activity with
//       its GPS, the effective ride rebuilt as the GUI thread does it. Goals: the first three under 2 ms,
//       the last under 16 ms.
//   bench-app-model FILE...
//       one line per file, by its kind (a camera chapter is read with the other chapters of its recording):
//         ride <file> summary="<summary>" samples=<n> segments=<n>
//         activity <file> summary="<summary>" metrics="<metrics>"
//         photo <file> summary="<summary>"
//       or "<file>: <error>" when it cannot be read.
#include "ApplicationModel/AppModel.h"

#include "AppBench.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Measure.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using bench::MemoryStore;

/// A song of `seconds` at 120 beats a minute, as the beat detector would describe it.
MusicBed clickSong(double seconds) {
    MusicBed song;
    song.duration = seconds;
    song.analysis.duration = seconds;
    song.analysis.bpm = 120;
    for (double beat = 0; beat < seconds; beat += 0.5) song.analysis.beats.push_back(beat);
    return song;
}

std::vector<TimelineClip> clipsOf(const AppModel::Items<RideItem>& rides, int count) {
    std::vector<TimelineClip> clips;
    for (int i = 0; i < count; ++i) {
        TimelineClip clip;
        clip.sourceID = rides[static_cast<std::size_t>(i) % rides.size()]->id();
        clip.start = 7.0 * i;
        clip.end = clip.start + 3.1 + (i % 5);
        if (i % 2 == 0)
            clip.effects.speeds.emplace_back(base::Uuid::random(), clip.start + 1, clip.start + 2.5, 0.5, 0.4);
        if (i % 7 == 0) clip.transition = ClipTransition(TransitionKind::dissolve, 0.5);
        clips.push_back(std::move(clip));
    }
    return clips;
}

void generated() {
    TimerScheduler scheduler;
    MemoryStore store;
    AppModel model(scheduler, store);
    const testing::SyntheticOuting outing(3600, 2024);
    auto recording = testing::ClipRecording::at(0, 3600);
    recording.motion = false;
    AppModel::Items<RideItem> rides;
    for (int i = 0; i < 20; ++i) rides.push_back(std::make_shared<RideItem>(outing.ride(recording)));
    model.setRides(rides);

    MusicSettings snapped;
    snapped.snap = BeatSnap::beat;
    std::vector<ProjectTimeline> timelines{model.timelines()};
    for (int i = 0; i < 10; ++i) {
        auto parked = ProjectTimeline::fresh(base::Uuid::random(), "Timeline " + std::to_string(i + 2));
        parked.clips = clipsOf(rides, 50);
        parked.music = clickSong(300);
        parked.musicSettings = snapped;
        timelines.push_back(std::move(parked));
    }
    model.setTimelines(std::move(timelines));
    model.setTimeline(clipsOf(rides, 500));
    model.setMusic(clickSong(3600));
    model.setMusicSettings(snapped);

    std::size_t checked = 0;
    const double durationsMs =
        bench::medianMilliseconds([&] { checked += TimelineSet::of(model).timelineDurations().size(); }, 21);
    const double segmentsMs = bench::medianMilliseconds(
        [&] {
            checked += TimelineSet::of(model).segments(TimelineSet::of(model).currentTimeline(), {1920, 1080}).size();
        },
        21);
    const double summariesMs = bench::medianMilliseconds(
        [&] {
            for (const auto& timeline : model.timelines()) checked += TimelineSet::of(model).summary(timeline.id).clips;
        },
        21);

    const auto activity = std::make_shared<const Activity>(outing.activity());
    const DataLink link{base::Uuid::random(),
                        {0, ActivityAlignment::Method::gpsClock, std::nullopt, 0.0, std::nullopt}};
    const auto& hour = rides.front();
    hour->setActivityGPS(true);
    const double linkMs = bench::medianMilliseconds([&] { hour->apply(link, activity, UnitSystem::metric); }, 11);
    if (hour->ride()->telemetry().source != Telemetry::Source::activity || checked == 0) {
        throw std::runtime_error("the hour ride did not take the activity's GPS");
    }
    std::printf("%s\n",
                base::formatted("model clips=%d durations_ms=%.3f segments_ms=%.3f summaries_ms=%.3f link_hour_ms=%.2f",
                                model.timeline().size(), durationsMs, segmentsMs, summariesMs, linkMs)
                    .c_str());
}

void describe(const std::filesystem::path& file) {
    const std::string name = file.string();
    try {
        if (ActivityFile::isActivityFile(file)) {
            const ActivityItem item(file, std::make_shared<const Activity>(ActivityFile::load(file)));
            std::printf("activity %s summary=\"%s\" metrics=\"%s\"\n", name.c_str(),
                        item.summary(UnitSystem::metric).c_str(), item.metricsText().c_str());
        } else if (Photo::isPhotoFile(file)) {
            const PhotoItem item(Photo::load(file));
            std::printf("photo %s summary=\"%s\"\n", name.c_str(), item.summary().c_str());
        } else {
            // A chapter stands for its whole recording, as the import groups it.
            const RideItem item(Ride::load(Ride::goproChapters(file)));
            int segments = 0;
            for (const auto& sample : item.speedSamples()) segments = std::max(segments, sample.segment);
            std::printf("ride %s summary=\"%s\" samples=%zu segments=%d\n", name.c_str(),
                        item.summary(UnitSystem::metric).c_str(), item.speedSamples().size(), segments);
        }
    } catch (const std::exception& error) {
        std::printf("%s: %s\n", name.c_str(), error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        if (argc < 2) {
            generated();
        } else {
            for (int i = 1; i < argc; ++i) describe(argv[i]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-model: %s\n", error.what());
        return 1;
    }
    return 0;
}
