#pragma once

// The generated project that the application's benchmarks open: 100 rides of 5 minutes, 200 photos, an
// activity, a song; 10 timelines of 60 clips, 500 titles spread over the rides; and an hour of footage in five
// camera chapters to import. The media are made once per build tree (its fixture cache).

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectSamples.h"
#include "Support/FixtureCache.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quarrow::bench {

namespace fs = std::filesystem;

constexpr int kRides = 100;
constexpr int kPhotos = 200;
constexpr int kTimelines = 10;
constexpr int kClipsPerTimeline = 60;
constexpr int kTitles = 500;
constexpr double kRideSeconds = 300;
constexpr int kChapters = 5;
constexpr double kChapterSeconds = 720;
constexpr int kFirstSecondOfDay = 8 * 3600 + 30 * 60;  // the cameras' first fix, 2024-05-01 08:30:00 UTC
constexpr double kLatitude = 46.05;
constexpr double kDegreesPerSecond = 18e-5;  // the chapters' fixes move 1e-5° north at each of 18 a second

/// The file linked to `target` (copied when the two lie on different file systems); nothing writes to it.
inline void place(const fs::path& cached, const fs::path& target) {
    fs::create_directories(target.parent_path());
    std::error_code error;
    fs::create_hard_link(cached, target, error);
    if (error) fs::copy_file(cached, target, fs::copy_options::overwrite_existing);
}

/// The chapter written once into the scratch folder (out of the build tree's fixture cache), then linked.
inline fs::path chapterFile(const testing::CameraChapter& chapter, const fs::path& file) {
    fs::create_directories(file.parent_path());
    testing::writeCameraChapter(file, chapter);
    return file;
}

inline std::string utcText(int secondOfDay) {
    return base::formatted("2024-05-01T%02d:%02d:%02dZ", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

/// The activity the cameras' fixes trace, a minute before the first to a minute after the hour, once a second.
inline void writeActivity(const fs::path& file) {
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench-app-project\"><trk><trkseg>\n";
    for (int t = -60; t <= kChapters * static_cast<int>(kChapterSeconds) + 60; ++t) {
        gpx += base::formatted("<trkpt lat=\"%.8f\" lon=\"14.5\"><ele>300</ele><time>%s</time></trkpt>\n",
                               kLatitude + kDegreesPerSecond * t, utcText(kFirstSecondOfDay + t).c_str());
    }
    gpx += "</trkseg></trk></gpx>\n";
    fs::create_directories(file.parent_path());
    base::writeFileAtomically(file, gpx);
}

struct GeneratedMedia {
    fs::path projectFile;
    std::vector<fs::path> chapters;  // the hour to import
};

/// A large project of `rides` rides and `photos` photos whose files are in place under <folder>/"Bench"/
/// "media": each ride a link to one generated camera chapter of 5 minutes, each photo to one picture.
inline ProjectDocument documentWithMedia(const fs::path& folder, int rides, int photos) {
    const fs::path media = folder / "Bench" / "media";
    testing::CameraChapter rideChapter;
    rideChapter.seconds = kRideSeconds;
    const fs::path ride = chapterFile(rideChapter, folder / "chapters" / "ride.mp4");
    const fs::path photo = testing::cachedFile(
        "photo.jpg", "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360 -frames:v 1 \"$out\"");

    ProjectDocument document = testing::largeDocument(rides, photos, kTimelines, kClipsPerTimeline, kTitles);
    // The sample clips run on past 5 minutes; held to the ride, they open as written.
    for (auto& timeline : *document.timelines) {
        for (auto& clip : timeline.clips) {
            if (clip.ride) clip.end = std::min(clip.end, kRideSeconds);
        }
    }
    for (std::size_t i = 0; i < document.rides.size(); ++i) {
        auto& entry = document.rides[i];
        const fs::path file = media / ("Ride " + std::to_string(i + 1)) / base::formatted("GX01%04zu.MP4", i + 1);
        place(ride, file);
        entry.paths = {file.string()};
        entry.bookmarks.reset();
        entry.gpx.reset();
        entry.gpxOffset = 0;
    }
    for (std::size_t i = 0; i < document.photos.size(); ++i) {
        const fs::path file = media / "Photos" / ("summit " + std::to_string(i + 1) + ".jpg");
        place(photo, file);
        document.photos[i].path = file.string();
        document.photos[i].bookmark.reset();
    }
    return document;
}

inline GeneratedMedia generate(const fs::path& folder) {
    const fs::path project = folder / "Bench";
    const fs::path media = project / "media";
    const fs::path song =
        testing::cachedFile("clicks-120bpm.m4a",
                            "ffmpeg -nostdin -v error -y -f lavfi -i "
                            "\"aevalsrc=0.8*sin(2*PI*880*t)*lt(mod(t\\,0.5)\\,0.03):s=44100:d=60\" -c:a aac \"$out\"");

    ProjectDocument document = documentWithMedia(folder, kRides, kPhotos);
    // The activity starts a minute before every ride.
    for (auto& entry : document.rides) entry.alignment->offset = 60;
    const fs::path activity = media / "Activities" / "Morning Ride.gpx";
    writeActivity(activity);
    document.activities = {ActivityEntry()};
    document.activities[0].path = activity.string();
    place(song, media / "Music" / "Clicks.m4a");
    for (auto& timeline : *document.timelines) {
        timeline.music->path = (media / "Music" / "Clicks.m4a").string();
        timeline.music->bookmark.reset();
        timeline.overlay.logo.reset();
    }
    document = document.showing(document.timelines->front());

    GeneratedMedia generated;
    generated.projectFile = project / "Bench.json";
    document.write(generated.projectFile);

    // An hour in five chapters of one recording, each going on from where the one before ended.
    for (int n = 0; n < kChapters; ++n) {
        testing::CameraChapter chapter;
        chapter.seconds = kChapterSeconds;
        chapter.firstSecondOfDay = kFirstSecondOfDay + n * static_cast<int>(kChapterSeconds);
        chapter.latitude = kLatitude + kDegreesPerSecond * kChapterSeconds * n;
        generated.chapters.push_back(chapterFile(chapter, folder / "Card" / base::formatted("GX%02d0200.MP4", n + 1)));
    }
    return generated;
}

}  // namespace quarrow::bench
