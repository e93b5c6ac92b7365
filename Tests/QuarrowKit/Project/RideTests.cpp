#include "QuarrowKit/Project/Ride.h"

#include "CameraChapters.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoFrameReader.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

const base::Date kFirstFix = *base::parseISO8601("2024-05-01T08:30:00Z");
const base::Date kCreation = *base::parseISO8601("2024-05-01T08:29:58Z");

// The chapters every test reads, copied into one folder for the whole program from the fixture cache.
class Rides : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing::ScratchDirectory>();
        const auto chapter = [](double seconds, double latitude) {
            testing::CameraChapter made;
            made.seconds = seconds;
            made.rate = "25";
            made.latitude = latitude;
            return made;
        };
        auto first = chapter(2, 46.0);
        first.creationTime = "2024-05-01T08:29:58Z";
        testing::writeCameraChapter(path("GX010042.MP4"), first);
        auto second = chapter(3, 46.0 + 2 * 18e-5);  // the route goes on where it stopped
        second.firstSecondOfDay += 2;
        testing::writeCameraChapter(path("GX020042.MP4"), second);
        auto third = chapter(4, 46.0 + 5 * 18e-5);
        third.firstSecondOfDay += 5;
        testing::writeCameraChapter(path("GX030042.MP4"), third);

        auto bare = chapter(2, 0);
        bare.metadata = false;
        testing::writeCameraChapter(path("no-telemetry.mp4"), bare);
        auto motion = chapter(2, 0);
        motion.gps = false;
        motion.sound = false;
        testing::writeCameraChapter(path("motion-only.mp4"), motion);
        for (const int rotation : {90, 180, 270}) {
            auto turned = chapter(1, 0);
            turned.metadata = false;
            turned.rotation = rotation;
            testing::writeCameraChapter(path("turned-" + std::to_string(rotation) + ".mp4"), turned);
        }
        testing::CameraChapter ntsc;
        ntsc.seconds = 1;
        ntsc.metadata = false;
        testing::writeCameraChapter(path("ntsc.mp4"), ntsc);
        testing::copyCachedFile(
            path("sound-only.m4a"),
            "ffmpeg -nostdin -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=1\" "
            "-c:a aac \"$out\"");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::filesystem::path path(std::string_view name) { return *folder_ / name; }
    static std::vector<std::filesystem::path> threeChapters() {
        return {path("GX010042.MP4"), path("GX020042.MP4"), path("GX030042.MP4")};
    }

    static std::unique_ptr<testing::ScratchDirectory> folder_;
};

std::unique_ptr<testing::ScratchDirectory> Rides::folder_;

// The time of the first GPS point at or north of a latitude: where a chapter's telemetry begins.
double firstFixAt(const Ride& ride, double latitude) {
    for (const GPSPoint& point : ride.telemetry().gps) {
        if (point.lat >= latitude - 1e-9) return point.time;
    }
    return -1;
}

std::filesystem::path writeGPX(const std::filesystem::path& file, const std::vector<std::string>& times) {
    std::string text = R"(<?xml version="1.0"?><gpx version="1.1"><trk><trkseg>)";
    double latitude = 47.0;
    for (const std::string& time : times) {
        text += fmt::format(R"(<trkpt lat="{}" lon="14.5"><ele>410</ele><time>{}</time></trkpt>)", latitude, time);
        latitude += 1e-4;
    }
    text += "</trkseg></trk></gpx>";
    base::writeFileAtomically(file, text);
    return file;
}

