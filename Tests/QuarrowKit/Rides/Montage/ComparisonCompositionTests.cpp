/*
 * Checks compositions that show two rides at once, with real counting rides whose pictures carry
 * their own frame number. A test fills in Settings, compared() passes them to
 * CompositionFactory::compare, and the result is examined either as data, through its tracks,
 * segments and RenderPlan, or as pixels, by rendering one output second and decoding the number in
 * each lane. The two rides and their folder are made once and shared by all the tests. The last
 * test writes a file and measures it with ffprobe.
 */
#include "QuarrowKit/Rides/Montage/ComparisonComposition.h"

#include "Platform/Media/CompositionReader.h"
#include "QuarrowKit/Render/Comparison.h"
#include "QuarrowKit/Render/Exporter.h"
#include "QuarrowKit/Render/RaceAlignment.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using CompositionFactory::compareLanes;
using CompositionFactory::mediaTime;
using media::MediaTime;

// Ride A: 170 s at one frame a second in two chapters cut at 120 s; ride B: 100 s in one chapter; both with
// sound. Every frame shows its index, which at one frame a second is its second within the ride. B reaches
// A's route position 100 at its second 40 and rides twice as fast as A from there.
class ComparedRides : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The rides are static and const, so tests vary the
    // alignment and settings and leave the rides alone.
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchDirectory;
        std::filesystem::create_directories(*folder_ / "a");
        std::filesystem::create_directories(*folder_ / "b");
        a_ = testing::countingRide(*folder_ / "a", {{120, 1, true}, {50, 1, true}});
        b_ = testing::countingRide(*folder_ / "b", {{100, 1, true}});
    }
    static void TearDownTestSuite() {
        // The rides go before the folder that holds their files.
        a_.reset();
        b_.reset();
        delete folder_;
    }

    // A's route position equals its second. B covers positions 100 to 160 in its seconds 40 to 70,
    // two positions a second, so position 130 is A's second 130 and B's second 55.
    static RideAlignment alignment() {
        RideAlignment alignment = testing::raceAlignment();
        alignment.aT = {0, 170};
        alignment.aS = {0, 170};
        alignment.bT = {40, 70};
        alignment.bS = {100, 160};
        alignment.routeLength = 170;
        alignment.coveredLength = 160;
        return alignment;
    }

    // Tests name only the fields they change, and designated initializers must follow the order of
    // declaration here. The default render size gives two lanes of 128 × 64 side by side, the size
    // of the rides' own pictures.
    struct Settings {
        CompareMode mode = CompareMode::race;
        CompareAudio audio = CompareAudio::a;
        std::optional<double> maxDuration{};
        CompareLayout layout = CompareLayout::sideBySide;
        base::Size renderSize{256, 64};
        RideAlignment alignment = ComparedRides::alignment();
        Framing framingB = Framing::centered();
    };

    static BuiltComposition compared(const Settings& settings) {
        OverlayConfig overlay;
        // With the widgets gone nothing covers the patterns that laneIndex reads.
        overlay.widgets.clear();
        return CompositionFactory::compare(
            *a_, *b_, settings.alignment, settings.mode, settings.layout, overlay, settings.renderSize, std::nullopt,
            Insets::zero(), settings.audio, {"Ana", "Ben"}, settings.maxDuration,
            {Framing::centered(), settings.framingB}, {ImageAdjustments{}, ImageAdjustments{}});
    }

    // The output frame at second `k`.
    static std::shared_ptr<const media::VideoFrame> frameAt(const BuiltComposition& built, int k) {
        media::CompositionReader::Options options;
        // One second is one frame of these rides, so the range yields the single picture at second
        // k.
        options.timeRange = media::TimeRange(MediaTime(k, 1), MediaTime(1, 1));
        media::CompositionReader reader(built.composition, built.videoComposition, nullptr, options);
        return reader.nextVideoFrame();
    }

    static std::uint8_t grey(const media::VideoFrame& frame, int x, int y) { return frame.row(y)[4 * x + 1]; }

    // The index the 128 × 64 picture in `lane` shows (drawn there at its own size): bit b lights columns 16b
    // to 16b + 15 of its top half. -1 when the lane does not show the pattern.
    static int laneIndex(const media::VideoFrame& frame, const base::Rect& lane) {
        // Samples the middle of each bit's block. The bottom half has to be dark and every block
        // clearly dark or clearly bright, so a faded, shifted or missing picture gives -1 and not
        // a wrong number. For 129, bits 0 and 7, only the samples 8 and 120 columns into the lane
        // are bright.
        const int x0 = static_cast<int>(lane.x), y0 = static_cast<int>(lane.y);
        if (grey(frame, x0 + 64, y0 + 48) > 60) return -1;
        int index = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int level = grey(frame, x0 + 16 * bit + 8, y0 + 16);
            if (level > 60 && level < 190) return -1;
            if (level >= 190) index |= 1 << bit;
        }
        return index;
    }

    static const RenderPlan& planOf(const BuiltComposition& built) {
        // The plan belongs to the instruction inside built, so the reference is good only while
        // built lives. The cast throws std::bad_cast if the instruction is of another type.
        return dynamic_cast<const OverlayInstruction&>(*built.videoComposition->instructions.at(0)).plan();
    }

    static inline testing::ScratchDirectory* folder_ = nullptr;
    static inline std::shared_ptr<const Ride> a_;
    static inline std::shared_ptr<const Ride> b_;
};

