/*
 * Builds whole montages from ride clips and photos and checks what CompositionFactory::montage
 * returns: tracks, instructions with their render plans, overlays, texts, warnings and sound. Many
 * tests read that structure through plan and trackCount; others decode frames or export a file,
 * and recognise source frames by the index drawn in them. The fixture makes two such rides once
 * for the suite, and the clip helpers cut segments out of them. A clip starts where the one before
 * it ends, less its transition, so a dissolve shortens the film by its length.
 */
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"

#include "MontageClips.h"
#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/CompositionReader.h"
#include "Platform/Media/MediaFixtures.h"
#include "Platform/Media/VideoFrameReader.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/Exporter.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

using media::TrackKind;
using media::testing::shownIndex;
using testing::aPhoto;
using ::testing::HasSubstr;
using testing::speedEffects;
using ::testing::ThrowsMessage;

// Equal to the rides' own frame size, so that their index columns reach the output without
// scaling.
constexpr base::Size kRenderSize{128, 64};

ClipTransition dissolve(double seconds) { return ClipTransition(TransitionKind::dissolve, seconds); }

MontageSegment photoClip(double length, ClipTransition into = {}, bool slowZoom = false) {
    return MontageSegment::forPhoto(aPhoto(), length, Framing::centered(), slowZoom, ImageAdjustments::identity(),
                                    into);
}

// Options for montage below. Each setter returns *this, so a temporary can be chained inside the
// call; it lives until that full expression ends, so the returned reference must not be stored.
struct Settings {
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<double> maxFPS;
    base::Size renderSize = kRenderSize;
    std::optional<MusicBed> music;

    Settings& fades(double start, double end) {
        startFade = start;
        endFade = end;
        return *this;
    }
    Settings& counting(MontageMetrics value) {
        metrics = value;
        return *this;
    }
    Settings& capped(double fps) {
        maxFPS = fps;
        return *this;
    }
    Settings& sized(base::Size size) {
        renderSize = size;
        return *this;
    }
    Settings& song(MusicBed bed) {
        music = std::move(bed);
        return *this;
    }
};

// No widgets are drawn, so decoded frames hold just the clips, yet ride clips still get an overlay
// renderer that tests can inspect.
BuiltComposition montage(const std::vector<MontageSegment>& segments, const Settings& settings = {}) {
    OverlayConfig overlay;
    overlay.widgets.clear();
    return CompositionFactory::montage(segments, overlay, settings.renderSize, settings.maxFPS, {}, settings.startFade,
                                       settings.endFade, settings.metrics, settings.music, MusicSettings{});
}

// Throws on an index past the end (at) or on an instruction of another type (the reference cast),
// so a wrong count fails instead of reading stray memory. The plan belongs to built, which must
// outlive the reference.
const RenderPlan& plan(const BuiltComposition& built, std::size_t instruction) {
    return dynamic_cast<const OverlayInstruction&>(*built.videoComposition->instructions.at(instruction)).plan();
}

std::size_t trackCount(const BuiltComposition& built, TrackKind kind) { return built.composition->tracks(kind).size(); }

// Instruction times are whole ticks of a time scale, so they may differ slightly from the exact
// seconds; 1e-4 s is far less than a frame.
void expectRange(const media::TimeRange& range, double start, double end) {
    EXPECT_NEAR(range.start.seconds(), start, 1e-4);
    EXPECT_NEAR(range.end().seconds(), end, 1e-4);
}

// The green of each of the eight index columns of a frame: 255 where a bit is lit, 0 where it is not.
std::vector<double> columnLevels(const media::VideoFrame& frame) {
    std::vector<double> levels;
    for (int bit = 0; bit < 8; ++bit) {
        // The middle of the bit's column, worked out for a width of 128 and scaled to the real
        // one: bit 3 is read at 56 of 128. Staying off the edges avoids blending with the
        // neighbour.
        const int x = (16 * bit + 8) * frame.width() / 128;
        // Four bytes a pixel, with green second.
        levels.push_back(frame.row(frame.height() / 4)[4 * x + 1]);
    }
    return levels;
}