TEST_F(Rides, ChaptersPlayBackToBackOnOneClock) {
    const auto ride = Ride::load(threeChapters());
    ASSERT_EQ(ride->chapters().size(), 3u);
    const double starts[] = {0, 2, 5};
    const double durations[] = {2, 3, 4};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Ride::Chapter& chapter = ride->chapters()[i];
        EXPECT_EQ(chapter.url, threeChapters()[i]);
        EXPECT_DOUBLE_EQ(chapter.start, starts[i]);
        EXPECT_DOUBLE_EQ(chapter.duration, durations[i]);
        EXPECT_DOUBLE_EQ(chapter.statedDuration, durations[i]);
        EXPECT_FALSE(chapter.isCutShort());
        EXPECT_TRUE(chapter.audioTrack);
        EXPECT_EQ(chapter.videoTrack.track().kind, media::TrackKind::video);
    }
    EXPECT_DOUBLE_EQ(ride->duration(), 9);
    EXPECT_EQ(ride->heldDuration(), ride->duration());
    EXPECT_EQ(ride->statedDuration(), ride->duration());
    EXPECT_EQ(ride->name(), "GX010042");
    EXPECT_EQ(ride->urls(), threeChapters());
    EXPECT_TRUE(ride->hasAudio());
    EXPECT_EQ(ride->naturalSize(), (base::Size{96, 54}));
    EXPECT_EQ(ride->displaySize(), (base::Size{96, 54}));
    EXPECT_EQ(ride->orientation(), Ride::Orientation::up);
    EXPECT_EQ(ride->frameRate(), 25);
    EXPECT_EQ(ride->creationDate(), kCreation);

    // Each chapter's samples start where the chapter does.
    const Telemetry& telemetry = ride->telemetry();
    EXPECT_EQ(telemetry.source, Telemetry::Source::gopro);
    EXPECT_EQ(telemetry.deviceName, "HERO11 Black");
    EXPECT_EQ(telemetry.utcAtZero, kFirstFix);
    EXPECT_EQ(ride->startDate(), kFirstFix);  // the GPS clock over the file's creation date
    EXPECT_EQ(telemetry.gps.size(), 9u * 18);
    EXPECT_EQ(telemetry.accel.size(), 9u * 200);
    EXPECT_NEAR(firstFixAt(*ride, 46.00036), 2, 1e-9);
    EXPECT_NEAR(firstFixAt(*ride, 46.0009), 5, 1e-9);
    EXPECT_TRUE(std::is_sorted(telemetry.gps.begin(), telemetry.gps.end(),
                               [](const GPSPoint& a, const GPSPoint& b) { return a.time < b.time; }));

    const TelemetrySeries& series = *ride->series();
    EXPECT_TRUE(series.isValid());
    EXPECT_DOUBLE_EQ(series.duration(), 9);
    EXPECT_EQ(series.count(), 91u);
}

TEST_F(Rides, AChapterWithoutTelemetryAddsNoneAndKeepsItsNeighboursInPlace) {
    const auto ride = Ride::load({path("GX010042.MP4"), path("no-telemetry.mp4"), path("GX020042.MP4")});
    EXPECT_DOUBLE_EQ(ride->duration(), 7);
    EXPECT_EQ(ride->telemetry().gps.size(), 5u * 18);
    EXPECT_NEAR(firstFixAt(*ride, 46.00036), 4, 1e-9);

    const auto motionOnly = Ride::load({path("motion-only.mp4")});
    EXPECT_TRUE(motionOnly->telemetry().gps.empty());
    EXPECT_EQ(motionOnly->telemetry().accel.size(), 2u * 200);
    EXPECT_FALSE(motionOnly->series()->isValid());
    EXPECT_FALSE(motionOnly->hasAudio());

    const auto bare = Ride::load({path("no-telemetry.mp4")}, std::nullopt, 0, "Morning");
    EXPECT_EQ(bare->name(), "Morning");
    EXPECT_EQ(bare->telemetry(), Telemetry{});
    EXPECT_EQ(bare->startDate(), std::nullopt);
}

// The second chapter with its index, the last box of the file, claiming 200 MB more than it holds, the
// file made that long with a hole: the player reads past the space, the telemetry reader refuses an index
// no camera writes.
std::filesystem::path oversizedIndex(const std::filesystem::path& chapter, const std::filesystem::path& file) {
    std::string bytes = base::readFile(chapter);
    std::size_t moov = 0;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const auto size = static_cast<std::size_t>(
            static_cast<std::uint8_t>(bytes[at]) << 24 | static_cast<std::uint8_t>(bytes[at + 1]) << 16 |
            static_cast<std::uint8_t>(bytes[at + 2]) << 8 | static_cast<std::uint8_t>(bytes[at + 3]));
        if (size < 8) break;
        moov = at;
        at += size;
    }
    EXPECT_EQ(bytes.substr(moov + 4, 4), "moov");
    constexpr std::uint32_t kMore = 200u << 20;
    std::uint32_t size = 0;
    for (int k = 0; k < 4; ++k) size = size << 8 | static_cast<std::uint8_t>(bytes[moov + k]);
    size += kMore;
    for (int k = 0; k < 4; ++k) bytes[moov + k] = static_cast<char>(size >> (24 - 8 * k));
    base::writeFileAtomically(file, bytes);
    std::filesystem::resize_file(file, bytes.size() + kMore);
    return file;
}

