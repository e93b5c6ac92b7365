#include "Platform/Media/VideoFrameReader.h"

#include "MediaFixtures.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/Thumbnailer.h"
#include "Support/Fixtures.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string_view>

namespace quarrow::media {
namespace {

using quarrow::testing::runCommand;
using testing::fixture;
using testing::shownIndex;

std::vector<MediaTime> constantStarts(int count, MediaTime frame) {
    std::vector<MediaTime> starts;
    for (int k = 0; k < count; ++k) starts.push_back(frame * k);
    return starts;
}

std::vector<MediaTime> vfrStarts() {
    std::vector<MediaTime> starts;
    for (const int ms : testing::vfrFrameTimesMs()) starts.push_back(MediaTime(ms, 1000));
    return starts;
}

struct IndexClip {
    std::filesystem::path path;
    std::vector<MediaTime> starts;
};

std::vector<IndexClip> indexClips() {
    testing::prepare({"count-25.mp4", "count-2997.mov", "count-5994.mp4", "vfr.mp4"});
    return {
        {fixture("count-25.mp4"), constantStarts(50, MediaTime(1, 25))},
        {fixture("count-2997.mov"), constantStarts(60, MediaTime(1001, 30000))},
        {fixture("count-5994.mp4"), constantStarts(120, MediaTime(1001, 60000))},
        {fixture("vfr.mp4"), vfrStarts()},
    };
}

TEST(VideoFrameReader, LandsOnTheRightFrameAtEveryFrameBoundaryPlusMinusATick) {
    for (const auto& [path, starts] : indexClips()) {
        SCOPED_TRACE(path.filename().string());
        // Two decoder threads keep the frame-threaded path (pictures come out a frame late) while each of
        // the hundreds of seeks stays cheap.
        VideoFrameReader::Options options;
        options.threads = 2;
        VideoFrameReader reader(Asset::open(path), options);
        const MediaTime tick(1, reader.track().timescale);
        const MediaTime end = reader.track().start + reader.track().duration;
        std::vector<std::pair<int, int>> probes;  // frame, tick offset
        for (int k = 0; k < static_cast<int>(starts.size()); ++k) {
            for (const int offset : {-1, 0, 1}) {
                if (starts[k] + tick * offset < end) probes.emplace_back(k, offset);
            }
        }
        std::shuffle(probes.begin(), probes.end(), std::mt19937(6));
        for (const auto& [k, offset] : probes) {
            const MediaTime at = starts[k] + tick * offset;
            const int expected = offset < 0 ? std::max(k - 1, 0) : k;
            const auto frame = reader.frame(at);
            ASSERT_TRUE(frame) << at.text();
            ASSERT_EQ(shownIndex(*frame), expected) << at.text();
            EXPECT_EQ(frame->time(), starts[expected]);
            if (expected + 1 < static_cast<int>(starts.size())) {
                EXPECT_EQ(frame->duration(), starts[expected + 1] - starts[expected]);
            }
        }
        ASSERT_TRUE(reader.frame(end - tick));
        EXPECT_EQ(shownIndex(*reader.frame(end - tick)), static_cast<int>(starts.size()) - 1);
        EXPECT_FALSE(reader.frame(end));
        EXPECT_FALSE(reader.frame(end + MediaTime(5, 1)));
        EXPECT_EQ(shownIndex(*reader.frame(MediaTime(-3, 1))), 0);
    }
}

TEST(VideoFrameReader, ReadsForwardAfterASeekGivingEveryFrameOnceWithoutSeekingAgain) {
    for (const auto& [path, starts] : indexClips()) {
        SCOPED_TRACE(path.filename().string());
        VideoFrameReader reader(Asset::open(path));
        const int first = static_cast<int>(starts.size()) / 3;
        ASSERT_EQ(shownIndex(*reader.frame(starts[first])), first);
        for (int k = first + 1; k < static_cast<int>(starts.size()); ++k) {
            const auto frame = reader.next();
            ASSERT_TRUE(frame);
            ASSERT_EQ(shownIndex(*frame), k);
            EXPECT_EQ(frame->time(), starts[k]);
        }
        EXPECT_FALSE(reader.next());
        EXPECT_EQ(reader.seekCountForTesting(), 1);

        VideoFrameReader fresh(Asset::open(path));
        for (int k = 0; k < static_cast<int>(starts.size()); ++k) {
            ASSERT_EQ(shownIndex(*fresh.next()), k);
        }
        EXPECT_FALSE(fresh.next());
        EXPECT_EQ(fresh.seekCountForTesting(), 0);
    }
}

TEST(VideoFrameReader, EveryFrameStartGivenInSecondsLandsOnItsOwnFrame) {
    // An hour of 59.94 fps frame starts, k × 1001 ÷ 60000 s, held as doubles the way the library's records
    // hold times. Through 90000 ticks and down to the track's, 3.5 % of them would land a tick early.
    Track track;
    track.timescale = 60000;
    int earlyThrough90000 = 0;
    for (std::int64_t k = 0; k < 215784; ++k) {
        const double seconds = static_cast<double>(k) * 1001 / 60000;
        ASSERT_EQ(track.time(seconds), MediaTime(k * 1001, 60000)) << k;
        if (MediaTime::fromSeconds(seconds, 90000) < MediaTime(k * 1001, 60000)) ++earlyThrough90000;
    }
    EXPECT_GT(earlyThrough90000, 7000);

    // The reader and the thumbnailer show each frame of a 59.94 fps clip at its start given in seconds.
    const auto asset = Asset::open(fixture("count-5994.mp4"));
    VideoFrameReader reader(asset);
    ASSERT_EQ(reader.track().timescale, 60000);
    std::vector<int> order(120);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(5994));
    for (const int k : order) {
        const double seconds = k * 1001 / 60000.0;
        const auto frame = reader.frame(seconds);
        ASSERT_TRUE(frame) << k;
        EXPECT_EQ(shownIndex(*frame), k);
        EXPECT_EQ(frame->time(), MediaTime(k * 1001, 60000));
    }
    Thumbnailer thumbnails(asset, {64, 64});
    for (int k = 0; k < 120; ++k) EXPECT_EQ(shownIndex(*thumbnails.image(k * 1001 / 60000.0)), k) << k;
}

TEST(VideoFrameReader, PlaysAtAnyRateWithoutSeeking) {
    // Steady playback asks for the frame at each output time: every frame, every other one, or each
    // frame several times in slow motion.
    const auto asset = Asset::open(fixture("count-5994.mp4"));
    for (const double speed : {1.0, 2.0, 0.3}) {
        SCOPED_TRACE(speed);
        VideoFrameReader reader(asset);
        const MediaTime output(1, 60);
        for (int i = 0;; ++i) {
            const MediaTime at = output * i;
            const double source = at.seconds() * speed;
            if (source >= 2.0) break;
            const auto frame = reader.frame(MediaTime::fromSeconds(source, 600000));
            ASSERT_TRUE(frame);
            EXPECT_EQ(shownIndex(*frame), static_cast<int>(std::floor(source * 60000 / 1001 + 1e-9)));
        }
        EXPECT_LE(reader.seekCountForTesting(), 1);
    }
}

TEST(VideoFrameReader, TurnsAndScalesPictures) {
    testing::prepare({"rotated-90.mp4", "rotated-180.mp4", "rotated-270.mp4"});
    for (const int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const auto turned = Asset::open(fixture("rotated-" + std::to_string(rotation) + ".mp4"));
        EXPECT_EQ(turned->firstTrack(TrackKind::video)->video->rotation, rotation);
        VideoFrameReader upright(turned);
        const Size shown = rotation == 180 ? Size{128, 64} : Size{64, 128};
        EXPECT_EQ(upright.size(), shown);
        const auto frame = upright.frame(MediaTime(7, 25));
        EXPECT_EQ(frame->size(), shown);
        EXPECT_EQ(shownIndex(*frame, rotation), 7);

        VideoFrameReader::Options stored;
        stored.rotate = false;
        VideoFrameReader unturned(turned, stored);
        EXPECT_EQ(unturned.size(), (Size{128, 64}));
        EXPECT_EQ(shownIndex(*unturned.frame(MediaTime(7, 25))), 7);
    }

    VideoFrameReader::Options small;
    small.size = Size{64, 32};
    VideoFrameReader scaled(Asset::open(fixture("count-25.mp4")), small);
    const auto scaledFrame = scaled.frame(MediaTime(13, 25));
    EXPECT_EQ(scaledFrame->size(), (Size{64, 32}));
    EXPECT_EQ(scaledFrame->stride() % 64, 0);
    EXPECT_EQ(shownIndex(*scaledFrame), 13);
}

TEST(VideoFrameReader, TakesAKeyframeWithinTheToleranceAloneAndGoesOnRightAfterIt) {
    for (const auto& [path, starts] : indexClips()) {
        SCOPED_TRACE(path.filename().string());
        VideoFrameReader::Options options;
        options.keyframesAlone = true;
        options.threads = 2;
        VideoFrameReader reader(Asset::open(path), options);
        const int last = static_cast<int>(starts.size()) - 1;
        for (const int k : {5, last / 2, 3, last - 2}) {
            for (const int within : {0, 1, 8}) {
                SCOPED_TRACE(::testing::Message() << "frame " << k << ", within " << within);
                const MediaTime at = starts[k];
                const MediaTime tolerance = starts[std::min(within, last)] - starts[0];
                const auto frame = reader.frame(at, tolerance);
                ASSERT_TRUE(frame);
                const int shown = shownIndex(*frame);
                ASSERT_GE(shown, 0);
                EXPECT_EQ(frame->time(), starts[shown]);
                EXPECT_LE(std::max(frame->time() - at, at - frame->time()), tolerance);
                if (shown < last) {
                    const auto next = reader.next();
                    ASSERT_TRUE(next);
                    EXPECT_EQ(shownIndex(*next), shown + 1);
                    EXPECT_EQ(next->time(), starts[shown + 1]);
                }
            }
        }
        EXPECT_EQ(shownIndex(*reader.frame(starts[1])), 1);
        EXPECT_FALSE(reader.frame(starts[last] + MediaTime(5, 1), MediaTime(1, 10)));
    }
}

TEST(VideoFrameReader, MovingOnToAKeyframeHandsOutThePicturesUnderWayFirst) {
    struct Row {
        const char* name;
        const char* clip;
        MediaTime frame;
        int until;     // the frame the keyframe must start by
        int keyframe;  // where the reader moves; −1: it decodes on
    };
    // The H.264 clip's keyframes start frames 0, 30, 60 and 90, the HEVC one's (open GOPs) 0, 15, 30 and 45.
    const Row rows[] = {
        {"a keyframe by the frame asked", "count-5994.mp4", MediaTime(1001, 60000), 40, 30},
        {"a keyframe of an open GOP", "count-2997.mov", MediaTime(1001, 30000), 20, 15},
        {"none by the frame asked", "count-5994.mp4", MediaTime(1001, 60000), 20, -1},
    };
    for (const Row& row : rows) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << row.name << ", " << threads << " threads");
            VideoFrameReader::Options options;
            options.threads = threads;
            VideoFrameReader reader(Asset::open(fixture(row.clip)), options);
            ASSERT_EQ(shownIndex(*reader.frame(row.frame * 3)), 3);
            const auto moved = reader.moveToKeyframe(row.frame * 4, row.frame * row.until);
            ASSERT_EQ(moved.has_value(), row.keyframe >= 0);
            // The pictures it had decoded or under way come first, each at its own time, then the keyframe's
            // and those after it; without a keyframe, every picture in turn.
            const int kept = moved ? static_cast<int>(moved->keptUntil.floorDivided(row.frame)) : row.until;
            if (moved) {
                EXPECT_EQ(moved->keyframe, row.frame * row.keyframe);
                // With four threads the decoder works on three pictures past the next one.
                EXPECT_GE(kept, threads > 1 ? 8 : 5);
                EXPECT_LE(kept, row.keyframe);
            }
            for (int k = 4; k < kept; ++k) {
                const auto frame = reader.frame(row.frame * k);
                ASSERT_TRUE(frame);
                EXPECT_EQ(shownIndex(*frame), k);
                EXPECT_EQ(frame->time(), row.frame * k);
            }
            const int after = moved ? row.keyframe : row.until;
            for (int k = after; k < after + 3; ++k) EXPECT_EQ(shownIndex(*reader.frame(row.frame * k)), k);
            EXPECT_EQ(reader.seekCountForTesting(), moved ? 2 : 1);
        }
    }
}

