/*
 * Checks how clips of a ride become a playable composition: tracks cut from the chapter files, a
 * video composition that draws the plan, and widgets placed for the film. The picture tests rest
 * on countingRide(), whose frames show their own index, so reading the composed output back tells
 * which source frame landed where. The SingleRide tests share one such ride, made once for the
 * suite, and must leave it unchanged. Lower-level tests call plain(), insert() and trimTracks()
 * directly and look at track segments instead. Warnings gather in a list that the caller passes
 * along from one builder to the next.
 */
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include "CountingRide.h"
#include "Platform/Media/CompositionReader.h"
#include "QuarrowKit/Render/SpeedChange.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow {
namespace {

using media::MediaTime;
using media::testing::shownIndex;

// Insets are fractions of the frame in the order top, left, bottom, right, and the margin inside
// them is 40 for a short side of 1080, growing with frame and scale. For the portrait row x is
// 0.04 · 1080 + 40 = 83.2, y is 0.11 · 1920 + 40 = 251.2 and the width is 1080 − 43.2 − 140.4 − 80
// = 816.4. At scale 1.5 the margin is 60.
TEST(CompositionFactory, WidgetAreaKeepsToTheSafeAreaLessItsMargin) {
    const struct {
        base::Size render;
        Insets insets;
        double scale;
        base::Rect area;
    } rows[] = {
        {{1920, 1080}, {}, 1, {40, 40, 1840, 1000}},
        {{3840, 2160}, {}, 1, {80, 80, 3680, 2000}},
        {{1080, 1920}, {0.11, 0.04, 0.20, 0.13}, 1, {83.2, 251.2, 816.4, 1244.8}},
        {{1080, 1920}, {0.11, 0.04, 0.20, 0.13}, 1.5, {103.2, 271.2, 776.4, 1204.8}},
        // Insets beyond the frame are held to it.
        {{1920, 1080}, {-0.5, 0, 0, 0}, 1, {40, 40, 1840, 1000}},
    };
    for (const auto& row : rows) {
        const base::Rect area = CompositionFactory::widgetArea(row.render, row.insets, row.scale);
        EXPECT_NEAR(area.x, row.area.x, 1e-9);
        EXPECT_NEAR(area.y, row.area.y, 1e-9);
        EXPECT_NEAR(area.width, row.area.width, 1e-9);
        EXPECT_NEAR(area.height, row.area.height, 1e-9);
    }
}

TEST(CompositionFactory, GaugeMaxFromTheClipsTopSpeed) {
    Telemetry telemetry;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 10.0;
        // 10 m/s for the first half, 30 m/s after it.
        telemetry.gps.push_back({t, 46 + 1e-5 * i, 14, 300, t < 5 ? 10.0 : 30.0, 3, 1});
    }
    const TelemetrySeries series(telemetry, 10);
    ASSERT_TRUE(series.isValid());
    OverlayConfig overlay;
    overlay.units = UnitSystem::metric;
    // linear(0, 1) lies in the slow half and linear(8, 1) in the fast one, so the clip's own top
    // speed sets the scale, not the ride's. The result is a round figure above that speed in the
    // units shown.
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, series, TimeMap::linear(0, 1)), 40);   // 36 km/h
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, series, TimeMap::linear(8, 1)), 120);  // 108 km/h
    overlay.units = UnitSystem::imperial;
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, series, TimeMap::linear(8, 1)), 80);  // 67 mph
    // Zero counts as a value that was set and is returned as it is; an empty gaugeMax has the
    // scale worked out from the speeds.
    overlay.gaugeMax = 0;
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, series, TimeMap::linear(8, 1)), 0);
    overlay.gaugeMax.reset();
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, TelemetrySeries(Telemetry{}, 10), TimeMap::linear(0, 10)), 20);
}