TEST_F(Rides, AChapterWhoseTelemetryCannotBeReadPlaysOnAndSaysWhy) {
    const std::filesystem::path damaged = oversizedIndex(path("GX020042.MP4"), path("oversized-index.mp4"));
    const auto ride = Ride::load({path("GX010042.MP4"), damaged, path("GX030042.MP4")});
    EXPECT_EQ(ride->warnings(), (std::vector<FileWarning>{{damaged, "moov box of 201 MB is too large"}}));
    EXPECT_EQ(ride->with(RideExtras{})->warnings(), ride->warnings());

    // The chapter plays in its place; the telemetry of the others keeps theirs.
    ASSERT_EQ(ride->chapters().size(), 3u);
    const Ride::Chapter& chapter = ride->chapters()[1];
    EXPECT_DOUBLE_EQ(chapter.duration, 3);
    EXPECT_TRUE(chapter.audioTrack);
    media::VideoFrameReader pictures(chapter.asset);
    EXPECT_TRUE(pictures.frame(2.5));
    EXPECT_EQ(ride->telemetry().gps.size(), 6u * 18);
    EXPECT_NEAR(firstFixAt(*ride, 46.0009), 5, 1e-9);
    EXPECT_TRUE(ride->series()->isValid());

    // A chapter without telemetry has nothing that failed.
    EXPECT_THAT(Ride::load({path("GX010042.MP4"), path("no-telemetry.mp4")})->warnings(), IsEmpty());
}

