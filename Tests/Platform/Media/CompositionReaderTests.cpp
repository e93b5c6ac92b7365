/*
 * Runs compositions through CompositionReader and checks the pictures and sound that come out. The
 * count clips carry their frame number in the picture, and shownIndex reads it back, so a test can
 * tell exactly which source frame was shown. The reader hands requests to a compositor, which may
 * finish them on several threads or in another order, and nextVideoFrame returns the results in
 * time order. The tests cover time mapping, reordering, gaps, failures and cancelling, and end
 * with a full write and read back.
 */
#include "Platform/Media/CompositionReader.h"

#include "CompositionSupport.h"
#include "MediaFixtures.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/Writer.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace quarrow::media {
namespace {

using testing::CopyCompositor;
using testing::fixture;
using testing::shownIndex;

// Times are built on a 90 kHz scale, so the decimal cuts used below become whole ticks.
MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds, 90000); }
constexpr Size kClipSize{128, 64};

// A counting clip with the exact length of one of its frames, needed to turn a source time into a
// frame number.
struct IndexClip {
    std::string name;
    MediaTime frameDuration;
};

std::vector<IndexClip> indexClips() {
    testing::prepare({"count-25.mp4", "count-2997.mov", "count-5994.mp4"});
    return {{"count-25.mp4", MediaTime(1, 25)},
            {"count-2997.mov", MediaTime(1001, 30000)},
            {"count-5994.mp4", MediaTime(1001, 60000)}};
}

// One stretch of the expected time map: composition from … to shows source from … to, or nothing.
struct Piece {
    // Seconds; both the composition and the source stretch include their start and exclude their
    // end.
    double from, to;
    std::optional<std::pair<double, double>> source;
};

// The source frame that the pieces show at `time`, or −1 in a gap.
int expectedIndex(const std::vector<Piece>& pieces, MediaTime time, MediaTime frameDuration) {
    for (const Piece& piece : pieces) {
        // With half-open pieces, a time on a border belongs to the later piece alone.
        if (!(s(piece.from) <= time && time < s(piece.to))) continue;
        if (!piece.source) return -1;
        const MediaTime offset = time - s(piece.from);
        // Stretches the offset by source length over composition length. At 0.4 s in the piece 0.2
        // to 0.95 showing 0.33 to 0.63, the offset 0.2 becomes 0.08, giving source time 0.41; at
        // 25 frames a second that is frame 10. Rounding down matters: rounding up could reach the
        // start of the next frame.
        const MediaTime source =
            s(piece.source->first) + offset.scaled(s(piece.source->second) - s(piece.source->first),
                                                   s(piece.to) - s(piece.from), 90000 * 1001, Rounding::down);
        return static_cast<int>(source.floorDivided(frameDuration));
    }
    return -1;
}

std::shared_ptr<Compositor> copying(int workers = 4) { return std::make_shared<CopyCompositor>(workers); }