// The columns of a picture that mixes the frames showing `from` and `to`, `amount` of the way to `to`.
std::vector<double> mixedLevels(int from, int to, double amount) {
    std::vector<double> levels;
    for (int bit = 0; bit < 8; ++bit) {
        const double a = (from >> bit) & 1, b = (to >> bit) & 1;
        // Mixing 55 into 105 at 0.2, bit 1 goes out and gives 255 x 0.8 = 204, bit 6 comes on and
        // gives 51, and bit 0, lit in both, stays at 255.
        levels.push_back(255 * (a + (b - a) * amount));
    }
    return levels;
}

// Rides whose frames show their index: 8 s at 25 frames a second with sound, 4 s without.
class MontageComposition : public ::testing::Test {
protected:
    // The two rides are written once and shared by the suite's tests; pointers to const keep one
    // test from changing them for the next.
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchDirectory;
        std::filesystem::create_directory(folder_->path() / "sounding");
        std::filesystem::create_directory(folder_->path() / "silent");
        sounding_ = new std::shared_ptr<const Ride>(testing::countingRide(folder_->path() / "sounding", {{200, 25}}));
        silent_ =
            new std::shared_ptr<const Ride>(testing::countingRide(folder_->path() / "silent", {{100, 25, false}}));
    }
    static void TearDownTestSuite() {
        // The rides go first, since their chapters name files inside the folder.
        delete sounding_;
        delete silent_;
        delete folder_;
    }

    static MontageSegment clip(double from, double to, ClipTransition into = {}, ClipEffects effects = {}) {
        return MontageSegment::forRide(*sounding_, from, to, Framing::centered(), ImageAdjustments::identity(), into,
                                       std::move(effects));
    }
    static MontageSegment silentClip(double from, double to, ClipTransition into = {}) {
        return MontageSegment::forRide(*silent_, from, to, Framing::centered(), ImageAdjustments::identity(), into, {});
    }

    // Decodes the whole film until the reader returns null, so an index into the result is a frame
    // number: 25 of them make a second for the counting rides.
    static std::vector<std::shared_ptr<const media::VideoFrame>> frames(const BuiltComposition& built) {
        media::CompositionReader reader(built.composition, built.videoComposition);
        std::vector<std::shared_ptr<const media::VideoFrame>> frames;
        while (auto frame = reader.nextVideoFrame()) frames.push_back(std::move(frame));
        return frames;
    }

    static testing::ScratchDirectory* folder_;
    static std::shared_ptr<const Ride>* sounding_;
    static std::shared_ptr<const Ride>* silent_;
};
testing::ScratchDirectory* MontageComposition::folder_ = nullptr;
std::shared_ptr<const Ride>* MontageComposition::sounding_ = nullptr;
std::shared_ptr<const Ride>* MontageComposition::silent_ = nullptr;

TEST_F(MontageComposition, ATimelineWithoutAClipLongerThanATenthIsEmpty) {
    // A clip of exactly 0.1 s is dropped too, and two short ones do not add up to a film: the
    // limit applies to each clip.
    const std::vector<std::vector<MontageSegment>> timelines = {
        {}, {clip(0, 0.1), photoClip(0.1)}, {photoClip(0.05), clip(2, 2.02)}};
    for (const auto& segments : timelines) {
        EXPECT_THAT([&] { montage(segments); }, ThrowsMessage<QuarrowError>(HasSubstr("the timeline is empty")));
    }
}