TEST_F(ComparedRides, ARaceLastsWhileBothRidesHaveFootage) {
    const struct {
        std::optional<double> maxDuration{};
        // The limit can only shorten the race: 30 cuts it to 30, while 80 leaves the 50 s that the
        // alignment allows. A limit of 0 gives an empty comparison, not an unlimited one.
        double length;
    } rows[] = {{std::nullopt, 50}, {30, 30}, {80, 50}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        const BuiltComposition built = compared({.maxDuration = row.maxDuration});
        EXPECT_DOUBLE_EQ(built.duration, row.length);
        EXPECT_EQ(built.timeRange().duration, mediaTime(row.length));
        for (const auto* track : built.composition->tracks())
            EXPECT_EQ(track->timeRange().end(), mediaTime(row.length));
    }
}

TEST_F(ComparedRides, ARaceShowsEachRideFromItsAlignedStartInItsLane) {
    // Both render sizes split into lanes of 128 × 64, so the pictures are drawn unscaled, as
    // laneIndex needs.
    for (const auto& [layout, size] : {std::pair{CompareLayout::sideBySide, base::Size{256, 64}},
                                       std::pair{CompareLayout::stacked, base::Size{128, 128}}}) {
        SCOPED_TRACE(base::storedText(layout));
        const BuiltComposition built = compared({.maxDuration = 30, .layout = layout, .renderSize = size});
        ASSERT_EQ(built.lanes.size(), 2u);
        // 19 and 20 lie either side of A's chapter cut.
        for (const int k : {0, 7, 19, 20, 29}) {
            SCOPED_TRACE(k);
            const auto frame = frameAt(built, k);
            ASSERT_TRUE(frame);
            // A race runs both rides at normal speed, so each index grows by one per output
            // second. At k = 29 the lanes show 129 and 69.
            EXPECT_EQ(laneIndex(*frame, built.lanes[0].rect), 100 + k);
            EXPECT_EQ(laneIndex(*frame, built.lanes[1].rect), 40 + k);
        }
    }
}

TEST_F(ComparedRides, TheDividerDarkensTheSplitBetweenTheLanes) {
    // At second 29 A shows 129 (lit on its right edge) and B 69 (lit on its left edge); the divider covers
    // columns 127 and 128.
    const auto frame = frameAt(compared({.maxDuration = 30}), 29);
    ASSERT_TRUE(frame);
    // 129 has bit 7 set, which lights A's columns 112 to 127, and 69 has bit 0 set, which lights
    // B's from 128. Columns 127 and 128 would be bright without the divider, so their darkness is
    // its doing.
    EXPECT_GT(grey(*frame, 126, 16), 190);
    EXPECT_LT(grey(*frame, 127, 16), 60);
    EXPECT_LT(grey(*frame, 128, 16), 60);
    EXPECT_GT(grey(*frame, 129, 16), 190);
}