TEST(CompositionReader, ShowsTheSourceFrameOfEveryOutputTimeThroughInsertsGapsAndScaling) {
    // Ranges cut at 90 kHz times as the builders make them, a gap, a stretch slowed to 0.4 and one sped up
    // to 2: the time map below is what these edits must give.
    const std::vector<Piece> pieces = {
        {0, 0.2, {{0.13, 0.33}}},   {0.2, 0.95, {{0.33, 0.63}}}, {0.95, 1.05, {{0.63, 0.73}}}, {1.05, 1.35, {}},
        {1.35, 1.5, {{1.0, 1.15}}}, {1.5, 1.6, {{1.15, 1.35}}},  {1.6, 1.65, {{1.35, 1.4}}},
    };
    for (const auto& [name, frameDuration] : indexClips()) {
        SCOPED_TRACE(name);
        const auto clip = *AssetTrack::first(Asset::open(fixture(name)), TrackKind::video);
        auto composition = std::make_shared<Composition>();
        CompositionTrack& track = *composition->addTrack(TrackKind::video);
        track.insertTimeRange(TimeRange::fromStartEnd(s(0.13), s(0.73)), clip, s(0));
        track.insertTimeRange(TimeRange::fromStartEnd(s(1.0), s(1.4)), clip, s(0.9));
        track.scaleTimeRange(TimeRange::fromStartEnd(s(0.2), s(0.5)), s(0.75));
        // This range is in composition time after the first scaling, so the order of the two calls
        // matters.
        track.scaleTimeRange(TimeRange::fromStartEnd(s(1.5), s(1.7)), s(0.1));
        ASSERT_EQ(composition->duration(), s(1.65));

        const auto video = testing::singleTrackVideo(frameDuration, kClipSize, composition->timeRange(),
                                                     track.trackID(), [] { return copying(); });
        CompositionReader reader(composition, video);
        const std::int64_t frames = reader.frameCount();
        // The last frame is the one showing just before the end, hence the one tick taken off. At
        // 25 frames a second, 1.65 s gives index 41 and so 42 frames. Without the tick, a length
        // that is a whole number of frames would count one too many.
        EXPECT_EQ(frames, (s(1.65) - MediaTime(1, 90000)).floorDivided(frameDuration) + 1);
        for (std::int64_t k = 0; k < frames; ++k) {
            // Multiplying from zero keeps each expected time exact, with no sum of rounded steps.
            const MediaTime time = frameDuration * k;
            const auto frame = reader.nextVideoFrame();
            ASSERT_TRUE(frame) << k;
            EXPECT_EQ(frame->time(), time);
            EXPECT_EQ(frame->duration(), frameDuration);
            // In the gap both sides are −1: the compositor gets no source frame and paints grey,
            // which shownIndex reports as no index.
            ASSERT_EQ(shownIndex(*frame), expectedIndex(pieces, time, frameDuration)) << "output frame " << k;
        }
        EXPECT_FALSE(reader.nextVideoFrame());
    }
}

TEST(CompositionReader, PutsFramesFinishedOutOfOrderBackInOrder) {
    const auto clip = *AssetTrack::first(Asset::open(fixture("count-25.mp4")), TrackKind::video);
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = *composition->addTrack(TrackKind::video);
    // The second argument is a duration, giving 2 s or 50 frames.
    track.insertTimeRange(TimeRange(MediaTime(), MediaTime(2, 1)), clip, {});
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Compositor>()> compositor;
    };
    const Case cases[] = {
        {"batches finished backwards", [] { return std::make_shared<testing::ReversingCompositor>(5); }},
        {"eight workers", [] { return copying(8); }},
    };
    for (const auto& [name, compositor] : cases) {
        SCOPED_TRACE(name);
        CompositionReader::Options options;
        // Must be at least the batch of 5: the reversing compositor finishes nothing until a batch
        // is full, so with fewer requests in flight the reader would wait forever. The 50 frames
        // also divide evenly by 5, which leaves no request stranded at the end.
        options.framesInFlight = 10;
        CompositionReader reader(composition,
                                 testing::singleTrackVideo(MediaTime(1, 25), kClipSize, composition->timeRange(),
                                                           track.trackID(), compositor),
                                 nullptr, options);
        for (int k = 0; k < 50; ++k) {
            const auto frame = reader.nextVideoFrame();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->time(), MediaTime(k, 25));
            ASSERT_EQ(shownIndex(*frame), k);
        }
        EXPECT_FALSE(reader.nextVideoFrame());
    }
}

