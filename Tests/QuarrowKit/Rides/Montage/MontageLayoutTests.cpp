/*
 * Checks how MontageLayout::make turns a list of ride and photo segments, plus a fade in and a
 * fade out, into stretches, lanes, timing and flags. Small helpers build the segments with fixed
 * framing and adjustments, so a test spells out just the lengths, transitions, effects or titles
 * it is about. The tests then read the layout's fields, or hand the same segment list back to
 * soundLevels, clipMarks, textSpans or titles. Expected times are seconds on the montage clock,
 * while effects are placed in seconds of the source ride.
 */
#include "QuarrowKit/Rides/Montage/MontageLayout.h"

#include "MontageClips.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using testing::aPhoto;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::rideOf;
using testing::speedEffects;
using ::testing::ThrowsMessage;
using Stretch = MontageLayout::Stretch;

ClipTransition dissolve(double seconds) { return ClipTransition(TransitionKind::dissolve, seconds); }

// Ride clips start at source second 10 whatever their length, so an effect at source 9 falls
// before the clip. The length comes back as (10 + length) - 10, which can carry a rounding error
// for values such as 0.11.
MontageSegment rideClip(double length, ClipTransition into = {}, ClipEffects effects = {},
                        std::shared_ptr<const Ride> ride = rideOf(100)) {
    return MontageSegment::forRide(std::move(ride), 10, 10 + length, Framing{}, ImageAdjustments::identity(), into,
                                   std::move(effects));
}

MontageSegment photoClip(double length, ClipTransition into = {}) {
    return MontageSegment::forPhoto(aPhoto(), length, Framing{}, false, ImageAdjustments::identity(), into);
}

TEST(MontageLayout, StretchesAlternateBetweenClipsAloneAndTransitions) {
    const std::vector segments = {rideClip(4), rideClip(3, dissolve(0.8))};
    const MontageLayout layout = MontageLayout::make(segments, 0, 0);
    ASSERT_EQ(layout.stretches.size(), 3u);
    // Stretches are compared with exact doubles, so the boundary is taken from the layout itself;
    // its value, 4 - 0.8 = 3.2, is checked with a tolerance below.
    EXPECT_EQ(layout.stretches[0], (Stretch{0, layout.timing.starts[1], 0, std::nullopt, TransitionKind::cut}));
    EXPECT_EQ(layout.stretches[1], (Stretch{layout.timing.starts[1], 4, 0, 1, TransitionKind::dissolve}));
    EXPECT_EQ(layout.stretches[2], (Stretch{4, layout.duration(), 1, std::nullopt, TransitionKind::cut}));
    EXPECT_DOUBLE_EQ(layout.timing.starts[1], 3.2);
    EXPECT_DOUBLE_EQ(layout.duration(), 6.2);

    // A dip to black straight after a cut, into a clip that is all transition but its middle 0.1 s.
    const std::vector more = {rideClip(2), rideClip(2), rideClip(2, ClipTransition(TransitionKind::dipToBlack, 2)),
                              rideClip(2, dissolve(2))};
    // Both 2 s transitions are shortened to 0.95 s. The third clip therefore starts at 4 - 0.95 =
    // 3.05 and ends at 5.05, and the last runs from 4.1 to 6.1. The cut adds no stretch of its
    // own, so the six are 0–2, 2–3.05, 3.05–4, 4–4.1, 4.1–5.05 and 5.05–6.1.
    const MontageLayout longer = MontageLayout::make(more, 0, 0);
    const auto& stretches = longer.stretches;
    ASSERT_EQ(stretches.size(), 6u);
    EXPECT_NEAR(stretches[2].start, 3.05, 1e-9);
    EXPECT_EQ(stretches[2].end, 4);
    EXPECT_EQ(stretches[2].clip, 1u);
    EXPECT_EQ(stretches[2].incoming, 2u);
    EXPECT_EQ(stretches[2].transition, TransitionKind::dipToBlack);
    EXPECT_NEAR(stretches[3].end - stretches[3].start, 0.1, 1e-9);
    EXPECT_EQ(stretches[3].clip, 2u);
    EXPECT_EQ(stretches[3].incoming, std::nullopt);
    // Neighbours must share the very same double, without tolerance, so that no instant falls into
    // a gap or into two stretches.
    for (std::size_t i = 1; i < stretches.size(); ++i) EXPECT_EQ(stretches[i].start, stretches[i - 1].end);
    EXPECT_EQ(stretches.front().start, 0);
    EXPECT_EQ(stretches.back().end, longer.duration());
}