TEST_F(MontageComposition, DroppedClipsShiftEveryPerClipResult) {
    // Segments 0 and 2 are too short, so segments 1, 3 and 4 become entries 0, 1 and 2, starting
    // at 0, 2 and 2.11 s. Anything still indexed by segment number would land on the wrong clip.
    std::vector segments = {clip(0, 0.1), clip(1, 3), photoClip(0.05), clip(5, 5.11), photoClip(1.5)};
    const TextOverlay title(base::Uuid::random(), "kept", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                            {0.5, 0, 0, 0}, 0, 5);
    segments[4].setTexts({title});
    const BuiltComposition built = montage(segments, Settings().sized({1920, 1080}));

    EXPECT_NEAR(built.duration, 2 + 0.11 + 1.5, 1e-9);
    ASSERT_EQ(built.lanes.size(), 3u);
    EXPECT_EQ(built.lanes[0].timeRange, (ClosedRange{0, 2}));
    EXPECT_NEAR(built.lanes[1].timeRange->upper, 2.11, 1e-9);
    EXPECT_EQ(built.lanes[1].sourceSize, (base::Size{128, 64}));  // the ride's
    EXPECT_EQ(built.lanes[2].sourceSize, aPhoto()->pixelSize());
    ASSERT_EQ(built.widgets.size(), 2u);  // the ride clips'
    EXPECT_EQ(built.widgets[1].timeRange, built.lanes[1].timeRange);

    ASSERT_EQ(built.texts->spans().size(), 3u);
    EXPECT_NEAR(built.texts->spans()[2].comp.lower, 2.11, 1e-9);
    const auto items = built.texts->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, title.id);
    EXPECT_NEAR(items[0].from, 2.11, 1e-9);  // shown with its own clip, the third kept
}

TEST_F(MontageComposition, CutsShareOneLaneWhileADissolveAlternatesTwo) {
    const BuiltComposition cuts = montage({clip(0, 1), clip(2, 3), clip(4, 5)});
    EXPECT_EQ(trackCount(cuts, TrackKind::video), 1u);
    EXPECT_EQ(trackCount(cuts, TrackKind::audio), 1u);
    ASSERT_EQ(cuts.videoComposition->instructions.size(), 3u);
    const int lane = cuts.composition->tracks(TrackKind::video)[0]->trackID();
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(plan(cuts, i).lanes.size(), 1u);
        EXPECT_EQ(plan(cuts, i).lanes[0].trackID, lane);
    }
    // Real-time ride clips joined by cuts follow their own frames.
    EXPECT_EQ(cuts.videoComposition->sourceTrackIDForFrameTiming, lane);

    // One dissolve is enough to make all six clips take the two lanes in turn, even those joined
    // by cuts.
    const BuiltComposition alternating =
        montage({clip(0, 1), clip(1, 2), clip(2, 3), clip(3, 4, dissolve(0.5)), clip(4, 5), photoClip(1)});
    EXPECT_EQ(trackCount(alternating, TrackKind::video), 2u);
    EXPECT_EQ(trackCount(alternating, TrackKind::audio), 2u);
    const auto videos = alternating.composition->tracks(TrackKind::video);
    // Every clip alone, the dissolve between clips 2 and 3 as one more stretch.
    ASSERT_EQ(alternating.videoComposition->instructions.size(), 7u);
    // The clip behind each stretch's first lane. Stretch 3 is the dissolve, whose first lane is
    // the outgoing clip 2, hence 2 twice; even clips lie on the first track and odd ones on the
    // second.
    const std::size_t clipOfStretch[] = {0, 1, 2, 2, 3, 4, 5};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan(alternating, i).lanes[0].trackID, videos[clipOfStretch[i] % 2]->trackID());
    }
    EXPECT_EQ(plan(alternating, 3).lanes[1].trackID, videos[1]->trackID());
    // 0 stands for no track: with the clips spread over two lanes, no single track can set the
    // frame times.
    EXPECT_EQ(alternating.videoComposition->sourceTrackIDForFrameTiming, 0);
    // The photo's lane lies over blank footage on its lane's track, as long as the photo shows.
    const media::TimeRange photoRange = alternating.composition->track(videos[1]->trackID())->timeRange();
    EXPECT_NEAR(photoRange.end().seconds(), alternating.duration, 1e-4);
}