TEST_F(ComparedRides, ASectionAcrossAChapterCutJoinsAtTheCursor) {
    const BuiltComposition built = compared({.maxDuration = 30});
    const auto& video = *built.composition->tracks(media::TrackKind::video).at(0);
    // The 30 s from A's second 100 take 20 s from the end of the first chapter and 10 s from the
    // start of the second. The segments must meet exactly at output second 20, as a gap or an
    // overlap would shift the rest of the ride.
    ASSERT_EQ(video.segments().size(), 2u);
    const auto& first = video.segments()[0];
    const auto& second = video.segments()[1];
    ASSERT_TRUE(first.source && second.source);
    EXPECT_EQ(first.source->track, a_->chapters()[0].videoTrack);
    EXPECT_EQ(second.source->track, a_->chapters()[1].videoTrack);
    EXPECT_EQ(first.target.start, MediaTime());
    EXPECT_EQ(first.source->range.start.seconds(), 100);
    EXPECT_EQ(first.target.end(), second.target.start);
    EXPECT_EQ(second.target.start.seconds(), 20);
    EXPECT_EQ(second.source->range.start.seconds(), 0);
    EXPECT_EQ(second.target.end().seconds(), 30);
}

TEST_F(ComparedRides, OneRidesSoundPlaysAsChosen) {
    // In position-locked mode a choice of B still gives A's sound; B's picture runs at changing
    // speed there, while A's keeps its own. The ride pointers are read when the test runs, after
    // the suite has made the rides.
    const struct {
        CompareMode mode;
        CompareAudio audio;
        const Ride* heard;  // null: no sound track
        double from;        // the heard ride's second at the start
    } rows[] = {
        {CompareMode::race, CompareAudio::a, a_.get(), 100},
        {CompareMode::race, CompareAudio::b, b_.get(), 40},
        {CompareMode::race, CompareAudio::none, nullptr, 0},
        {CompareMode::positionLocked, CompareAudio::a, a_.get(), 100},
        {CompareMode::positionLocked, CompareAudio::b, a_.get(), 100},
        {CompareMode::positionLocked, CompareAudio::none, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << base::storedText(row.mode) << " " << base::storedText(row.audio));
        const BuiltComposition built = compared({.mode = row.mode, .audio = row.audio, .maxDuration = 30});
        const auto tracks = built.composition->tracks(media::TrackKind::audio);
        if (!row.heard) {
            EXPECT_TRUE(tracks.empty());
            continue;
        }
        ASSERT_EQ(tracks.size(), 1u);
        const auto& segments = tracks[0]->segments();
        ASSERT_FALSE(segments.empty());
        ASSERT_TRUE(segments[0].source);
        EXPECT_EQ(segments[0].source->track, row.heard->chapters()[0].audioTrack);
        // The start lies in the first chapter for both rides, so the second within the chapter is
        // also the second within the ride.
        EXPECT_NEAR(segments[0].source->range.start.seconds(), row.from, 1e-3);
        EXPECT_NEAR(tracks[0]->timeRange().duration.seconds(), 30, 1e-3);
        EXPECT_FALSE(built.audioMix);
    }
}

TEST_F(ComparedRides, PositionLockedKeepsBAtAsPlaceOnTheRoute) {
    const BuiltComposition built = compared({.mode = CompareMode::positionLocked, .maxDuration = 30});
    EXPECT_DOUBLE_EQ(built.duration, 30);
    // B rides twice as fast, so it plays at half speed: its seconds 40 … 55 over A's 100 … 130. At odd
    // seconds B's time lies halfway through one of its frames.
    for (const int k : {1, 13, 29}) {
        SCOPED_TRACE(k);
        const auto frame = frameAt(built, k);
        ASSERT_TRUE(frame);
        EXPECT_EQ(laneIndex(*frame, built.lanes[0].rect), 100 + k);
        // At k = 13 A is at position 113, which B reaches at 40 + 13 / 2 = 46.5. Its frame 46 is
        // on screen then, and 40 + (13 - 1) / 2 gives the same 46.
        EXPECT_EQ(laneIndex(*frame, built.lanes[1].rect), 40 + (k - 1) / 2);
    }
    const RenderPlan& plan = planOf(built);
    EXPECT_EQ(plan.lanes[0].clock->map, TimeMap::linear(100, 30));
    // Output second 30 is position 130, so B's source time there is 40 + 30 / 2 = 55.
    EXPECT_NEAR(plan.lanes[1].clock->map.source(30), 55, 1e-9);
}