TEST(BuiltComposition, WidgetsOfTheFirstGroupHoldingTheTime) {
    const PlacedWidget speed{WidgetKind::speedometer, {10, 10, 100, 100}};
    const PlacedWidget timer{WidgetKind::timer, {200, 10, 80, 40}};
    BuiltComposition built;
    built.duration = 10;
    // Ranges include both ends, so 4 lies in two groups and the earlier one wins. A group without
    // a range matches any time, even -1, and so has to stand last or it would hide those after it.
    built.widgets = {{ClosedRange{0, 4}, {speed}}, {ClosedRange{4, 8}, {timer}}, {std::nullopt, {speed, timer}}};
    const struct {
        double at;
        std::vector<PlacedWidget> items;
    } rows[] = {{0, {speed}}, {4, {speed}}, {4.5, {timer}}, {8, {timer}}, {9, {speed, timer}}, {-1, {speed, timer}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        EXPECT_EQ(built.widgetsAt(row.at), row.items);
    }
    built.widgets.pop_back();
    EXPECT_TRUE(built.widgetsAt(9).empty());
    EXPECT_EQ(built.makePlayerItem().forwardPlaybackEndTime, MediaTime(10, 1));
}

// A ride of two 2 s chapters at 25 frames a second, the second without sound: frames 0 … 49, then 50 … 99.
class SingleRide : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchDirectory;
        ride_ =
            new std::shared_ptr<const Ride>(testing::countingRide(folder_->path(), {{50, 25, true}, {50, 25, false}}));
    }
    // The ride is released before the folder that its chapter files live in.
    static void TearDownTestSuite() {
        delete ride_;
        delete folder_;
    }

    // Renders at the pattern's own 128 × 64 and without widgets, so nothing scales or covers the
    // columns that shownIndex() reads. An empty playback makes the film just the clip.
    static BuiltComposition single(double start, double duration, std::optional<ClosedRange> playback = {}) {
        OverlayConfig overlay;
        overlay.widgets.clear();
        return CompositionFactory::single(*ride_, start, duration, overlay, {128, 64}, std::nullopt, {},
                                          Framing::centered(), {}, playback, {}, std::nullopt);
    }

    // The index each output frame shows, in order.
    static std::vector<int> shownIndices(const BuiltComposition& built) {
        media::CompositionReader reader(built.composition, built.videoComposition);
        std::vector<int> shown;
        while (const auto frame = reader.nextVideoFrame()) shown.push_back(shownIndex(*frame));
        return shown;
    }

    // The second argument is a count, not an end: range(25, 5) is 25 … 29.
    static std::vector<int> range(int first, int count) {
        std::vector<int> values(count);
        for (int i = 0; i < count; ++i) values[i] = first + i;
        return values;
    }

    static testing::ScratchDirectory* folder_;
    static std::shared_ptr<const Ride>* ride_;
};
testing::ScratchDirectory* SingleRide::folder_ = nullptr;
std::shared_ptr<const Ride>* SingleRide::ride_ = nullptr;

TEST_F(SingleRide, ShowsTheClipsSourceFramesAcrossTheChapterCut) {
    ASSERT_EQ((*ride_)->chapters().size(), 2u);
    // At 25 frames a second the clip starts at frame 25 and has 50 frames, 25 … 74, so the cut at
    // frame 50 falls inside it; a lost or repeated frame there would shift the rest.
    const BuiltComposition built = single(1.0, 2.0);
    EXPECT_DOUBLE_EQ(built.duration, 2.0);
    EXPECT_DOUBLE_EQ(built.frameRate, 25);
    EXPECT_EQ(shownIndices(built), range(25, 50));
    // Starting between frames: the frame that holds the start time comes first.
    EXPECT_EQ(shownIndices(single(1.01, 0.2)), range(25, 5));
}

TEST_F(SingleRide, WidgetsTheRideHasDataForArePlacedForTheWholeFilm) {
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::timer, WidgetKind::speedometer, WidgetKind::gear};  // no GPS, no engine
    const BuiltComposition built = CompositionFactory::single(*ride_, 0, 2, overlay, {1920, 1080}, std::nullopt, {},
                                                              Framing::centered(), {}, std::nullopt, {}, std::nullopt);
    ASSERT_EQ(built.widgets.size(), 1u);
    EXPECT_FALSE(built.widgets[0].timeRange);
    ASSERT_EQ(built.widgets[0].items.size(), 1u);
    EXPECT_EQ(built.widgets[0].items[0].first, WidgetKind::timer);
    const base::Rect area = *built.widgetArea;
    const base::Rect timer = built.widgets[0].items[0].second;
    EXPECT_TRUE(timer.minX() >= area.minX() - 1 && timer.maxX() <= area.maxX() + 1);
    EXPECT_EQ(built.widgetsAt(0), built.widgetsAt(1.7));
    const auto& plan = dynamic_cast<const OverlayInstruction&>(*built.videoComposition->instructions.at(0)).plan();
    ASSERT_EQ(plan.overlays.size(), 1u);
    EXPECT_EQ(plan.overlays[0].opacity(1), 1);
}