TEST(RideChapterTelemetry, AFailedReadIsAWarningButRunningOutOfMemoryIsThrown) {
    testing::ScratchDirectory folder;
    const std::filesystem::path missing = folder.path() / "GX010001.MP4";
    std::vector<FileWarning> warnings;
    // The camera reader itself, on a file it cannot open.
    EXPECT_EQ(detail::chapterTelemetry(missing, 0, GoProTelemetry::extract, warnings), std::nullopt);
    EXPECT_EQ(warnings, (std::vector<FileWarning>{{missing, "cannot open: No such file or directory"}}));

    const auto throwing = [](auto error) {
        return [error](const std::filesystem::path&, double) -> std::optional<Telemetry> { throw error; };
    };
    warnings.clear();
    EXPECT_THROW(detail::chapterTelemetry(missing, 0, throwing(std::bad_alloc()), warnings), std::bad_alloc);
    EXPECT_THAT(warnings, IsEmpty());

    // Any other failure is the chapter's, told once however often it happens.
    for (int time = 0; time < 2; ++time) {
        detail::chapterTelemetry(missing, 0, throwing(std::length_error("vector too long")), warnings);
        detail::chapterTelemetry(missing, 0, throwing(QuarrowError::invalidFile(missing, "no moov box")), warnings);
    }
    EXPECT_EQ(warnings, (std::vector<FileWarning>{{missing, "vector too long"}, {missing, "no moov box"}}));

    Telemetry read;
    read.deviceName = "HERO11 Black";
    const auto reading = [&read](const std::filesystem::path&, double) { return std::optional<Telemetry>(read); };
    EXPECT_EQ(detail::chapterTelemetry(missing, 0, reading, warnings), read);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(Rides, ATurnedPictureTellsItsDisplaySizeAndOrientation) {
    struct Case {
        int rotation;
        base::Size display;
        Ride::Orientation orientation;
    };
    const Case cases[] = {
        {90, {54, 96}, Ride::Orientation::right},
        {180, {96, 54}, Ride::Orientation::down},
        {270, {54, 96}, Ride::Orientation::left},
    };
    for (const auto& [rotation, display, orientation] : cases) {
        SCOPED_TRACE(rotation);
        const auto ride = Ride::load({path("turned-" + std::to_string(rotation) + ".mp4")});
        EXPECT_EQ(ride->naturalSize(), (base::Size{96, 54}));
        EXPECT_EQ(ride->displaySize(), display);
        EXPECT_EQ(ride->orientation(), orientation);
    }
}

TEST_F(Rides, FramesAreCountedFromTheStartOfTheirChapter) {
    const auto ntsc = Ride::load({path("ntsc.mp4")});
    EXPECT_EQ(ntsc->frameRate(), static_cast<double>(static_cast<float>(30000.0 / 1001)));
    EXPECT_DOUBLE_EQ(ntsc->frameDuration(), 1001.0 / 30000);
    EXPECT_DOUBLE_EQ(ntsc->frameStart(1.0), 29 * 1001.0 / 30000);
    EXPECT_DOUBLE_EQ(ntsc->frameStart(30 * 1001.0 / 30000), 30 * 1001.0 / 30000);  // on a frame start

    const auto ride = Ride::load(threeChapters());
    EXPECT_DOUBLE_EQ(ride->frameDuration(), 0.04);
    EXPECT_EQ(ride->frameStart(5), 5);
    EXPECT_DOUBLE_EQ(ride->frameStart(5.05), 5.04);
    EXPECT_DOUBLE_EQ(ride->frameStart(-1), -1);  // before the first chapter: counted from 0
}

TEST_F(Rides, AGPXTrackTakesThePlaceOfTheCameraGPS) {
    testing::ScratchDirectory scratch;
    const auto track =
        writeGPX(scratch / "track.gpx", {"2024-05-01T08:30:00Z", "2024-05-01T08:30:01Z", "2024-05-01T08:30:02Z"});
    const auto ride = Ride::load({path("GX010042.MP4")}, track, 1.5);
    const Telemetry& telemetry = ride->telemetry();
    EXPECT_EQ(telemetry.source, Telemetry::Source::gpx);
    EXPECT_TRUE(telemetry.accel.empty() && telemetry.gyro.empty());  // the camera's telemetry is never read
    ASSERT_EQ(telemetry.gps.size(), 3u);
    // Placed by the file's creation date, 2 s before the first point, and moved by the offset.
    EXPECT_DOUBLE_EQ(telemetry.gps[0].time, 3.5);
    EXPECT_EQ(telemetry.utcAtZero, kCreation - 1.5);
    EXPECT_EQ(ride->gpxURL(), track);
    EXPECT_EQ(ride->gpxOffset(), 1.5);

    // Without a creation date the first point is time 0 before the offset.
    const auto undated = Ride::load({path("no-telemetry.mp4")}, track, 0.5);
    EXPECT_DOUBLE_EQ(undated->telemetry().gps[0].time, 0.5);

    // A track hours away is moved by whole half hours onto the video; the offset stays as given.
    const auto away = writeGPX(scratch / "away.gpx", {"2024-05-01T10:29:59Z", "2024-05-01T10:30:00Z"});
    const auto repaired = Ride::load({path("GX010042.MP4")}, away, 0);
    EXPECT_NEAR(repaired->telemetry().gps[0].time, 1, 1e-9);
    EXPECT_EQ(repaired->gpxOffset(), 0);
}

TEST_F(Rides, AGPXTrackThatCannotBePlacedFails) {
    testing::ScratchDirectory scratch;
    const auto empty = writeGPX(scratch / "empty.gpx", {});
    EXPECT_THAT(
        [&] { Ride::load({path("no-telemetry.mp4")}, empty, 0); },
        ThrowsMessage<QuarrowError>(HasSubstr("No GPS telemetry: cannot determine video start time to align GPX")));
    // With a creation date an empty track is no error: the ride has no GPS points.
    const auto dated = Ride::load({path("GX010042.MP4")}, empty, 2);
    EXPECT_EQ(dated->telemetry().source, Telemetry::Source::gpx);
    EXPECT_TRUE(dated->telemetry().gps.empty());
    EXPECT_EQ(dated->telemetry().utcAtZero, kCreation - 2);

    base::writeFileAtomically(scratch / "broken.gpx", "<gpx><trk>");
    EXPECT_THAT([&] { Ride::load({path("GX010042.MP4")}, scratch / "broken.gpx", 0); },
                ThrowsMessage<QuarrowError>(HasSubstr("file: it is cut short at line 1")));
    EXPECT_THROW(Ride::load({path("GX010042.MP4")}, scratch / "missing.gpx", 0), base::FileError);
}

TEST_F(Rides, LoadingFailsWholeWithoutFilesOrVideo) {
    EXPECT_THAT([] { Ride::load({}); }, ThrowsMessage<QuarrowError>(::testing::StrEq("file: no input files")));
    EXPECT_THAT(
        [&] {
            Ride::load({path("GX010042.MP4"), path("sound-only.m4a")});
        },
        ThrowsMessage<QuarrowError>(::testing::StrEq("sound-only.m4a has no video track")));
    EXPECT_THROW(Ride::load({path("GX010042.MP4"), path("missing.mp4")}), media::MediaError);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Ride::load(threeChapters(), std::nullopt, 0, std::nullopt, stop.get_token()), base::CancellationError);
}