// A preview that falls behind asks to move on to a keyframe its file's index names but the file lacks or cannot
// decode: the copy broke off just before it, its bytes from there on are zero, or only its own bytes are (the
// decoder then lands on the next keyframe, past pictures the file holds). The reader gives every later time
// what a reader that never tried gives: the pictures the file holds, each lasting until the next, the last
// until the track's end.
TEST(VideoFrameReader, AMoveToAKeyframeTheFileLacksLeavesThePicturesItHolds) {
    testing::prepare({"cut-before-keyframe.mp4", "zeroed-from-keyframe.mp4", "zeroed-keyframe.mp4"});
    const MediaTime frame(1, 25);  // keyframes start frames 0, 12 … 96; the one of frame 72 is lacking
    for (const char* clip : {"cut-before-keyframe.mp4", "zeroed-from-keyframe.mp4", "zeroed-keyframe.mp4"}) {
        // By frame 80 the next keyframe that decodes lies beyond the range; by frame 90 within it.
        for (const int until : {80, 90}) {
            for (const int threads : {1, 4}) {
                SCOPED_TRACE(::testing::Message() << clip << ", until " << until << ", " << threads << " threads");
                VideoFrameReader::Options options;
                options.threads = threads;
                const auto asset = Asset::open(fixture(clip));
                VideoFrameReader reader(asset, options);
                VideoFrameReader untried(asset, options);
                ASSERT_EQ(shownIndex(*reader.frame(frame * 60)), 60);
                EXPECT_FALSE(reader.moveToKeyframe(frame * 61, frame * until));
                for (int k = 61; k < 100; ++k) {
                    SCOPED_TRACE(::testing::Message() << "at frame " << k);
                    const auto got = reader.frame(frame * k);
                    const auto expected = untried.frame(frame * k);
                    ASSERT_TRUE(got && expected);
                    EXPECT_EQ(shownIndex(*got), shownIndex(*expected));
                    EXPECT_EQ(got->time(), expected->time());
                    EXPECT_EQ(got->duration(), expected->duration());
                    EXPECT_GT(got->duration(), MediaTime());
                }
                // Where the file lacks the keyframe's bytes, nothing was done: the reader read on from frame 60
                // to the last picture the file holds.
                if (std::string_view(clip) == "cut-before-keyframe.mp4") {
                    EXPECT_EQ(shownIndex(*reader.frame(frame * 99)), 71);
                    EXPECT_EQ(reader.seekCountForTesting(), 1);
                }
            }
        }
    }
}