TEST_F(SingleRide, PlaybackSpansTheWholeRideWhileTheClipIsPart) {
    // The clip covers 1 to 2 s, but the playback range decides the film: 4 s, thus all 100 frames,
    // with film time and ride time equal. The text span has to reach 4 as well, or texts would end
    // before the film does.
    const BuiltComposition built = single(1.0, 1.0, ClosedRange{0, 4});
    EXPECT_DOUBLE_EQ(built.duration, 4.0);
    EXPECT_EQ(shownIndices(built), range(0, 100));
    const auto& plan = dynamic_cast<const OverlayInstruction&>(*built.videoComposition->instructions.at(0)).plan();
    ASSERT_EQ(plan.lanes.size(), 1u);
    EXPECT_EQ(plan.lanes[0].clock->map, TimeMap({0, 4}, {0, 4}));
    ASSERT_TRUE(plan.texts);
    EXPECT_EQ(plan.texts->spans().at(0).comp.upper, 4);
}

TEST_F(SingleRide, ClipsAreClampedToTheRide) {
    // Past the end: 0.1 s at the ride's end without material, so black frames.
    const BuiltComposition late = single(9, 5);
    // A clip lasts at least 0.1 s, even where the ride has nothing left to show; shownIndex()
    // gives -1 for those black frames.
    EXPECT_NEAR(late.duration, 0.1, 1e-12);
    for (const int index : shownIndices(late)) EXPECT_EQ(index, -1);
    // Too short: 0.1 s.
    EXPECT_EQ(shownIndices(single(2.0, 0.02)), range(50, 3));
    // A negative start begins at 0.
    EXPECT_EQ(shownIndices(single(-3, 0.2)), range(0, 5));
}