TEST(MontageLayout, OneLaneForCutsAndTwoAlternatingLanesWithAnyOverlap) {
    const std::vector cuts = {rideClip(3), rideClip(3), rideClip(3)};
    const MontageLayout single = MontageLayout::make(cuts, 0, 0);
    EXPECT_EQ(single.laneCount, 1u);
    EXPECT_TRUE(single.timedByLaneZero);

    // One overlap is enough to put the whole montage on two lanes: clips joined by plain cuts
    // alternate as well, which keeps the lane a simple matter of clip number modulo 2.
    const std::vector oneDissolve = {rideClip(3), rideClip(3), rideClip(3), rideClip(3, dissolve(0.5)), rideClip(3)};
    const MontageLayout two = MontageLayout::make(oneDissolve, 0, 0);
    EXPECT_EQ(two.laneCount, 2u);
    EXPECT_FALSE(two.timedByLaneZero);
    for (std::size_t clip = 0; clip < 5; ++clip) EXPECT_EQ(two.lane(clip), clip % 2);
}

TEST(MontageLayout, ShortClipsAreDroppedAndShiftTheClipNumbers) {
    const std::vector segments = {rideClip(0.1), rideClip(2), photoClip(0.05), rideClip(0.11, dissolve(1))};
    const MontageLayout layout = MontageLayout::make(segments, 0, 0);
    // The kept list holds positions in the segment list: clip 0 of the layout is segment 1 and
    // clip 1 is segment 3. Timing is indexed by the new clip numbers, not by segment.
    EXPECT_THAT(layout.kept, ElementsAre(1, 3));
    EXPECT_THAT(layout.timing.durations, ElementsAre(2, DoubleNear(0.11, 1e-9)));
    EXPECT_THAT(layout.timing.overlaps, ElementsAre(0, 0));  // too short for its dissolve

    // A list whose clips are all too short fails just like an empty one, so neither yields a
    // layout without clips.
    const std::vector tooShort = {rideClip(0.1), photoClip(0.02)};
    EXPECT_THAT([&] { MontageLayout::make(tooShort, 0, 0); },
                ThrowsMessage<QuarrowError>(HasSubstr("the timeline is empty")));
    EXPECT_THAT([] { MontageLayout::make({}, 0, 0); }, ThrowsMessage<QuarrowError>(HasSubstr("the timeline is empty")));
}

TEST(MontageLayout, APhotoOnlyMontage) {
    const std::vector segments = {photoClip(3), photoClip(3, dissolve(1))};
    const MontageLayout layout = MontageLayout::make(segments, 0, 0);
    EXPECT_EQ(layout.sourceRate, 30);
    EXPECT_FALSE(layout.rideSound);
    EXPECT_FALSE(layout.slowMotion);
    EXPECT_FALSE(layout.timedByLaneZero);
    EXPECT_EQ(layout.soundLevels(segments), (CompositionFactory::SoundLevels{std::nullopt, std::nullopt}));

    // The frame rate comes from the ride even though a photo opens the montage; the 30 above
    // applies when there is no ride to ask.
    const std::vector photoThenRide = {photoClip(3), rideClip(3, {}, {}, rideOf(100, 29.97, true))};
    const MontageLayout mixed = MontageLayout::make(photoThenRide, 0, 0);
    EXPECT_EQ(mixed.sourceRate, 29.97);
    EXPECT_TRUE(mixed.rideSound);
    EXPECT_FALSE(mixed.timedByLaneZero);  // a photo has no frames of its own
}