TEST(VideoFrameReader, ChangesTheSizeOfItsFramesBetweenPicturesWithoutSeeking) {
    VideoFrameReader reader(Asset::open(fixture("count-25.mp4")));
    const auto whole = reader.frame(MediaTime(5, 25));
    ASSERT_EQ(whole->size(), (Size{128, 64}));

    // The picture on hand is converted again at the new size; the frame handed out keeps its own.
    reader.setSize({64, 32});
    EXPECT_EQ(reader.size(), (Size{64, 32}));
    const auto small = reader.frame(MediaTime(5, 25));
    EXPECT_EQ(small->size(), (Size{64, 32}));
    EXPECT_EQ(shownIndex(*small), 5);
    EXPECT_EQ(whole->size(), (Size{128, 64}));
    EXPECT_EQ(shownIndex(*whole), 5);

    const auto next = reader.next();
    EXPECT_EQ(next->size(), (Size{64, 32}));
    EXPECT_EQ(shownIndex(*next), 6);
    reader.setSize({128, 64});
    const auto back = reader.frame(MediaTime(7, 25));
    EXPECT_EQ(back->size(), (Size{128, 64}));
    EXPECT_EQ(shownIndex(*back), 7);
    EXPECT_EQ(reader.seekCountForTesting(), 1);

    EXPECT_THROW(reader.setSize({0, 32}), std::invalid_argument);
}