TEST_F(SingleRide, SilentChapterLeavesASilentGapInStep) {
    const BuiltComposition built = single(1.0, 2.0);
    ASSERT_EQ(built.composition->tracks(media::TrackKind::audio).size(), 1u);
    media::CompositionReader reader(built.composition, nullptr, nullptr);
    std::vector<float> sound;
    for (auto chunk = reader.nextAudio(); !chunk.empty(); chunk = reader.nextAudio()) {
        sound.insert(sound.end(), chunk.begin(), chunk.end());
    }
    // Samples of the two channels are interleaved, so one second at 48 kHz takes 96000 floats.
    constexpr std::size_t kSecond = 2 * 48000;
    ASSERT_EQ(sound.size(), 2 * kSecond);
    // Root mean square of a stretch. A sine of amplitude 1/8 gives 0.125 / √2 ≈ 0.088, just over
    // the 0.08 asked for below; that check leaves out the first and last tenth of the second, away
    // from the edges of the tone.
    const auto loudness = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += sound[i] * sound[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    // The tone (ffmpeg's sine: amplitude 1/8) up to the cut at 1 s, silence exactly after it.
    EXPECT_GT(loudness(kSecond / 10, kSecond * 9 / 10), 0.08);
    EXPECT_EQ(loudness(kSecond, 2 * kSecond), 0);
}

TEST_F(SingleRide, AChapterWhoseSoundCannotBePlacedPlaysSilentAndIsNamed) {
    // The first chapter's sound pointed at a track its file does not have, as a damaged file can.
    const Ride& whole = **ride_;
    // Works on a copy, as the shared ride must keep its good sound track for the other tests and
    // for the single() call below.
    std::vector<Ride::Chapter> chapters = whole.chapters();
    chapters[0].audioTrack = media::AssetTrack{chapters[0].asset, 99};
    const auto ride = std::make_shared<const Ride>(whole.name(), chapters, whole.naturalSize(),
                                                   whole.preferredTransform(), whole.frameRate(), whole.creationDate(),
                                                   whole.telemetry(), std::nullopt, 0, whole.extras());
    const std::vector<FileWarning> named{{chapters[0].url, "has no track 99"}};

    OverlayConfig overlay;
    overlay.widgets.clear();
    const BuiltComposition built = CompositionFactory::single(ride, 1.0, 2.0, overlay, {128, 64}, std::nullopt, {},
                                                              Framing::centered(), {}, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(built.warnings, named);
    EXPECT_EQ(shownIndices(built), range(25, 50));
    media::CompositionReader reader(built.composition, nullptr, nullptr);
    for (auto chunk = reader.nextAudio(); !chunk.empty(); chunk = reader.nextAudio()) {
        ASSERT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](float v) { return v == 0; }));
    }
    EXPECT_TRUE(single(1.0, 2.0).warnings.empty());

    // Each builder tells it once, however many clips are cut from the chapter.
    std::vector<FileWarning> warnings;
    CompositionFactory::plain(*ride, warnings);
    EXPECT_EQ(warnings, named);
    media::Composition composition;
    media::CompositionTrack& video = *composition.addTrack(media::TrackKind::video);
    media::CompositionTrack& audio = *composition.addTrack(media::TrackKind::audio);
    // The list already names the chapter from plain(), and two more clips are cut from it here,
    // yet it keeps one entry: a fault that is already listed is not added again.
    for (const double at : {0.0, 2.0}) {
        CompositionFactory::insert(*ride, ClipWarp::forRange(0.5, 1, {}, ride->duration()), video, &audio, nullptr, at,
                                   warnings);
    }
    EXPECT_EQ(warnings, named);
    // With a null last argument the same fault is thrown instead of being noted.
    EXPECT_THROW(CompositionFactory::detail::copySourceRange(*ride, 0, 1, &video, &audio, {}, nullptr),
                 std::invalid_argument);
}

TEST_F(SingleRide, RideWithoutSoundGetsNoAudioTrack) {
    testing::ScratchDirectory folder;
    const auto silent = testing::countingRide(folder.path(), {{10, 25, false}});
    std::vector<FileWarning> warnings;
    const std::shared_ptr<media::Composition> composition = CompositionFactory::plain(*silent, warnings);
    EXPECT_TRUE(composition->tracks(media::TrackKind::audio).empty());
    EXPECT_EQ(composition->tracks(media::TrackKind::video).size(), 1u);
}