TEST_F(MontageComposition, ADissolveIsAStretchOfItsOwnWithBothClipsOverlays) {
    // The second clip starts at 4 - 0.8 = 3.2, and the film lasts 4 + 3 - 0.8 = 6.2 s.
    const BuiltComposition built = montage({clip(0, 4), clip(4, 7, dissolve(0.8))});
    EXPECT_NEAR(built.duration, 6.2, 1e-9);
    const auto& instructions = built.videoComposition->instructions;
    ASSERT_EQ(instructions.size(), 3u);
    expectRange(instructions[0]->timeRange(), 0, 3.2);
    expectRange(instructions[1]->timeRange(), 3.2, 4.0);
    expectRange(instructions[2]->timeRange(), 4.0, 6.2);

    const RenderPlan& alone = plan(built, 0);
    ASSERT_EQ(alone.lanes.size(), 1u);
    EXPECT_FALSE(alone.lanes[0].transition);
    ASSERT_EQ(alone.overlays.size(), 1u);
    EXPECT_FALSE(alone.overlays[0].transition);

    const RenderPlan& crossing = plan(built, 1);
    ASSERT_EQ(crossing.lanes.size(), 2u);
    // On lanes, the transition is carried by the incoming clip alone; overlays carry it on both
    // sides, told apart by incoming.
    EXPECT_FALSE(crossing.lanes[0].transition);
    ASSERT_TRUE(crossing.lanes[1].transition);
    EXPECT_EQ(crossing.lanes[1].transition->kind, TransitionKind::dissolve);
    EXPECT_NEAR(crossing.lanes[1].transition->range.lower, 3.2, 1e-9);
    EXPECT_NEAR(crossing.lanes[1].transition->range.upper, 4.0, 1e-9);
    ASSERT_EQ(crossing.overlays.size(), 2u);
    // The same renderer serves a clip alone and in its dissolve, so its widgets do not change over
    // at the stretch's edge.
    EXPECT_EQ(crossing.overlays[0].renderer, alone.overlays[0].renderer);
    EXPECT_FALSE(crossing.overlays[0].transition->incoming);
    EXPECT_EQ(crossing.overlays[1].renderer, plan(built, 2).overlays[0].renderer);
    EXPECT_TRUE(crossing.overlays[1].transition->incoming);
    // Each clip keeps its own live boxes through the transition.
    EXPECT_EQ(crossing.lanes[0].framing, built.lanes[0].framing);
    EXPECT_EQ(crossing.lanes[1].framing, built.lanes[1].framing);
    EXPECT_NE(built.lanes[0].framing, built.lanes[1].framing);
    EXPECT_EQ(crossing.lanes[1].adjust, built.lanes[1].adjust);

    // The ride clip's clock maps montage time to its source time.
    ASSERT_TRUE(plan(built, 2).lanes[0].clock);
    // Montage time 5 is 1.8 s into the second clip, which began at source second 4: 5.8.
    EXPECT_NEAR(plan(built, 2).lanes[0].clock->map.source(5), 4 + (5 - 3.2), 1e-9);
}

TEST_F(MontageComposition, OnlyRideClipsHaveOverlaysThroughTransitionsWithPhotos) {
    // The five stretches are photo, into the ride, ride, into the photo, photo. Where just one
    // side is a ride, the plan has one overlay, and incoming tells whether it is arriving or
    // leaving.
    const BuiltComposition built = montage({photoClip(2), clip(0, 2, dissolve(0.5)), photoClip(2, dissolve(0.5))});
    ASSERT_EQ(built.videoComposition->instructions.size(), 5u);
    EXPECT_TRUE(plan(built, 0).overlays.empty());  // the photo alone
    const RenderPlan& intoRide = plan(built, 1);
    ASSERT_EQ(intoRide.overlays.size(), 1u);
    EXPECT_TRUE(intoRide.overlays[0].transition->incoming);
    EXPECT_EQ(plan(built, 2).overlays.size(), 1u);
    const RenderPlan& intoPhoto = plan(built, 3);
    ASSERT_EQ(intoPhoto.overlays.size(), 1u);
    EXPECT_FALSE(intoPhoto.overlays[0].transition->incoming);
    EXPECT_EQ(intoPhoto.overlays[0].renderer, plan(built, 2).overlays[0].renderer);
    EXPECT_TRUE(intoPhoto.lanes[1].still);
    EXPECT_EQ(built.widgets.size(), 1u);
}