// Files that damage, a wrong name or malice puts where a camera file should be: each is refused with a reason
// before it can hang the load (a FIFO), feed it without end (/dev/zero, or a GPX track that is one) or turn
// into a ride of no length (a photo renamed .mp4). A file of sound says so, for the caller to tell the user
// what a song must be.
TEST_F(Rides, FilesThatMakeNoRideAreRefusedWithAReason) {
    const testing::ScratchDirectory scratch;
    const auto fifo = testing::makeFifo(scratch / "GX010099.MP4");
    const auto photo = scratch / "photo.mp4";
    std::filesystem::copy_file(testing::sharedFixture("photos/Canon_40D.jpg"), photo);
    const auto song = testing::copyCachedFile(
        scratch / "song.ogg",
        "ffmpeg -nostdin -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=2\" "
        "-c:a libvorbis \"$out\"");
    const auto hugeTrack = testing::makeSparseFile(scratch / "track.gpx", testing::kSparseBytes);
    const auto chapter = path("GX010042.MP4");
    struct Case {
        const char* what;
        std::function<void()> load;
        std::string message;
    };
    const Case cases[] = {
        {"a FIFO",
         [&] {
             Ride::load({chapter, fifo});
         },
         fifo.string() + ": isn't a regular file"},
        {"a device", [&] { Ride::load({"/dev/zero"}); }, "/dev/zero: isn't a regular file"},
        {"a photo renamed .mp4", [&] { Ride::load({photo}); }, "photo.mp4: has no video frames to play"},
        {"a song", [&] { Ride::load({song}); }, "song.ogg has no video track"},
        {"a GPX track of 2 GB", [&] { Ride::load({chapter}, hugeTrack); },
         hugeTrack.string() + ": is too large for a GPX track (2 GB; at most 128 MB)"},
        {"a GPX track that is a device", [&] { Ride::load({chapter}, std::filesystem::path("/dev/zero")); },
         "/dev/zero: isn't a regular file"},
    };
    for (const auto& [what, load, message] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THAT(load, ThrowsMessage<std::exception>(::testing::StrEq(message)));
    }
    for (const auto& sound : {song, path("sound-only.m4a")}) {
        SCOPED_TRACE(sound.filename().string());
        EXPECT_THAT([&] { Ride::load({sound}); },
                    ::testing::Throws<QuarrowError>(
                        ::testing::AllOf(::testing::Property(&QuarrowError::kind, QuarrowError::Kind::noVideo),
                                         ::testing::Property(&QuarrowError::holdsSound, true))));
    }
}

