#include "Platform/Media/Writer.h"

#include "MediaFixtures.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace quarrow::media {
namespace {

using quarrow::testing::partFilesIn;
using quarrow::testing::runCommand;
using quarrow::testing::ScratchDirectory;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::shownIndex;
using ::testing::SizeIs;

const MediaTime kFrame(1001, 30000);

// A 128 × 64 frame showing `index` in the bar pattern of the generated clips.
std::shared_ptr<VideoFrame> patternFrame(VideoFramePool& pool, int index) {
    auto frame = pool.acquire();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool lit = y < 32 && ((index >> (x / 16)) & 1);
            std::uint8_t* pixel = frame->mutableRow(y) + 4 * x;
            pixel[0] = pixel[1] = pixel[2] = lit ? 255 : 0;
            pixel[3] = 255;
        }
    }
    frame->setTiming(kFrame * index, kFrame);
    return frame;
}

Writer::Settings settings(VideoCodec codec) {
    return {.codec = codec,
            .size = {128, 64},
            .frameDuration = kFrame,
            .videoBitRate = 2'000'000,
            .keyframeInterval = 12,
            .audioBitRate = 128'000};
}

// Writes `frames` pattern frames and, with sound, as many seconds of a 440 Hz tone, from two threads
// as the exporter's two pumps do.
void write(Writer& writer, int frames, bool sound) {
    std::thread audio;
    if (sound) {
        audio = std::thread([&] {
            const int total = static_cast<int>(std::llround((kFrame * frames).seconds() * 48000));
            std::vector<float> block;
            for (int i = 0; i < total; ++i) {
                const float value = 0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 48000));
                block.insert(block.end(), {value, value});
                if (block.size() == 2 * 1000 || i + 1 == total) {
                    writer.appendAudio(block);
                    block.clear();
                }
            }
        });
    }
    const auto pool = VideoFramePool::make({128, 64});
    for (int k = 0; k < frames; ++k) writer.appendVideo(*patternFrame(*pool, k));
    if (audio.joinable()) audio.join();
}

// The names of the top-level boxes of an MP4 file, in order.
std::vector<std::string> topLevelBoxes(const std::filesystem::path& path) {
    const std::string bytes = base::readFile(path);
    std::vector<std::string> names;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        names.push_back(bytes.substr(at + 4, 4));
        if (size < 8) break;
        at += size;
    }
    return names;
}

TEST(Writer, WritesAnH264FileThatReadsBackAsAsked) {
    const ScratchDirectory dir;
    const auto path = dir / "ride.mp4";
    {
        Writer writer(path, settings(VideoCodec::h264));
        write(writer, 60, true);
        writer.finish();
    }
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());

    const auto asset = Asset::open(path);
    const Track& video = *asset->firstTrack(TrackKind::video);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.formatTag, "avc1");
    EXPECT_EQ(video.video->codedSize, (Size{128, 64}));
    EXPECT_EQ(video.video->nominalFrameRate, (Rational{30000, 1001}));
    EXPECT_EQ(video.duration, kFrame * 60);
    EXPECT_EQ(video.video->color, (ColorDescription{"bt709", "bt709", "bt709", false}));
    const Track& audio = *asset->firstTrack(TrackKind::audio);
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.audio->sampleRate, 48000);
    EXPECT_EQ(audio.audio->channels, 2);
    EXPECT_EQ(AudioReader(asset, {.channels = 2}).readAll().size(), 2u * 96096);  // 60 frames of sound

    // The ffmpeg tools as an independent reader: profile, keyframes every 12 frames, index in front.
    EXPECT_EQ(runCommand("ffprobe -v error -select_streams v -show_entries stream=profile -of csv=p=0 '" +
                         path.string() + "'"),
              "High\n");
    const std::string keyframes =
        runCommand("ffprobe -v error -select_streams v -show_entries packet=pts,flags -of csv=p=0 '" + path.string() +
                   "' | grep K | cut -d, -f1 | tr '\\n' ' '");
    EXPECT_EQ(keyframes, "0 12012 24024 36036 48048 ");  // time scale 30000
    EXPECT_THAT(base::readFile(path), HasSubstr("cabac=1"));
    const auto boxes = topLevelBoxes(path);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat"));

    VideoFrameReader reader(asset);
    for (int k = 0; k < 60; ++k) {
        const auto frame = reader.next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(shownIndex(*frame), k);
        EXPECT_EQ(frame->time(), kFrame * k);
    }
    EXPECT_FALSE(reader.next());
}

