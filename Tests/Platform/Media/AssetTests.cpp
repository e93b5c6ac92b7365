#include "Platform/Media/Asset.h"

#include "MediaFixtures.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quarrow::media {
namespace {

using testing::fixture;
using ::testing::HasSubstr;

TEST(Asset, ReadsTheTracksOfACameraFile) {
    const auto asset = Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4"));
    ASSERT_EQ(asset->tracks().size(), 5u);
    EXPECT_EQ(asset->duration(), MediaTime(504832, 48000));
    ASSERT_TRUE(asset->creationDate());
    EXPECT_EQ(base::formatISO8601(*asset->creationDate()), "2019-11-18T15:45:32Z");

    const Track& video = *asset->firstTrack(TrackKind::video);
    EXPECT_EQ(video.id, 1);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.formatTag, "avc1");
    EXPECT_EQ(video.timescale, 90000);
    EXPECT_EQ(video.start, MediaTime());
    EXPECT_EQ(video.duration, MediaTime(315 * 3003, 90000));
    ASSERT_TRUE(video.video);
    EXPECT_EQ(video.video->codedSize, (Size{848, 480}));
    EXPECT_EQ(video.video->displaySize, (Size{848, 480}));
    EXPECT_EQ(video.video->rotation, 0);
    EXPECT_EQ(video.video->preferredTransform, Transform{});
    EXPECT_EQ(video.video->nominalFrameRate, (Rational{30000, 1001}));
    EXPECT_EQ(video.video->averageFrameRate, (Rational{30000, 1001}));
    EXPECT_EQ(video.video->frameCount, 315);
    EXPECT_EQ(video.video->pixelFormat, "yuvj420p");
    EXPECT_EQ(video.video->color.matrix, "bt709");
    EXPECT_TRUE(video.video->color.fullRange);

    const Track& audio = *asset->firstTrack(TrackKind::audio);
    EXPECT_EQ(audio.id, 2);
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.formatTag, "mp4a");
    ASSERT_TRUE(audio.audio);
    EXPECT_EQ(audio.audio->sampleRate, 48000);
    EXPECT_EQ(audio.audio->channels, 2);

    std::vector<std::string> dataTags;
    for (const Track& track : asset->tracks()) {
        if (track.kind == TrackKind::data) dataTags.push_back(track.formatTag);
    }
    EXPECT_THAT(dataTags, ::testing::ElementsAre("tmcd", "gpmd", "fdsc"));
    EXPECT_EQ(asset->track(4).formatTag, "gpmd");
    EXPECT_THROW(asset->track(9), MediaError);
}

TEST(Asset, StatesFrameRatesExactlyAndAveragesVariableOnes) {
    struct Case {
        std::filesystem::path path;
        Rational nominal;
        MediaTime duration;
        std::int64_t frames;
    };
    testing::prepare({"count-25.mp4", "count-2997.mov", "count-5994.mp4", "vfr.mp4"});
    const Case cases[] = {
        {fixture("count-25.mp4"), {25, 1}, MediaTime(2, 1), 50},
        {fixture("count-2997.mov"), {30000, 1001}, MediaTime(60 * 1001, 30000), 60},
        {fixture("count-5994.mp4"), {60000, 1001}, MediaTime(120 * 1001, 60000), 120},
        {fixture("vfr.mp4"), {625, 19}, MediaTime(898, 1000), 30},  // 30 frames over 0.912 s as FFmpeg averages them
    };
    for (const auto& [path, nominal, duration, frames] : cases) {
        SCOPED_TRACE(path.filename().string());
        const auto asset = Asset::open(path);
        const Track& video = *asset->firstTrack(TrackKind::video);
        EXPECT_EQ(video.video->nominalFrameRate, nominal);
        EXPECT_EQ(video.duration, duration);
        EXPECT_EQ(video.video->frameCount, frames);
        EXPECT_EQ(video.video->codedSize, (Size{128, 64}));
    }
    EXPECT_EQ(Asset::open(fixture("count-2997.mov"))->firstTrack(TrackKind::video)->formatTag, "hvc1");
    EXPECT_EQ(Asset::open(fixture("count-5994.mp4"))->firstTrack(TrackKind::audio), nullptr);
}

TEST(Asset, TellsTheDisplaySizeOfATurnedClip) {
    const auto asset = Asset::open(fixture("rotated-90.mp4"));
    const VideoTrackInfo& video = *asset->firstTrack(TrackKind::video)->video;
    EXPECT_EQ(video.codedSize, (Size{128, 64}));
    EXPECT_EQ(video.displaySize, (Size{64, 128}));
    EXPECT_EQ(video.rotation, 90);
    EXPECT_EQ(video.preferredTransform, (Transform{0, 1, -1, 0, 0, 0}));
}

TEST(Asset, OpensSoundFilesOfEveryContainer) {
    testing::prepare({"tone.m4a", "tone.mp3", "tone.aac", "tone.wav", "tone.aiff", "tone.caf", "tone.flac"});
    for (const std::string& extension : testing::toneExtensions()) {
        SCOPED_TRACE(extension);
        const auto asset = Asset::open(fixture("tone." + extension));
        EXPECT_EQ(asset->firstTrack(TrackKind::video), nullptr);
        const Track* audio = asset->firstTrack(TrackKind::audio);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->audio->sampleRate, 44100);
        EXPECT_EQ(audio->audio->channels, 2);
        // Bare MP3 and ADTS streams state no length; it is estimated from their start.
        const bool estimated = extension == "mp3" || extension == "aac";
        EXPECT_NEAR(asset->duration().seconds(), 1.5, estimated ? 0.08 : 0.03);
    }
}