TEST_F(MontageComposition, APhotoOnlyMontageHasNoSoundWidgetsOrTimingTrack) {
    const BuiltComposition built =
        montage({photoClip(2, {}, true), photoClip(3, dissolve(1))}, Settings().sized({1920, 1080}));
    // Photos alone play at 30 a second. Capped at 24, as at the end of this test, that becomes 15,
    // half the rate, rather than 24.
    EXPECT_DOUBLE_EQ(built.frameRate, 30);
    EXPECT_EQ(trackCount(built, TrackKind::audio), 0u);
    EXPECT_EQ(built.audioMix, nullptr);
    EXPECT_TRUE(built.widgets.empty());
    EXPECT_EQ(built.videoComposition->sourceTrackIDForFrameTiming, 0);
    EXPECT_FALSE(built.slowMotion);

    const RenderPlan::Lane& first = plan(built, 0).lanes[0];
    ASSERT_TRUE(first.still);
    EXPECT_EQ(first.still->maxPixel, 2880);
    // The zoom spans the photo's full 2 s, its overlap with the next included, so it does not stop
    // when the dissolve starts at 1 s.
    EXPECT_EQ(first.still->motion, (PhotoMotion{{0, 2}, PhotoMotion::slowZoomEnd}));
    EXPECT_FALSE(first.clock);
    EXPECT_EQ(first.orientation, Ride::Orientation::up);
    ASSERT_TRUE(plan(built, 2).lanes[0].still);
    EXPECT_FALSE(plan(built, 2).lanes[0].still->motion);  // no slow zoom asked

    // The 30 a second photos play at is capped like a ride's rate.
    EXPECT_DOUBLE_EQ(montage({photoClip(2)}, Settings().capped(24)).frameRate, 15);
}

TEST_F(MontageComposition, FadesAreAtMostHalfTheFilmOnEveryStretch) {
    // Two 3 s clips make a 6 s film, so a fade of 10 is held to 3. A negative fade counts as none,
    // and with no fade at either end the plan has no value at all.
    const struct {
        double startFade, endFade;
        std::optional<FrameFade> fade;
    } rows[] = {
        {10, 0, FrameFade(3, 0, 6)},
        {0.5, 1, FrameFade(0.5, 1, 6)},
        {0, 0, std::nullopt},
        {-2, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.startFade);
        const BuiltComposition built = montage({clip(0, 3), clip(3, 6)}, Settings().fades(row.startFade, row.endFade));
        // Each stretch carries the fade of the whole film; one that ran on its own clock would
        // fade again after the cut at 3 s.
        for (std::size_t i = 0; i < built.videoComposition->instructions.size(); ++i) {
            EXPECT_EQ(plan(built, i).fade, row.fade);
        }
    }
}

TEST_F(MontageComposition, TripValuesCountFromTheClipOrFromTheRidesStart) {
    const std::vector segments = {clip(2, 3), clip(5, 6)};
    // perClip counts from each clip's source start, 2 and 5; sinceRideStart counts from 0 for
    // both.
    const struct {
        MontageMetrics metrics;
        double tripStarts[2];
    } rows[] = {{MontageMetrics::perClip, {2, 5}}, {MontageMetrics::sinceRideStart, {0, 0}}};
    for (const auto& row : rows) {
        const BuiltComposition built = montage(segments, Settings().counting(row.metrics));
        // Montage seconds 0.5 and 1.5 are the middles of the two clips, so the time maps must give
        // 2.5 and 5.5.
        for (std::size_t i = 0; i < 2; ++i) {
            const OverlayRenderer& overlay = *plan(built, i).overlays.at(0).renderer;
            ASSERT_EQ(overlay.lanes.size(), 1u);
            EXPECT_EQ(overlay.lanes[0].clipStart, row.tripStarts[i]);
            // Whatever the trip counts from, the widgets follow the clip's own source time.
            EXPECT_NEAR(overlay.lanes[0].timeMap.source(i + 0.5), segments[i].start() + 0.5, 1e-9);
        }
    }
}