TEST(MontageLayout, SlowMotionAndClipLevelsComeFromTheWarps) {
    // The warp covers source 11–13 inside a clip showing 10–14. A speed of 0.9995 still counts as
    // real time. Half speed sets slowMotion but gives the clip no sound level, while fourfold
    // speed does the reverse; both end the timing by lane zero.
    const struct {
        double speed;
        bool slow;
        bool levelled;
        bool realTime;
    } cases[] = {
        {0.5, true, false, false}, {0.9995, false, false, true}, {1, false, false, true}, {4, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const std::vector segments = {rideClip(2), rideClip(4, {}, speedEffects(11, 13, c.speed))};
        const MontageLayout layout = MontageLayout::make(segments, 0, 0);
        EXPECT_EQ(layout.slowMotion, c.slow);
        EXPECT_EQ(layout.timedByLaneZero, c.realTime);
        const auto levels = layout.soundLevels(segments);
        EXPECT_FALSE(levels[0].has_value());
        EXPECT_EQ(levels[1].has_value(), c.levelled);
    }
}

TEST(MontageLayout, FadesTakeAtMostHalfTheFilm) {
    const std::vector segments = {rideClip(6)};
    const struct {
        // Start and end are limited separately to between 0 and 3 s, half of the 6 s film: 10 and
        // 4 become 3, and -1 becomes 0. The two fades can thus meet in the middle but not overlap.
        double start, end, fadeIn, fadeOut;
    } cases[] = {{10, 0, 3, 0}, {0, 0, 0, 0}, {1, 2, 1, 2}, {-1, 4, 0, 3}};
    for (const auto& c : cases) {
        const FrameFade fade = MontageLayout::make(segments, c.start, c.end).fade;
        EXPECT_EQ(fade.start(), c.fadeIn);
        EXPECT_EQ(fade.end(), c.fadeOut);
        EXPECT_EQ(fade.isNone(), c.fadeIn == 0 && c.fadeOut == 0);
    }
}

TEST(MontageLayout, ClipEffectsAreMarkedOnTheMontageClock) {
    // The second clip starts at 4 s and shows source 10 … 16, holding source 12 for 1 s with a flash.
    ClipEffects effects;
    effects.freezes = {FreezeFrame(base::Uuid::random(), 12, 1, true)};
    effects.punches = {PunchIn(base::Uuid::random(), 13, 1, 2, 0, 0), PunchIn(base::Uuid::random(), 9, 1, 2, 0, 0),
                       PunchIn(base::Uuid::random(), 16, 1, 2, 0, 0)};
    const auto rush = [](double from, double to) {
        return SpeedRush(base::Uuid::random(), from, to, 0.5, 1.1, 0.2, 0, 0, 0);
    };
    // Rushes are cut to the clip's source range first: 8–11 becomes 10–11, and 15.97–20 shrinks to
    // 15.97–16, too short to keep. The third rush therefore ends up as the second mark.
    effects.rushes = {rush(8, 11), rush(15.97, 20), rush(14, 15)};
    const std::vector segments = {rideClip(4), rideClip(6, {}, effects), photoClip(2)};
    const MontageLayout layout = MontageLayout::make(segments, 0, 0);
    ASSERT_DOUBLE_EQ(layout.timing.durations[1], 7);

    const auto marks = layout.clipMarks(segments, 1);
    ASSERT_EQ(marks.punches.size(), 2u);  // the one before the clip is left out, the one at its end kept
    // Source 13 lies 3 s into the clip, and the 1 s hold at source 12 pushes it to 4 s, after the
    // clip's own start at 4. The same hold moves source 16 from 6 to 7.
    EXPECT_DOUBLE_EQ(marks.punches[0].start, 4 + 4);
    EXPECT_EQ(marks.punches[0].punch, effects.punches[0]);
    EXPECT_DOUBLE_EQ(marks.punches[1].start, 4 + 7);
    ASSERT_EQ(marks.rushes.size(), 2u);  // the one cut to 0.03 s is left out
    EXPECT_DOUBLE_EQ(marks.rushes[0].from, 4);
    EXPECT_DOUBLE_EQ(marks.rushes[0].to, 5);
    EXPECT_DOUBLE_EQ(marks.rushes[1].from, 4 + 5);
    EXPECT_DOUBLE_EQ(marks.rushes[1].to, 4 + 6);
    EXPECT_EQ(marks.rushes[1].rush, effects.rushes[2]);
    // The flash is marked where the hold begins, so the hold's own length does not delay it.
    EXPECT_THAT(marks.flashes, ElementsAre(4 + 2));

    const auto photo = layout.clipMarks(segments, 2);
    EXPECT_TRUE(photo.punches.empty() && photo.rushes.empty() && photo.flashes.empty());
}

TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {0.5, 0, 0, 0}, 0, 5);
}

MontageSegment titled(MontageSegment segment, std::optional<base::Uuid> key, std::vector<TextOverlay> texts) {
    segment.setTextKey(key);
    segment.setTexts(std::move(texts));
    return segment;
}

TEST(MontageLayout, ClipsSharingATextKeyShowTheFirstOnesTitles) {
    const base::Uuid ride = base::Uuid::random(), dropped = base::Uuid::random();
    // The 0.05 s clip is dropped, and the other four span 0–3, 3–6, 6–8 and 8–11. The last lasts 3
    // s because source 10–11 takes 2 s at half speed and 11–12 takes one more.
    const std::vector segments = {
        titled(rideClip(3), ride, {title("first")}), titled(rideClip(0.05), dropped, {title("never")}),
        titled(rideClip(3), ride, {title("second")}), titled(photoClip(2), std::nullopt, {title("own")}),
        titled(rideClip(2, {}, speedEffects(10, 11, 0.5)), dropped, {title("late")})};
    const MontageLayout layout = MontageLayout::make(segments, 0, 0);
    const auto spans = layout.textSpans(segments);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[1].key, ride);
    EXPECT_EQ(spans[1].comp, (TextLayer::Range{3, 6}));
    EXPECT_EQ(spans[1].sourceStart, 10);
    EXPECT_EQ(spans[1].map, std::nullopt);  // real time: the start is enough
    EXPECT_EQ(spans[2].key, std::nullopt);
    EXPECT_EQ(spans[2].sourceStart, 0);
    ASSERT_TRUE(spans[3].map.has_value());  // slowed: composition time maps through the warp
    // One second into the slowed clip, the source has moved on by half a second, from 10 to 10.5.
    EXPECT_DOUBLE_EQ(spans[3].map->source(8 + 1), 10.5);

    // Asked in span order, twice over as a second update would.
    const auto provider = layout.titles(segments);
    // Titles follow the key: the second span's own clip says "second" but shows "first". A dropped
    // clip has no claim on its key, so "late" appears and "never" does not.
    const std::vector<std::string> expected = {"first", "first", "own", "late", "first", "first", "own", "late"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto texts = provider(spans[i % 4].key);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, expected[i]) << "span " << i % 4;
    }
}

}  // namespace
}  // namespace quarrow