// Y'CbCr (100, 90, 170) of the colour fixtures as 8-bit R'G'B' by the BT.601 or BT.709 formulas.
std::array<double, 3> expectedRGB(double kr, double kb, bool fullRange) {
    const double y = fullRange ? 100 : (100 - 16) * 255.0 / 219;
    const double scale = fullRange ? 1.0 : 255.0 / 224;
    const double cb = (90 - 128) * scale, cr = (170 - 128) * scale;
    const double kg = 1 - kr - kb;
    const double r = y + 2 * (1 - kr) * cr;
    const double b = y + 2 * (1 - kb) * cb;
    const double g = (y - kr * r - kb * b) / kg;
    return {r, g, b};
}

TEST(VideoFrameReader, ConvertsWithTheStreamsOwnMatrixAndRange) {
    struct Case {
        const char* name;
        std::array<double, 3> rgb;
    };
    const Case cases[] = {
        {"709", expectedRGB(0.2126, 0.0722, false)},
        {"601", expectedRGB(0.299, 0.114, false)},
        {"709-full", expectedRGB(0.2126, 0.0722, true)},
    };
    testing::prepare({"colour-709.mp4", "colour-601.mp4", "colour-709-full.mp4"});
    for (const auto& [name, rgb] : cases) {
        SCOPED_TRACE(name);
        VideoFrameReader reader(Asset::open(fixture(std::string("colour-") + name + ".mp4")));
        const auto frame = reader.next();
        ASSERT_TRUE(frame);
        const std::uint8_t* pixel = frame->row(8) + 4 * 8;
        // libswscale's fast path is off by up to 3 levels; the matrices differ by 5 or more.
        EXPECT_NEAR(pixel[2], rgb[0], 3);
        EXPECT_NEAR(pixel[1], rgb[1], 3);
        EXPECT_NEAR(pixel[0], rgb[2], 3);
        EXPECT_EQ(pixel[3], 255);
    }
}

