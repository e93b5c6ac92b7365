#pragma once

// Rides, photos and a model for the application model's tests: rides are made in memory (chapters without
// files, GPS points as given), so that timeline and item rules are tested without decoding video.

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/ManualScheduler.h"
#include "Support/MemorySettingsStore.h"
#include "Support/WaitFor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// A GPS fix at `time` with a position moving north at `speed` metres per second.
inline GPSPoint fixAt(double time, double speed = 10) {
    return {time, 46.05 + time * speed / 111'195.0, 14.5, 300, speed, 3, 1.0};
}

/// Fixes every `step` seconds from `from` to `to` (both included).
inline std::vector<GPSPoint> fixes(double from, double to, double step = 1, double speed = 10) {
    std::vector<GPSPoint> points;
    for (double t = from; t <= to + 1e-9; t += step) points.push_back(fixAt(t, speed));
    return points;
}

/// What a generated ride is made of.
struct RideShape {
    std::vector<double> chapters = {60};  // seconds of each chapter file
    std::vector<GPSPoint> gps;
    std::optional<base::Date> creationDate;
    std::optional<base::Date> utcAtZero;  // with camera GPS: the GPS clock
    std::string name = "ride";
};

/// A ride of chapters without files ("GX0<n>0001.MP4") and the telemetry given.
inline std::shared_ptr<const Ride> makeRide(const RideShape& shape) {
    std::vector<Ride::Chapter> chapters;
    double start = 0;
    int number = 1;
    for (const double seconds : shape.chapters) {
        chapters.push_back({"GX0" + std::to_string(number++) + "0001.MP4", nullptr, start, seconds, {}, std::nullopt});
        start += seconds;
    }
    Telemetry telemetry;
    telemetry.gps = shape.gps;
    telemetry.source = shape.gps.empty() ? Telemetry::Source::none : Telemetry::Source::gopro;
    telemetry.utcAtZero = shape.utcAtZero;
    return std::make_shared<const Ride>(shape.name, std::move(chapters), base::Size{1920, 1080}, media::Transform{}, 30,
                                        shape.creationDate, std::move(telemetry), std::nullopt, 0, RideExtras{});
}

/// A ride of one 2 s chapter whose file (made by ffmpeg) was opened, as an import opens it: with a sound track
/// or, as some cameras and screen recorders film, without one.
inline std::shared_ptr<const Ride> filmedRide(const std::string& name, bool sound) {
    const auto path = quarrow::testing::ffmpegFile(
        sound ? "filmed-with-sound.mp4" : "filmed-without-sound.mp4",
        "-f lavfi -i testsrc=size=64x36:rate=30:duration=2 " +
            std::string(sound ? "-f lavfi -i \"sine=frequency=220:duration=2\" -c:a aac -shortest " : "-an ") +
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    const auto asset = media::Asset::open(path);
    std::vector<Ride::Chapter> chapters = {{path, asset, 0, 2,
                                            *media::AssetTrack::first(asset, media::TrackKind::video),
                                            media::AssetTrack::first(asset, media::TrackKind::audio)}};
    return std::make_shared<const Ride>(name, std::move(chapters), base::Size{64, 36}, media::Transform{}, 30,
                                        std::nullopt, Telemetry{}, std::nullopt, 0, RideExtras{});
}

/// A ride of `seconds` with a fix every second throughout.
inline std::shared_ptr<const Ride> rideWithGPS(double seconds, double speed = 10) {
    RideShape shape;
    shape.chapters = {seconds};
    shape.gps = fixes(0, seconds, 1, speed);
    return makeRide(shape);
}

/// An hour's activity file "hour.fit" with a speed every 10 s (5 to 11 m/s, in steps): enough for the
/// activity sheets to draw and line up.
inline std::shared_ptr<ActivityItem> hourActivity() {
    Activity recording("Hour", base::Date{1'700'000'000});
    std::vector<double> speed;
    for (int t = 0; t <= 3600; t += 10) {
        recording.times.push_back(t);
        speed.push_back(5 + (t / 10) % 7);
    }
    recording.channels[ActivityMetric::speed] = speed;
    return std::make_shared<ActivityItem>("hour.fit", std::make_shared<const Activity>(recording));
}

/// 20 s with a click every half second: a song of 120 beats a minute.
inline std::filesystem::path clickSong() {
    return quarrow::testing::ffmpegFile(
        "click.m4a",
        "-f lavfi -i \"aevalsrc='0.8*lt(mod(t,0.5),0.03)*sin(2*PI*1500*t)*exp(-150*mod(t,0.5))|0':s=44100:d=20\" "
        "-c:a aac");
}

/// 3 s of a steady tone: a song without a beat.
inline std::filesystem::path toneSong() {
    return quarrow::testing::ffmpegFile(
        "tone.wav", "-f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=3\" -c:a pcm_s16le");
}

inline std::shared_ptr<const Photo> samplePhoto(const char* name = "photos/Canon_40D.jpg") {
    return Photo::load(quarrow::testing::sharedFixture(name));
}

/// A model on a manual clock and preferences in memory.
struct ModelFixture {
    ManualScheduler scheduler;
    MemorySettingsStore store;
    AppModel model{scheduler, store};

    std::shared_ptr<RideItem> addRide(std::shared_ptr<const Ride> ride) {
        auto item = std::make_shared<RideItem>(std::move(ride));
        auto rides = model.rides();
        rides.push_back(item);
        model.setRides(std::move(rides));
        return item;
    }
    std::shared_ptr<RideItem> addRide(double seconds = 60) { return addRide(rideWithGPS(seconds)); }
    std::shared_ptr<PhotoItem> addPhoto(double duration = 4) {
        auto item = std::make_shared<PhotoItem>(samplePhoto());
        item->setDuration(duration);
        auto photos = model.photos();
        photos.push_back(item);
        model.setPhotos(std::move(photos));
        return item;
    }
};

/// Runs the event loop until the writes of engine readings asked in `model` have reached their files (and the
/// moves of them to the trash); false, with the test failed, when they do not.
inline bool readingsWritten(const AppModel& model) {
    return waitFor([&] { return !ReadingFiles::of(model).writing(); });
}

/// A timeline clip of the ride or photo with that id, from `start` to `end` seconds of it.
inline TimelineClip clipOf(const base::Uuid& source, double start, double end,
                           std::optional<ClipTransition> transition = std::nullopt) {
    TimelineClip clip;
    clip.sourceID = source;
    clip.start = start;
    clip.end = end;
    clip.transition = transition;
    return clip;
}

}  // namespace quarrow::app::testing