TEST_F(SingleRide, TrimCutsEveryTrack) {
    std::vector<FileWarning> warnings;
    const std::shared_ptr<media::Composition> composition = CompositionFactory::plain(**ride_, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(composition->duration(), MediaTime(4, 1));
    // 1.5 s lies in the first chapter, where both tracks have material, so each can end at exactly
    // 3/2 s; from 2 s on the ride is silent.
    CompositionFactory::trimTracks(*composition, 1.5);
    for (const auto* track : composition->tracks()) EXPECT_EQ(track->timeRange().end(), MediaTime(3, 2));
}

TEST_F(SingleRide, FreezeHoldsOneFrameSilently) {
    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = *composition->addTrack(media::TrackKind::video);
    media::CompositionTrack& audio = *composition->addTrack(media::TrackKind::audio);
    ClipEffects effects;
    // Source time 0.5 s is 12.5 frames in, so frame 12 is held, which starts at 12 / 25 = 0.48 s.
    effects.freezes.push_back(FreezeFrame(base::Uuid::random(), 0.5, 2, false));
    const ClipWarp warp = ClipWarp::forRange(0.4, 0.6, effects, (*ride_)->duration());
    std::vector<FileWarning> warnings;
    EXPECT_FALSE(CompositionFactory::insert(**ride_, warp, video, &audio, nullptr, 0, warnings));
    // 0.1 s, a 2 s hold of frame 12, 0.1 s.
    const auto segment = video.segment(CompositionFactory::mediaTime(1.0));
    ASSERT_TRUE(segment && segment->source);
    EXPECT_EQ(segment->target.duration, CompositionFactory::mediaTime(2));
    EXPECT_NEAR(segment->source->range.start.seconds(), 0.48, 1e-9);
    // The source range is a little shorter than the 0.04 s frame, so stretching it to 2 s cannot
    // bring in frame 13.
    EXPECT_NEAR(segment->source->range.duration.seconds(), 0.04 * 0.999, 1e-4);
    const auto silence = audio.segment(CompositionFactory::mediaTime(1.0));
    EXPECT_TRUE(!silence || silence->isEmpty());
    EXPECT_NEAR(video.timeRange().duration.seconds(), 2.2, 1e-4);
}

TEST(CompositionFactoryInsert, HalfSpeedHoldsEachSourceFrameWithItsSuccessor) {
    testing::ScratchDirectory folder;
    const auto ride = testing::countingRide(folder.path(), {{60, 60, false}});
    ClipEffects effects;
    // 0.1 s of source at half speed takes 0.2 s; its six frames at 60 a second are each held for
    // 1/30 s.
    effects.speeds.push_back(SpeedChange(base::Uuid::random(), 0, 0.1, 0.5, 0));
    const ClipWarp warp = ClipWarp::forRange(0, 0.1, effects, ride->duration());
    ASSERT_EQ(warp.pieces().size(), 1u);

    media::Composition composition;
    media::CompositionTrack& video = *composition.addTrack(media::TrackKind::video);
    media::CompositionTrack& next = *composition.addTrack(media::TrackKind::video);
    std::vector<FileWarning> warnings;
    const auto frames = CompositionFactory::insert(*ride, warp, video, nullptr, &next, 1, warnings);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->nextTrackID, next.trackID());
    EXPECT_DOUBLE_EQ(frames->frameDuration, 1.0 / 60);
    ASSERT_EQ(frames->spans.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& span = frames->spans[i];
        EXPECT_NEAR(span.from, 1 + i / 30.0, 1e-5);
        EXPECT_NEAR(span.to, 1 + (i + 1) / 30.0, 1e-5);
        EXPECT_NEAR(span.frame, i / 60.0, 1e-9);
        // Each stretch holds its frame in the lane's track and the next one in the other.
        const MediaTime middle = CompositionFactory::mediaTime((span.from + span.to) / 2);
        const MediaTime held = video.segment(middle)->sourceTime(middle);
        const MediaTime following = next.segment(middle)->sourceTime(middle);
        EXPECT_EQ(held.floorDivided(MediaTime(1, 60)), static_cast<std::int64_t>(i));
        EXPECT_EQ(following.floorDivided(MediaTime(1, 60)), static_cast<std::int64_t>(i + 1));
    }
    // Exact equality: the last span ends on the same rounded time as the clip, leaving no sliver
    // without a span.
    EXPECT_EQ(frames->spans.back().to, CompositionFactory::mediaTime(1.2).seconds());

    // Without a next track: the same pictures, no spans.
    media::Composition plain;
    EXPECT_FALSE(CompositionFactory::insert(*ride, warp, *plain.addTrack(media::TrackKind::video), nullptr, nullptr, 0,
                                            warnings));
}

TEST(CompositionFactory, AChapterWithoutAnOpenedFileIsAnErrorNotACrash) {
    // A ride put together without its files (as tests and damaged projects can) names the fault.
    std::vector<Ride::Chapter> chapters{{"GX010001.MP4", nullptr, 0, 10, {}, std::nullopt}};
    // The ride itself accepts a chapter with a null asset; the error comes when single() needs the
    // file.
    const auto ride = std::make_shared<const Ride>("ride", chapters, base::Size{1920, 1080}, media::Transform{}, 30,
                                                   std::nullopt, Telemetry{}, std::nullopt, 0, RideExtras{});
    OverlayConfig overlay;
    overlay.widgets.clear();
    EXPECT_THROW(CompositionFactory::single(ride, 0, 5, overlay, {128, 64}, std::nullopt, {}, Framing::centered(), {},
                                            std::nullopt, {}, std::nullopt),
                 media::MediaError);
}

}  // namespace
}  // namespace quarrow