TEST(CompositionReader, TimesWithoutInstructionAreBlackAndMissingTracksShowNothing) {
    const auto clip = *AssetTrack::first(Asset::open(fixture("count-25.mp4")), TrackKind::video);
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = *composition->addTrack(TrackKind::video);
    track.insertTimeRange(TimeRange(MediaTime(), MediaTime(1, 1)), clip, {});
    auto video = std::make_shared<VideoComposition>();
    video->frameDuration = MediaTime(1, 10);
    video->renderSize = kClipSize;
    std::vector<CompositorUse> uses;  // a reader draws for an export: slow motion must not fall back
    // Notes what each compositor is asked for. The list is held by reference, so it has to outlive
    // the reader.
    video->customCompositor = [&uses](CompositorUse use) {
        uses.push_back(use);
        return copying();
    };
    // Ten frames a second over 1 s: the first instruction covers frames 0 to 2, the second frames
    // 5 to 7. Track 42 does not exist in the composition.
    video->instructions = {
        std::make_shared<testing::TestInstruction>(TimeRange(MediaTime(), MediaTime(3, 10)),
                                                   std::vector{track.trackID()}),
        std::make_shared<testing::TestInstruction>(TimeRange(MediaTime(5, 10), MediaTime(3, 10)), std::vector{42}),
    };
    CompositionReader reader(composition, video);
    // One entry means that the reader made a single compositor for the whole run.
    EXPECT_EQ(uses, std::vector{CompositorUse::exporting});
    ASSERT_EQ(reader.frameCount(), 10);
    // Frames 3, 4, 8 and 9 lie beyond the instructions: opaque black (as is the picture of index 0); 5 to
    // 7 ask for a track the composition lacks, which the compositor draws as its grey "nothing".
    std::vector<int> shown;
    std::vector<bool> black;
    while (const auto frame = reader.nextVideoFrame()) {
        shown.push_back(shownIndex(*frame));
        // Four bytes per pixel, the last being opacity. The index alone cannot tell a black frame
        // from source frame 0, so the pixels are examined as well.
        bool allBlack = true;
        for (int y = 0; y < frame->height(); ++y) {
            for (int x = 0; x < frame->width(); ++x) {
                const std::uint8_t* pixel = frame->row(y) + 4 * x;
                allBlack = allBlack && pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 255;
            }
        }
        black.push_back(allBlack);
    }
    // Output frame k lies k / 10 s in, which is source frame 2.5 × k rounded down: 0, 2 and 5.
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 5, 0, 0, -1, -1, -1, 0, 0}));
    EXPECT_EQ(black, (std::vector<bool>{true, false, false, true, true, false, false, false, true, true}));
}

TEST(CompositionReader, HandsOnAFramesFailureAndACancelledFrame) {
    using ::testing::HasSubstr;
    using ::testing::ThrowsMessage;
    const auto clip = *AssetTrack::first(Asset::open(fixture("count-25.mp4")), TrackKind::video);
    auto composition = std::make_shared<Composition>();
    const int trackID = composition->addTrack(TrackKind::video)->trackID();
    composition->track(trackID)->insertTimeRange(TimeRange(MediaTime(), MediaTime(2, 1)), clip, {});

    // Draws each frame by handing on the source frame, but throws at frame 3. The exception leaves
    // the drawing function on a worker thread, and the queue has to turn it into a failed request.
    struct Failing : Compositor {
        RenderQueue queue{[](CompositionRequest& r) {
                              if (r.compositionTime() == MediaTime(3, 25)) throw std::runtime_error("no paint left");
                              // Takes the source by the literal track ID 1, so it relies on the
                              // composition's only track having that ID.
                              r.finish(r.sourceFrame(1));
                          },
                          2};
        void startRequest(std::shared_ptr<CompositionRequest> r) override { queue.submit(std::move(r)); }
        void cancelAllPending() override { queue.cancelAllPending(); }
    };
    CompositionReader failing(composition,
                              testing::singleTrackVideo(MediaTime(1, 25), kClipSize, composition->timeRange(), trackID,
                                                        [] { return std::make_shared<Failing>(); }));
    // With two workers, frame 3 may fail before frame 2 is done; the frames before it must still
    // come out first.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shownIndex(*failing.nextVideoFrame()), k);
    EXPECT_THAT([&] { failing.nextVideoFrame(); }, ThrowsMessage<std::runtime_error>(HasSubstr("no paint left")));

    // Requests waiting in the compositor when it is told to cancel them end as cancelled; the one being
    // drawn completes.
    const auto gated = std::make_shared<CopyCompositor>(1);
    // Closed before the reader exists, because the reader submits requests as soon as it is built:
    // the waits below succeed without any call to nextVideoFrame.
    gated->closeGate();
    CompositionReader::Options options;
    options.framesInFlight = 6;
    CompositionReader reader(composition,
                             testing::singleTrackVideo(MediaTime(1, 25), kClipSize, composition->timeRange(), trackID,
                                                       [gated] { return gated; }),
                             nullptr, options);
    // With six submitted and one worker, frame 0 is held at the gate and the others are behind it.
    // Cancelling has to come before opening the gate, or the worker could go on to draw requests
    // that should end as cancelled.
    ASSERT_TRUE(gated->waitForSubmitted(6));
    ASSERT_TRUE(gated->waitForStarted(1));
    gated->cancelAllPending();
    gated->openGate();
    EXPECT_EQ(shownIndex(*reader.nextVideoFrame()), 0);
    EXPECT_THROW(reader.nextVideoFrame(), base::CancellationError);

    std::stop_source stop;
    // Stopped before the call, so the very first frame is refused.
    stop.request_stop();
    CompositionReader stopped(composition,
                              testing::singleTrackVideo(MediaTime(1, 25), kClipSize, composition->timeRange(), trackID,
                                                        [] { return copying(); }));
    EXPECT_THROW(stopped.nextVideoFrame(stop.get_token()), base::CancellationError);
    stopped.cancel();
    // After cancel() the reader refuses without any stop token.
    EXPECT_THROW(stopped.nextVideoFrame(), base::CancellationError);
}