// A copy that broke off leaves a clip whose index comes first (as re-muxed and downloaded clips have it) with
// its index whole and the pictures it lists from some point on missing. The chapter is as long as the part the
// file holds: the next chapter starts there, the telemetry ends there, and the ride's last picture is its own,
// not the last one held shown on for the length the index states. A file that holds no picture is refused.
TEST_F(Rides, AChapterCutShortIsAsLongAsThePartTheFileHolds) {
    testing::CameraChapter recording;
    recording.seconds = 10;
    recording.rate = "25";
    recording.indexFirst = true;
    const auto whole = path("whole.mp4");
    testing::writeCameraChapter(whole, recording);
    const auto cut = path("GX010777.MP4");
    testing::writeBrokenCopy(whole, cut, 0.4);

    const auto ride = Ride::load({cut, path("GX020042.MP4")});
    ASSERT_EQ(ride->chapters().size(), 2u);
    const Ride::Chapter& first = ride->chapters()[0];
    EXPECT_TRUE(first.isCutShort());
    EXPECT_DOUBLE_EQ(first.statedDuration, 10);
    EXPECT_GT(first.duration, 2);
    EXPECT_LT(first.duration, 6);
    EXPECT_DOUBLE_EQ(first.duration, first.videoTrack.track().readableDuration.seconds());
    EXPECT_FALSE(ride->chapters()[1].isCutShort());
    EXPECT_DOUBLE_EQ(ride->chapters()[1].start, first.duration);
    EXPECT_DOUBLE_EQ(ride->duration(), first.duration + 3);
    EXPECT_DOUBLE_EQ(ride->statedDuration(), 13);
    EXPECT_DOUBLE_EQ(ride->series()->duration(), ride->duration());

    // The cut chapter's fixes lie north of 46.05, the next one's south of it.
    double lastHeld = -1;
    for (const GPSPoint& point : ride->telemetry().gps) {
        if (point.lat < 46.05 - 1e-9) continue;
        EXPECT_LT(point.time, first.duration);
        lastHeld = std::max(lastHeld, point.time);
    }
    EXPECT_GT(lastHeld, first.duration - 1.5);  // what the file holds up to the cut stays
    // The next chapter's 3 s of motion at 200 Hz come after it; the cut chapter's all lie before its end.
    const auto& accel = ride->telemetry().accel;
    const auto before = std::count_if(accel.begin(), accel.end(),
                                      [&](const MotionSample& sample) { return sample.time < first.duration; });
    EXPECT_EQ(static_cast<std::size_t>(before), accel.size() - 3 * 200);
    EXPECT_GT(before, 200);

    // The last picture of the chapter on the ride's clock is the one of that time.
    media::VideoFrameReader reader(first.asset);
    const media::Track& video = first.videoTrack.track();
    const media::MediaTime last = video.time(ride->frameStart(first.duration - 1e-6));
    const auto shown = reader.frame(last);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->time(), last);

    // Cut before its first picture: nothing of it can be read.
    const auto empty = path("GX010778.MP4");
    testing::writeBrokenCopy(whole, empty, 0);
    EXPECT_THAT([&] { Ride::load({empty}); }, ThrowsMessage<QuarrowError>(::testing::StrEq(
                                                  "GX010778.MP4: it is cut short and none of its 0:10 can be read")));
}

TEST_F(Rides, WithExtrasIsANewRideOfTheSameFiles) {
    const auto ride = Ride::load(threeChapters());
    RideExtras extras;
    extras.activityOffset = 12;
    const auto changed = ride->with(extras);
    EXPECT_NE(changed->id(), ride->id());
    // The telemetry and series do not depend on the extras: shared, so an hour's costs nothing to relink.
    EXPECT_EQ(changed->series(), ride->series());
    EXPECT_EQ(&changed->telemetry(), &ride->telemetry());
    EXPECT_EQ(changed->name(), ride->name());
    EXPECT_EQ(changed->urls(), ride->urls());
    EXPECT_EQ(changed->duration(), ride->duration());
    EXPECT_EQ(changed->telemetry(), ride->telemetry());
    EXPECT_EQ(changed->extras().activityOffset, 12);
    EXPECT_EQ(ride->extras().activityOffset, 0);
}

TEST_F(Rides, ADamagedDurationCannotSizeTheSeriesBeyondTheFrames) {
    // The video track's sample durations and media header patched to claim a few days for 50 frames, with
    // the edit list that would hide it turned into free space.
    const auto damaged = path("damaged.mp4");
    auto bytes = base::readFile(path("no-telemetry.mp4"));
    const auto patch = [&bytes](std::string_view box, size_t offset, std::uint32_t value) {
        const size_t at = bytes.find(box);
        ASSERT_NE(at, std::string::npos) << box;
        for (int k = 0; k < 4; ++k) bytes[at + offset + k] = static_cast<char>(value >> (24 - 8 * k));
    };
    patch("stts", 16, 0x7fffffff);  // the first run's sample duration
    patch("mdhd", 20, 0xffffffff);  // the version-0 duration
    bytes.replace(bytes.find("elst"), 4, "free");
    base::writeFileAtomically(damaged, bytes);

    const auto ride = Ride::load({damaged});
    EXPECT_GT(ride->duration(), 100000);
    EXPECT_EQ(ride->heldDuration(), 50);
    EXPECT_LE(ride->series()->count(), 50u * 10 + 1);
    // A frame rate that rounds to none still gives frames that a project can store.
    EXPECT_GT(ride->frameRate(), 0);
    EXPECT_EQ(ride->frameDuration(), 1);
    EXPECT_TRUE(std::isfinite(ride->frameStart(1234.5)));
}