TEST_F(ComparedRides, EmptySectionsGiveAComparisonOfNoLength) {
    RideAlignment behind = alignment();
    behind.bStart = 95;  // past B's last usable second
    RideAlignment reversed = alignment();
    // A starts at second 100, so an end at 90 leaves a section of negative length, which has to
    // count as empty.
    reversed.aEnd = 90;
    for (const RideAlignment& empty : {behind, reversed}) {
        const BuiltComposition built = compared({.alignment = empty});
        EXPECT_EQ(built.duration, 0);
        for (const auto* track : built.composition->tracks()) EXPECT_TRUE(track->segments().empty());
        // An instruction still exists for an empty comparison, with a duration of zero, so code
        // that reads the first one finds it.
        EXPECT_EQ(built.videoComposition->instructions.at(0)->timeRange().duration, MediaTime());
    }
}

// Framing and adjustments are held by pointer, and the comparisons below are of pointers: the
// lanes handed to the caller and those in the plan must share the same boxes, or a change made
// through built.lanes would never reach the picture.
TEST_F(ComparedRides, LanesShareTheirLiveBoxesWithThePlan) {
    const Framing zoomed{0.2, -0.1, 1.5};
    const BuiltComposition built = compared({.maxDuration = 10, .framingB = zoomed});
    EXPECT_DOUBLE_EQ(built.frameRate, 1);
    EXPECT_TRUE(built.widgets.empty());
    EXPECT_FALSE(built.widgetArea);
    EXPECT_FALSE(built.texts);
    EXPECT_FALSE(built.slowMotion);
    const RenderPlan& plan = planOf(built);
    ASSERT_EQ(plan.lanes.size(), 2u);
    const auto videos = built.composition->tracks(media::TrackKind::video);
    ASSERT_EQ(videos.size(), 2u);
    // Frame timing follows the first video track, which is ride A's.
    EXPECT_EQ(built.videoComposition->sourceTrackIDForFrameTiming, videos[0]->trackID());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.lanes[i].trackID, videos[i]->trackID());
        EXPECT_EQ(plan.lanes[i].rect, built.lanes[i].rect);
        EXPECT_EQ(plan.lanes[i].framing, built.lanes[i].framing);
        EXPECT_EQ(plan.lanes[i].adjust, built.lanes[i].adjust);
        EXPECT_FALSE(plan.lanes[i].transition);
        EXPECT_FALSE(built.lanes[i].timeRange);
        EXPECT_EQ(built.lanes[i].sourceSize, (base::Size{128, 64}));
    }
    // Lane 0 is A and lane 1 is B, so a framing given for B must turn up in the second lane alone.
    EXPECT_EQ(built.lanes[1].framing->value(), zoomed);
    EXPECT_EQ(built.lanes[0].framing->value(), Framing::centered());
    EXPECT_EQ(plan.dividers, std::vector{compareLanes({256, 64}, CompareLayout::sideBySide).divider});
    ASSERT_EQ(plan.overlays.size(), 1u);
    // The one overlay has no bounds in time, so it holds for the whole comparison whatever its
    // length.
    EXPECT_EQ(plan.overlays[0].from, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(plan.overlays[0].until, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(plan.texts);
    EXPECT_FALSE(plan.fade);
}

TEST_F(ComparedRides, ExportsToAFileOfTheComparisonsLength) {
    const BuiltComposition built = compared({.maxDuration = 6});
    const std::filesystem::path target = *folder_ / "compared.mp4";
    // At one frame a second, 6 s must come out as exactly 6 video frames of 256 × 64.
    Exporter::exportComposition({built.composition, built.videoComposition, built.audioMix, built.duration},
                                ExportPreset::defaultPreset(), target);
    const auto probe = [&](const std::string& stream, const std::string& entries) {
        // Needs ffprobe on the machine. The output options strip the wrappers and keys, leaving
        // one bare value per line, and the quotes keep a path with spaces in one piece.
        return testing::runCommand("ffprobe -v error -select_streams " + stream + " -show_entries " + entries +
                                   " -of default=nw=1:nk=1 '" + target.string() + "'");
    };
    EXPECT_EQ(probe("v", "stream=width,height,nb_frames"), "256\n64\n6\n");
    EXPECT_EQ(probe("a", "stream=codec_name"), "aac\n");
    EXPECT_NEAR(std::stod(probe("v", "stream=duration")), 6, 0.05);
}

}  // namespace
}  // namespace quarrow