TEST(Writer, WritesHevcTaggedForQuickTimePlayers) {
    const ScratchDirectory dir;
    const auto path = dir / "ride.mp4";
    auto hevc = settings(VideoCodec::hevc);
    hevc.audioBitRate = 0;
    {
        Writer writer(path, hevc);
        write(writer, 24, false);
        writer.finish();
    }
    const auto asset = Asset::open(path);
    const Track& video = *asset->firstTrack(TrackKind::video);
    EXPECT_EQ(video.codec, "hevc");
    EXPECT_EQ(video.formatTag, "hvc1");
    EXPECT_EQ(video.duration, kFrame * 24);
    EXPECT_EQ(video.video->color.matrix, "bt709");
    EXPECT_EQ(asset->firstTrack(TrackKind::audio), nullptr);
    const std::string keyframes =
        runCommand("ffprobe -v error -select_streams v -show_entries packet=pts,flags -of csv=p=0 '" + path.string() +
                   "' | grep K | cut -d, -f1 | tr '\\n' ' '");
    EXPECT_EQ(keyframes, "0 12012 ");
    VideoFrameReader reader(asset);
    for (int k = 0; k < 24; ++k) EXPECT_EQ(shownIndex(*reader.next()), k);
}

TEST(Writer, ACancelledOrFailedWriteLeavesNoFileAndTheEarlierOneUntouched) {
    const ScratchDirectory dir;
    const auto path = dir / "ride.mp4";
    base::writeFileAtomically(path, "earlier export");
    {
        Writer writer(path, settings(VideoCodec::h264));
        write(writer, 20, true);
        EXPECT_THAT(partFilesIn(dir.path()), SizeIs(1));
        // Dropped without finish(): the export was cancelled.
    }
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    EXPECT_EQ(base::readFile(path), "earlier export");

    const auto nowhere = dir / "missing" / "ride.mp4";
    try {
        Writer writer(nowhere, settings(VideoCodec::h264));
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.path(), nowhere);
        EXPECT_THAT(error.what(), HasSubstr("cannot create the file"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    auto odd = settings(VideoCodec::h264);
    odd.size = {127, 64};
    EXPECT_THROW(Writer(dir / "odd.mp4", odd), std::invalid_argument);
    Writer writer(dir / "order.mp4", settings(VideoCodec::h264));
    const auto pool = VideoFramePool::make({128, 64});
    writer.appendVideo(*patternFrame(*pool, 3));
    EXPECT_THROW(writer.appendVideo(*patternFrame(*pool, 2)), std::invalid_argument);
    EXPECT_THROW(writer.appendVideo(*VideoFramePool::make({64, 64})->acquire()), std::invalid_argument);
}

// A file written by `write`: as long as its `frames` and showing each of them in turn.
void expectPatternFrames(const std::filesystem::path& path, int frames) {
    const auto asset = Asset::open(path);
    EXPECT_EQ(asset->firstTrack(TrackKind::video)->duration, kFrame * frames);
    VideoFrameReader reader(asset);
    for (int k = 0; k < frames; ++k) {
        const auto frame = reader.next();
        ASSERT_TRUE(frame) << k;
        EXPECT_EQ(shownIndex(*frame), k);
    }
    EXPECT_FALSE(reader.next());
}

// Two exports to one name at once each write a file of their own: the one that finishes last leaves its
// whole file, never a mixture of the two, with the permissions of the file it replaces.
TEST(Writer, TwoWritersOfOneFileEachMakeAWholeFile) {
    const ScratchDirectory dir;
    const auto path = dir / "ride.mp4";
    base::writeFileAtomically(path, "earlier export");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    {
        // Written side by side, then finished one after the other.
        Writer shorter(path, settings(VideoCodec::h264));
        Writer longer(path, settings(VideoCodec::h264));
        EXPECT_THAT(partFilesIn(dir.path()), SizeIs(2));
        std::thread other([&] { write(longer, 45, true); });
        write(shorter, 30, true);
        other.join();
        shorter.finish();
        expectPatternFrames(path, 30);
        longer.finish();
        expectPatternFrames(path, 45);
    }
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // Each from start to finish on a thread of its own, finishing in either order.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::mutex lock;
        std::vector<std::string> failures;  // guarded by lock
        std::vector<std::thread> exports;
        for (const int frames : {20, 33}) {
            exports.emplace_back([&, frames] {
                try {
                    Writer writer(path, settings(VideoCodec::h264));
                    write(writer, frames, true);
                    writer.finish();
                } catch (const std::exception& error) {
                    const std::lock_guard guard(lock);
                    failures.emplace_back(error.what());
                }
            });
        }
        for (std::thread& thread : exports) thread.join();
        EXPECT_THAT(failures, IsEmpty());
        const MediaTime duration = Asset::open(path)->firstTrack(TrackKind::video)->duration;
        EXPECT_THAT(duration, AnyOf(kFrame * 20, kFrame * 33));
        expectPatternFrames(path, duration == kFrame * 20 ? 20 : 33);
    }
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

// Two editors' exports of one name, finished with numbered names: neither takes the place of the other's file,
// nor of one already there, whichever finishes first.
TEST(Writer, FinishedWithNumberedNamesItNeverReplacesAnotherFile) {
    const ScratchDirectory dir;
    const auto path = dir / "ride.mp4";
    const auto numbered = [&](int number) { return dir / ("ride " + std::to_string(number) + ".mp4"); };
    for (const bool longerFirst : {false, true}) {
        SCOPED_TRACE(longerFirst ? "the longer first" : "the shorter first");
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        base::writeFileAtomically(numbered(2), "a video made earlier");
        Writer shorter(path, settings(VideoCodec::h264));
        Writer longer(path, settings(VideoCodec::h264));
        write(shorter, 30, true);
        write(longer, 45, true);
        Writer& first = longerFirst ? longer : shorter;
        Writer& second = longerFirst ? shorter : longer;
        EXPECT_EQ(first.finish(numbered), path);
        EXPECT_EQ(second.finish(numbered), numbered(3));
        expectPatternFrames(longerFirst ? path : numbered(3), 45);
        expectPatternFrames(longerFirst ? numbered(3) : path, 30);
        EXPECT_EQ(base::readFile(numbered(2)), "a video made earlier");
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    }
}

TEST(Writer, RefusesMoreOnceFinished) {
    const ScratchDirectory dir;
    Writer writer(dir / "ride.mp4", settings(VideoCodec::h264));
    write(writer, 3, true);
    writer.finish();
    const auto pool = VideoFramePool::make({128, 64});
    const std::vector<float> sound(2048, 0.0f);
    EXPECT_THROW(writer.appendVideo(*patternFrame(*pool, 3)), std::logic_error);
    EXPECT_THROW(writer.appendAudio(sound), std::logic_error);
    EXPECT_THROW(writer.finish(), std::logic_error);
    EXPECT_EQ(Asset::open(dir / "ride.mp4")->firstTrack(TrackKind::video)->duration, kFrame * 3);
}

TEST(Writer, TakesSoundInSpansOfAnyLength) {
    // 3 s of a tone: once as one span, once in spans from 1 to 3000 frames long. Both files hold the
    // same sound, to the sample.
    constexpr int kFrames = 3 * Writer::kAudioSampleRate;
    std::vector<float> tone;
    for (int i = 0; i < kFrames; ++i) {
        const auto value = 0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 48000));
        tone.insert(tone.end(), {value, value});
    }
    const ScratchDirectory dir;
    std::vector<std::vector<float>> decoded;
    for (const bool pieces : {false, true}) {
        const auto path = dir / (pieces ? "pieces.mp4" : "whole.mp4");
        Writer writer(path, settings(VideoCodec::h264));
        if (pieces) {
            std::size_t at = 0;
            for (std::size_t length = 1; at < tone.size(); length = length * 3 % 3001 + 1) {
                const std::size_t frames = std::min(length, (tone.size() - at) / 2);
                writer.appendAudio(std::span(tone).subspan(at, 2 * frames));
                at += 2 * frames;
            }
        } else {
            writer.appendAudio(tone);
        }
        const auto pool = VideoFramePool::make({128, 64});
        writer.appendVideo(*patternFrame(*pool, 0));
        writer.finish();
        decoded.push_back(AudioReader(Asset::open(path), {.channels = 2}).readAll());
    }
    EXPECT_EQ(decoded[0].size(), 2u * kFrames);
    EXPECT_EQ(decoded[0], decoded[1]);
}

}  // namespace
}  // namespace quarrow::media