TEST_F(MontageComposition, SlowedClipsGetACompanionTrackOnEveryLane) {
    // A speed of 0.9995 is close enough to real time to count as not slowed. At 0.5 the video
    // tracks double from 2 to 4, although one clip alone is slowed.
    const struct {
        double speed;
        bool slow;
    } rows[] = {{0.5, true}, {0.9995, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        const BuiltComposition built = montage({clip(0, 2), clip(3, 4, dissolve(0.5), speedEffects(3, 4, row.speed))});
        EXPECT_EQ(built.slowMotion, row.slow);
        EXPECT_EQ(trackCount(built, TrackKind::video), row.slow ? 4u : 2u);
        const RenderPlan::Lane& slowed = plan(built, 2).lanes[0];
        ASSERT_TRUE(slowed.clock);
        EXPECT_EQ(slowed.clock->slowMotion.has_value(), row.slow);
        if (row.slow) {
            EXPECT_NE(slowed.clock->slowMotion->nextTrackID, slowed.trackID);
        }
    }
}

TEST_F(MontageComposition, AChapterWhoseSoundCannotBePlacedIsNamedOnce) {
    // The ride's sound pointed at a track its file does not have, as a damaged file can.
    const Ride& whole = **sounding_;
    // The chapters are copied and a new Ride is built around them, so the ride the other tests
    // share stays intact.
    std::vector<Ride::Chapter> chapters = whole.chapters();
    chapters[0].audioTrack = media::AssetTrack{chapters[0].asset, 99};
    const auto damaged = std::make_shared<const Ride>(
        whole.name(), chapters, whole.naturalSize(), whole.preferredTransform(), whole.frameRate(),
        whole.creationDate(), whole.telemetry(), std::nullopt, 0, whole.extras());
    const auto damagedClip = [&](double from, double to) {
        return MontageSegment::forRide(damaged, from, to, Framing::centered(), ImageAdjustments::identity(), {}, {});
    };
    // Two clips use the damaged chapter, yet one warning is expected. The pictures are unharmed: 3
    // s at 25 a second give all 75 frames.
    const BuiltComposition built = montage({damagedClip(0, 1), clip(2, 3), damagedClip(4, 5)});
    EXPECT_EQ(built.warnings, (std::vector<FileWarning>{{chapters[0].url, "has no track 99"}}));
    EXPECT_EQ(frames(built).size(), 75u);
    EXPECT_TRUE(montage({clip(0, 1), clip(2, 3)}).warnings.empty());
}

TEST_F(MontageComposition, NoCameraSoundMeansNoAudioTrack) {
    const BuiltComposition silent = montage({silentClip(0, 2), photoClip(1), silentClip(2, 3, dissolve(0.5))});
    EXPECT_EQ(trackCount(silent, TrackKind::audio), 0u);
    EXPECT_EQ(silent.audioMix, nullptr);

    // A song plays on its own track, heard from the start.
    const BuiltComposition withSong = montage(
        {silentClip(0, 2), photoClip(1)}, Settings().song(MusicBed::load(media::testing::fixture("sine-1000.m4a"))));
    ASSERT_EQ(trackCount(withSong, TrackKind::audio), 1u);
    // Rendering the mix, not just counting tracks, shows that the song can really be heard.
    media::AudioMixer mixer(withSong.composition, withSong.audioMix);
    const std::vector<float> sound = mixer.render(
        media::TimeRange::fromStartEnd(media::MediaTime(), CompositionFactory::mediaTime(withSong.duration)));
    EXPECT_GT(*std::max_element(sound.begin(), sound.end()), 0.05f);  // an eighth of full scale at 0.9

    // One sounding clip gives every lane its sound track.
    const BuiltComposition mixed = montage({silentClip(0, 2), clip(0, 2, dissolve(0.5))});
    EXPECT_EQ(trackCount(mixed, TrackKind::audio), 2u);
}

TEST_F(MontageComposition, FramesShowEachClipInTurnAndMixThemThroughADissolve) {
    // Clip 0 shows source frames 0 … 74 from 0 s; clip 1 frames 100 … 174 from 2 s, dissolving in until 3 s.
    const BuiltComposition built = montage({clip(0, 3), clip(4, 7, dissolve(1))});
    const auto shown = frames(built);
    // 3 + 3 - 1 = 5 s at 25 a second make 125 frames. Frame 55 is 5 frames into the dissolve, so
    // source frames 55 and 105 are mixed at 5 / 25 = 0.2.
    ASSERT_EQ(shown.size(), 125u);
    const struct {
        int frame;
        int from, to;
        double amount;
    } rows[] = {
        {0, 0, 0, 0},       {49, 49, 49, 0},      // clip 0 alone
        {55, 55, 105, 0.2}, {62, 62, 112, 0.48},  // on the way: 0.2 at 2.2 s, 0.48 at 2.48 s
        {75, 125, 125, 0},  {124, 174, 174, 0},   // clip 1 alone
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        const auto& frame = *shown[static_cast<std::size_t>(row.frame)];
        // A mixed frame has partly lit columns and no single index to read.
        if (row.amount == 0) {
            EXPECT_EQ(shownIndex(frame), row.from);
        }
        const auto levels = columnLevels(frame);
        const auto expected = mixedLevels(row.from, row.to, row.amount);
        // The 24 levels of slack are less than the 51 a changing bit moves at 0.2, so a frame that
        // is not mixed still fails.
        for (std::size_t bit = 0; bit < 8; ++bit) EXPECT_NEAR(levels[bit], expected[bit], 24) << "bit " << bit;
    }
}

TEST_F(MontageComposition, AFadeInStartsFromBlackAndCutsFollowTheSchedule) {
    // The clips take 25, 10 and 25 frames. The first starts at source frame 25, so frame 10 shows
    // 35; the last starts at frame 35 with source frame 125.
    const BuiltComposition built = montage({clip(1, 2), photoClip(0.4), clip(5, 6)}, Settings().fades(0.4, 0));
    const auto shown = frames(built);
    ASSERT_EQ(shown.size(), 60u);
    for (const double level : columnLevels(*shown[0])) EXPECT_LT(level, 8);
    EXPECT_EQ(shownIndex(*shown[10]), 35);  // faded in by 0.4 s
    EXPECT_EQ(shownIndex(*shown[24]), 49);
    EXPECT_EQ(shownIndex(*shown[30]), -1);  // the photo
    EXPECT_EQ(shownIndex(*shown[35]), 125);
    EXPECT_EQ(shownIndex(*shown[59]), 149);
}

TEST_F(MontageComposition, ExportsToAFileOfItsLengthWithSound) {
    // The fade out touches the last 0.5 s alone, so the loudness taken from the first second is
    // not reduced by it.
    const BuiltComposition built = montage({clip(0, 2), clip(4, 6, dissolve(0.4))}, Settings().fades(0, 0.5));
    ASSERT_NEAR(built.duration, 3.6, 1e-9);
    const testing::ScratchDirectory folder;
    const auto file = folder.path() / "montage.mp4";
    Exporter::exportComposition({built.composition, built.videoComposition, built.audioMix, built.duration},
                                ExportPreset::defaultPreset(), file);

    const auto asset = media::Asset::open(file);
    // 90 frames at 25 a second are the 3.6 s expected.
    EXPECT_EQ(asset->firstTrack(TrackKind::video)->duration, media::MediaTime(90, 25));
    media::VideoFrameReader reader(asset);
    const auto first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(shownIndex(*first), 0);

    ASSERT_NE(asset->firstTrack(TrackKind::audio), nullptr);
    const auto samples = media::AudioReader(asset, {.channels = 2}).readAll();
    // The samples interleave two channels, hence the division by 2 before the rate of 48000. An
    // encoder may pad the sound, so the length is allowed 0.03 s either way.
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 48000, 3.6, 0.03);
    float loudest = 0;
    for (std::size_t i = 0; i < 48000 * 2; ++i) loudest = std::max(loudest, std::abs(samples[i]));
    EXPECT_GT(loudest, 0.1f);  // the camera's tone in the first second
}

}  // namespace
}  // namespace quarrow