TEST_F(Rides, ReadsARealCameraFileAsOneChapter) {
    const auto file = testing::sharedFixture("camera/max-heromode.mp4");
    const auto ride = Ride::load({file});
    ASSERT_EQ(ride->chapters().size(), 1u);
    EXPECT_DOUBLE_EQ(ride->duration(), 315 * 3003 / 90000.0);
    EXPECT_EQ(ride->name(), "max-heromode");
    EXPECT_THAT(ride->warnings(), IsEmpty());
    EXPECT_EQ(ride->naturalSize(), (base::Size{848, 480}));
    EXPECT_EQ(ride->frameRate(), static_cast<double>(static_cast<float>(30000.0 / 1001)));
    EXPECT_EQ(ride->creationDate(), base::parseISO8601("2019-11-18T15:45:32Z"));
    EXPECT_TRUE(ride->hasAudio());
    EXPECT_EQ(ride->telemetry().source, Telemetry::Source::gopro);
    EXPECT_FALSE(ride->telemetry().gps.empty());
    EXPECT_FALSE(ride->telemetry().accel.empty());
    EXPECT_EQ(ride->series()->count(), 107u);
    EXPECT_EQ(Ride::goproChapters(file), std::vector<std::filesystem::path>{file});
}

// A lossless remux that keeps the telemetry track, as trimming and repair tools write one, drops the camera's own
// boxes but none of its samples: the ride reads the same fixes from it.
TEST_F(Rides, ARealChapterRemuxedWithItsTelemetryReadsTheSameFixes) {
    const auto camera = testing::sharedFixture("camera/max-heromode.mp4");
    const Telemetry expected = Ride::load({camera})->telemetry();
    ASSERT_TRUE(expected.hasGPS());
    // The remux gives the last payload what is left of the track (0.507 s of its 1.001 s), and that payload's
    // samples are spread over it: only their times move, and by less than its length.
    constexpr double kLastPayload = 10.010;
    for (const std::string options : {"", " -map_metadata -1"}) {
        SCOPED_TRACE(options);
        // MP4 takes no time code track copied: picture, sound and telemetry.
        const auto remuxed = testing::cachedFile(
            "remuxed.mp4",
            "ffmpeg -nostdin -v error -y -i \"$in1\" -map 0:v -map 0:a -map 0:3 -c copy -copy_unknown" + options +
                " \"$out\"",
            {camera});
        const auto ride = Ride::load({remuxed});
        EXPECT_THAT(ride->warnings(), IsEmpty());
        const Telemetry& telemetry = ride->telemetry();
        EXPECT_EQ(telemetry.source, Telemetry::Source::gopro);
        EXPECT_EQ(telemetry.utcAtZero, expected.utcAtZero);
        EXPECT_EQ(telemetry.deviceName, expected.deviceName);
        ASSERT_EQ(telemetry.gps.size(), expected.gps.size());
        EXPECT_EQ(telemetry.accel.size(), expected.accel.size());
        for (std::size_t i = 0; i < expected.gps.size(); ++i) {
            const GPSPoint& fix = telemetry.gps[i];
            const GPSPoint& wanted = expected.gps[i];
            EXPECT_EQ(fix.lat, wanted.lat);
            EXPECT_EQ(fix.lon, wanted.lon);
            EXPECT_EQ(fix.speed, wanted.speed);
            if (wanted.time < kLastPayload) {
                EXPECT_EQ(fix.time, wanted.time) << i;
            } else {
                EXPECT_NEAR(fix.time, wanted.time, 0.5) << i;
            }
        }
    }
}