TEST(CompositionReader, FeedsTheWriterPicturesAndSoundOfTheExactLength) {
    // The export's pumps: pictures and sound taken on two threads and written into an MP4, read back.
    const auto asset = Asset::open(fixture("count-25.mp4"));
    auto composition = std::make_shared<Composition>();
    CompositionTrack& video = *composition->addTrack(TrackKind::video);
    CompositionTrack& audio = *composition->addTrack(TrackKind::audio);
    // Source frames 10 to 29, which is 20 pictures or 0.8 s.
    const TimeRange source = TimeRange::fromStartEnd(MediaTime(10, 25), MediaTime(30, 25));
    video.insertTimeRange(source, *AssetTrack::first(asset, TrackKind::video), {});
    audio.insertTimeRange(source, *AssetTrack::first(asset, TrackKind::audio), {});
    CompositionReader reader(
        composition, testing::singleTrackVideo(MediaTime(1, 25), kClipSize, composition->timeRange(), video.trackID(),
                                               [] { return copying(); }));
    ASSERT_TRUE(reader.hasAudio());

    const quarrow::testing::ScratchDirectory folder;
    Writer::Settings settings;
    settings.size = kClipSize;
    settings.frameDuration = MediaTime(1, 25);
    settings.videoBitRate = 2'000'000;
    settings.keyframeInterval = 10;
    settings.audioBitRate = 128'000;
    Writer writer(folder / "export.mp4", settings);
    std::size_t soundSamples = 0;
    // Sound runs on its own thread while this one pulls pictures, so reader and writer are each
    // used from two threads at once. An empty chunk marks the end of the sound. Declared after the
    // writer and the counter, the thread is joined before either is destroyed.
    std::jthread soundPump([&] {
        for (auto chunk = reader.nextAudio(); !chunk.empty(); chunk = reader.nextAudio()) {
            soundSamples += chunk.size();
            writer.appendAudio(chunk);
        }
    });
    while (const auto frame = reader.nextVideoFrame()) writer.appendVideo(*frame);
    // Joining first ensures that all sound has been appended before the file is finished, and
    // makes the counter readable here without a lock.
    soundPump.join();
    writer.finish();
    // 0.8 s at 48 kHz is 38400 frames of two samples.
    EXPECT_EQ(soundSamples, 38400u * 2);

    VideoFrameReader written(Asset::open(folder / "export.mp4"));
    for (int k = 0; k < 20; ++k) {
        const auto frame = written.next();
        ASSERT_TRUE(frame);
        // The written file starts at its own time zero, but its pictures still carry the numbers
        // of the source, from 10 on.
        EXPECT_EQ(shownIndex(*frame), 10 + k);
    }
    EXPECT_FALSE(written.next());
}

}  // namespace
}  // namespace quarrow::media