TEST(VideoFrameReader, ATruncatedFileEndsEarlyWithoutFailing) {
    const auto asset = Asset::open(fixture("truncated.mp4"));
    VideoFrameReader reader(asset);
    // The pictures before the cut come in order; pictures whose data lies beyond it are missing, or
    // damaged where the cut goes through them.
    std::vector<int> shown;
    MediaTime previous(-1, 1);
    while (const auto frame = reader.next()) {
        EXPECT_GT(frame->time(), previous);
        previous = frame->time();
        shown.push_back(shownIndex(*frame));
    }
    ASSERT_GT(shown.size(), 10u);
    EXPECT_LT(shown.size(), 100u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(shown[k], k);
    // The last picture that could be decoded stays until the track's stated end.
    const auto late = reader.frame(MediaTime(99, 25));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->time(), previous);
    EXPECT_EQ(late->time() + late->duration(), MediaTime(4, 1));
    EXPECT_FALSE(reader.frame(MediaTime(4, 1)));
    EXPECT_EQ(shownIndex(*reader.frame(MediaTime(3, 25))), 3);
}

// A media file whose bytes lie in this process's memory, read through /proc/self/mem, where everything from
// byte `cut` on is mapped past the end of an empty file: reading there fails with an I/O error, as on a card
// pulled out, and the mapping keeps the addresses from being handed to anything else meanwhile.
class UnreadableFile {
public:
    UnreadableFile(const std::string& bytes, std::size_t cut) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t readable = (cut + page - 1) / page * page;
        length_ = readable + (bytes.size() - cut + page - 1) / page * page;
        void* area = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return;
        area_ = static_cast<char*>(area);
        const int empty = memfd_create("unreadable", 0);
        if (empty < 0) return;
        const void* beyond = mmap(area_ + readable, length_ - readable, PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0);
        close(empty);
        if (beyond == MAP_FAILED) return;
        char* start = area_ + readable - cut;  // the cut falls on the first unreadable byte
        std::memcpy(start, bytes.data(), cut);
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        path_ = "subfile,,start," + std::to_string(address) + ",end," + std::to_string(address + bytes.size()) +
                ",,:/proc/self/mem";
    }
    ~UnreadableFile() {
        if (area_) munmap(area_, length_);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    /// Empty when the file could not be set up.
    const std::filesystem::path& path() const { return path_; }

private:
    char* area_ = nullptr;
    std::size_t length_ = 0;
    std::filesystem::path path_;
};