TEST(RideChapters, GroupsTheRunOfChaptersThatHoldsTheChosenFile) {
    struct Case {
        std::vector<std::string> present;
        std::string chosen;
        std::vector<std::string> group;
    };
    const Case cases[] = {
        {{"GX010123.MP4", "GX020123.MP4", "GX030123.MP4"},
         "GX010123.MP4",
         {"GX010123.MP4", "GX020123.MP4", "GX030123.MP4"}},
        {{"GX010123.MP4", "GX030123.MP4"}, "GX010123.MP4", {"GX010123.MP4"}},
        {{"GX030123.MP4", "GX040123.MP4"}, "GX040123.MP4", {"GX030123.MP4", "GX040123.MP4"}},
        // An earlier chapter of another run never replaces the chosen file.
        {{"GX010123.MP4", "GX030123.MP4"}, "GX030123.MP4", {"GX030123.MP4"}},
        {{"GX010123.MP4", "GX030123.MP4", "GX040123.MP4"}, "GX040123.MP4", {"GX030123.MP4", "GX040123.MP4"}},
        {{"GH010007.MOV", "GH020007.MOV", "GH020007.MP4"}, "GH020007.MOV", {"GH010007.MOV", "GH020007.MOV"}},
        {{"GP010123.MP4", "GX020123.MP4"}, "GP010123.MP4", {"GP010123.MP4"}},
        // Not chapter files: lower case, another prefix, seven characters.
        {{"gx010123.mp4", "gx020123.mp4"}, "gx010123.mp4", {"gx010123.mp4"}},
        {{"GOPR0123.MP4", "GP010123.MP4"}, "GOPR0123.MP4", {"GOPR0123.MP4"}},
        {{"GX01012.MP4", "GX02012.MP4"}, "GX01012.MP4", {"GX01012.MP4"}},
        // A chapter number no search reaches, and a chosen file that is not there.
        {{"GX000123.MP4", "GX010123.MP4"}, "GX000123.MP4", {"GX000123.MP4"}},
        {{"GX010123.MP4"}, "GX020123.MP4", {"GX020123.MP4"}},
        // A copy's number is part of its recording's name: the copies of one recording group together, and
        // never with another recording's files that kept the camera's names.
        {{"GX010123.MP4", "GX010123 2.MP4", "GX020123 2.MP4", "GX030123.MP4"},
         "GX020123 2.MP4",
         {"GX010123 2.MP4", "GX020123 2.MP4"}},
        {{"GX010123.MP4", "GX020123 2.MP4"}, "GX010123.MP4", {"GX010123.MP4"}},
        {{"GX010123.MP4", "GX020123 2.MP4"}, "GX020123 2.MP4", {"GX020123 2.MP4"}},
        {{"GX010123 12.MP4", "GX020123 12.MP4", "GX020123 2.MP4"},
         "GX010123 12.MP4",
         {"GX010123 12.MP4", "GX020123 12.MP4"}},
        // Not a copy's number: none, 1, a leading zero, letters, no space.
        {{"GX010123 .MP4", "GX020123 .MP4"}, "GX010123 .MP4", {"GX010123 .MP4"}},
        {{"GX010123 1.MP4", "GX020123 1.MP4"}, "GX010123 1.MP4", {"GX010123 1.MP4"}},
        {{"GX010123 02.MP4", "GX020123 02.MP4"}, "GX010123 02.MP4", {"GX010123 02.MP4"}},
        {{"GX010123 2a.MP4", "GX020123 2a.MP4"}, "GX010123 2a.MP4", {"GX010123 2a.MP4"}},
        {{"GX0101232.MP4", "GX0201232.MP4"}, "GX0101232.MP4", {"GX0101232.MP4"}},
    };
    for (const auto& [present, chosen, group] : cases) {
        SCOPED_TRACE(chosen);
        testing::ScratchDirectory folder;
        for (const std::string& name : present) std::ofstream(folder / name).put('x');
        std::vector<std::filesystem::path> expected;
        for (const std::string& name : group) expected.push_back(folder / name);
        EXPECT_EQ(Ride::goproChapters(folder / chosen), expected);
    }
}

TEST(RideChapters, NamesEachChapterOfARecordingAlike) {
    struct Case {
        std::filesystem::path file;
        std::optional<int> number;
        int asked;
        std::optional<std::filesystem::path> named;
    };
    const Case cases[] = {
        {"card/GX020123.MP4", 2, 3, "card/GX030123.MP4"},
        {"media/GH150007 3.mov", 15, 1, "media/GH010007 3.mov"},
        {"GP990123.MP4", 99, 99, "GP990123.MP4"},
        {"GX000123.MP4", 0, 1, "GX010123.MP4"},
        // No chapter's number.
        {"GX010123.MP4", 1, 0, std::nullopt},
        {"GX010123.MP4", 1, 100, std::nullopt},
        // No chapter file.
        {"ride.mp4", std::nullopt, 1, std::nullopt},
        {"GX010123 1.MP4", std::nullopt, 2, std::nullopt},
    };
    for (const auto& [file, number, asked, named] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Ride::chapterNumber(file), number);
        EXPECT_EQ(Ride::chapterFile(file, asked), named);
    }
}

}  // namespace
}  // namespace quarrow