TEST(Asset, TellsWhichTracksCanBeDecoded) {
    const auto camera = Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4"));
    for (const Track& track : camera->tracks()) {
        SCOPED_TRACE(track.formatTag);
        EXPECT_EQ(track.decodable, track.kind == TrackKind::video || track.kind == TrackKind::audio);
    }
    const auto song = Asset::open(fixture("tone.m4a"));
    ASSERT_NE(song->firstTrack(TrackKind::audio), nullptr);
    EXPECT_TRUE(song->firstTrack(TrackKind::audio)->decodable);
    // FFmpeg would decode the renamed entry's samples; a real purchase's are encrypted.
    const auto bought = Asset::open(fixture("protected.m4a"));
    const Track* purchase = bought->firstTrack(TrackKind::audio);
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->codec, "aac");
    EXPECT_EQ(purchase->formatTag, "drms");
    EXPECT_FALSE(purchase->decodable);
}

// The reason says what is wrong with the file in the words of the rider who chose it: a file of 2,000 bytes read
// "cannot open: End of file", FFmpeg's words.
TEST(Asset, FailsWithTheFileNameAndAReason) {
    const quarrow::testing::ScratchDirectory dir;
    base::writeFileAtomically(dir / "notes.mp4", "these are no pictures");
    base::writeFileAtomically(dir / "empty.mp4", "");
    const auto head = [&](const std::filesystem::path& from, std::size_t bytes) {
        const auto to = dir / ("head of " + from.filename().string());
        base::writeFileAtomically(to, base::readFile(from).substr(0, bytes));
        return to;
    };
    // A type box and a whole data box, and nothing that says where its pictures lie.
    base::writeFileAtomically(dir / "no-index.mp4", std::string("\0\0\0\x14"
                                                                "ftypisom\0\0\x02\0isom"
                                                                "\0\0\0\x10"
                                                                "mdat01234567",
                                                                36));
    const char* cutBeforeIndex =
        "the file is cut short before its index of pictures and sound: the recording was not finished, or a copy "
        "of it broke off";
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "missing.mp4", "file not found"},
        {dir / "empty.mp4", "the file is empty"},
        {dir / "notes.mp4", "not a media file that can be read here, or the file is damaged"},
        {fixture("head-only.mp4"), cutBeforeIndex},
        {head(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), 2000), cutBeforeIndex},
        {head(fixture("tone.m4a"), 2000), cutBeforeIndex},
        {head(fixture("faststart.mp4"), 1000), "the file is cut short: it ends before any of its picture or sound"},
        {dir / "no-index.mp4", "the file has no index of its pictures and sound: it is damaged"},
        {dir.path(), "is a folder"},
        // Either would hang the open: a FIFO that no one writes, a device without end.
        {quarrow::testing::makeFifo(dir / "GX010001.MP4"), "isn't a regular file"},
        {"/dev/zero", "isn't a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        try {
            Asset::open(path);
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_THAT(error.what(), HasSubstr(path.string() + ": "));
            EXPECT_THAT(error.reason(), ::testing::StartsWith(reason));
        }
    }
}

// The decoding time of the first video packet of `whole` that a copy broken off after `bytes` lacks, as ffprobe
// lists the packets; none when the copy holds them all.
std::optional<double> firstLostDecodingTime(const std::filesystem::path& whole, std::uintmax_t bytes) {
    std::optional<double> lost;
    for (const auto& fields : testing::videoPackets(whole, "dts_time,pos,size")) {
        const double time = std::stod(fields.at("dts_time"));
        if (std::stoull(fields.at("pos")) + std::stoull(fields.at("size")) > bytes && (!lost || time < *lost))
            lost = time;
    }
    return lost;
}

// A copy that broke off keeps the index at the file's start whole and lacks the samples it lists from some point
// on. The track tells how much the file holds: up to the decoding time of the first packet lost, every picture
// before it shown as itself, at most the encoder's reordering (B-frames) short of the last picture held.
TEST(Asset, ACutFileTellsHowMuchOfItsTracksItHolds) {
    testing::prepare({"faststart.mp4", "truncated.mp4", "cut-before-keyframe.mp4"});
    const auto whole = fixture("faststart.mp4");
    const MediaTime frame(1, 25);
    for (const char* name : {"faststart.mp4", "truncated.mp4", "cut-before-keyframe.mp4"}) {
        SCOPED_TRACE(name);
        const auto asset = Asset::open(fixture(name));
        const Track& video = *asset->firstTrack(TrackKind::video);
        EXPECT_EQ(video.duration, MediaTime(4, 1));  // as the index states it
        const auto lost = firstLostDecodingTime(whole, std::filesystem::file_size(fixture(name)));
        EXPECT_NEAR(video.readableDuration.seconds(), lost.value_or(4), 1e-6);
        EXPECT_EQ(video.readableDuration.timescale, video.timescale);
        VideoFrameReader reader(asset);
        int k = 0;
        for (; frame * k < video.readableDuration; ++k) {
            const auto shown = reader.frame(frame * k);
            ASSERT_TRUE(shown);
            EXPECT_EQ(testing::shownIndex(*shown), k);
        }
        if (std::string_view(name) == "cut-before-keyframe.mp4") {
            EXPECT_GE(k, 72 - 3);  // what lies before the keyframe at 2.88 s, less the reordering
        }
    }
    // A whole file holds every track whole.
    const auto camera = Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4"));
    for (const Track& track : camera->tracks()) EXPECT_EQ(track.readableDuration, track.duration) << track.formatTag;
}

TEST(Asset, AStoppedOpenEndsWithoutAnError) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Asset::open(fixture("faststart.mp4"), stop.get_token()), base::CancellationError);
    EXPECT_NE(Asset::open(fixture("faststart.mp4"), std::stop_source().get_token())->firstTrack(TrackKind::video),
              nullptr);
}

}  // namespace
}  // namespace quarrow::media