TEST(VideoFrameReader, AReadErrorFailsWhereTheEndOfTheFileEndsTheTrack) {
    // The same bytes cut at the same place: the end of a truncated file ends the track without failing
    // (ATruncatedFileEndsEarlyWithoutFailing), an I/O error there fails.
    const std::string bytes = base::readFile(fixture("faststart.mp4"));
    const UnreadableFile unreadable(bytes, bytes.size() * 6 / 10);
    ASSERT_FALSE(unreadable.path().empty());
    const auto asset = Asset::open(unreadable.path());
    VideoFrameReader reader(asset);
    int shown = 0;
    EXPECT_THAT(
        [&] {
            while (reader.next()) ++shown;
        },
        ::testing::ThrowsMessage<MediaError>(
            ::testing::HasSubstr("the drive stopped answering: check that its card or drive is still connected")));
    EXPECT_GT(shown, 0);  // the pictures before the fault, less those the decoder's threads still held
    EXPECT_LT(shown, 60);
    EXPECT_THAT([&] { VideoFrameReader(asset).frame(MediaTime(99, 25)); }, ::testing::Throws<MediaError>());
}

TEST(VideoFrameReader, RefusesAFileWithoutPictures) {
    try {
        VideoFrameReader reader(Asset::open(fixture("tone.m4a")));
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_THAT(error.what(), ::testing::EndsWith("tone.m4a: has no video track"));
    }
}

TEST(VideoFrameReader, DecodesTheCameraFileLikeTheFfmpegCommand) {
    const auto path = quarrow::testing::sharedFixture("camera/max-heromode.mp4");
    const auto asset = Asset::open(path);
    VideoFrameReader reader(asset);
    const auto frame = reader.frame(MediaTime::fromSeconds(5.0, 90000));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->time(), MediaTime(149 * 3003, 90000));
    EXPECT_EQ(frame->duration(), MediaTime(3003, 90000));

    // The same picture through the ffmpeg command, told the file's matrix and range explicitly.
    const std::string reference =
        runCommand("ffmpeg -nostdin -v error -i '" + path.string() +
                   "' -vf \"select=eq(n\\,149),scale=in_color_matrix=bt709:in_range=full,format=bgra\" -frames:v 1 "
                   "-f rawvideo -");
    ASSERT_EQ(reference.size(), 848u * 480 * 4);
    double difference = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 848 * 4; ++x) {
            difference += std::abs(frame->row(y)[x] - static_cast<std::uint8_t>(reference[(y * 848) * 4 + x]));
        }
    }
    EXPECT_LT(difference / (848.0 * 480 * 4), 2.0);

    VideoFrameReader sequential(asset);
    int count = 0;
    while (const auto next = sequential.next()) {
        EXPECT_EQ(next->time(), MediaTime(3003, 90000) * count);
        ++count;
    }
    EXPECT_EQ(count, 315);
}

}  // namespace
}  // namespace quarrow::media
