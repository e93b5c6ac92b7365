/*
 * Checks that a montage piece, cut from a ride or made from a photo, keeps its bounds and its
 * playing time consistent. A ride piece clamps its source span to the ride and gets its duration
 * from the speed effects laid over that span, while a photo piece simply carries a length. The
 * last test asks existing pieces for other lengths through playing(), which returns a new piece.
 */
#include "QuarrowKit/Rides/Montage/MontageSegment.h"

#include "MontageClips.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using testing::aPhoto;
using testing::rideOf;
using testing::speedEffects;

// The ride lasts 100 s unless a test says otherwise, and the clamped ends and available() figures
// expected below rest on that.
MontageSegment rideClip(double start, double end, ClipEffects effects = {}, double rideLength = 100) {
    return MontageSegment::forRide(rideOf(rideLength), start, end, Framing{}, ImageAdjustments::identity(),
                                   ClipTransition(TransitionKind::dissolve, 0.5), std::move(effects));
}

TEST(MontageSegment, RideClipsAreKeptWithinTheRideAndTimedByTheirWarp) {
    // The available column counts playing time from the kept start to the ride's end, not to the
    // clip's end. In the last row 10 s of source at half speed play for 20 s, and the 80 s after
    // them bring the total to 100. An end before the start is raised to it, so 30 to 20 becomes an
    // empty piece at 30.
    const struct {
        double start, end;
        ClipEffects effects;
        double keptStart, keptEnd, duration, available;
    } cases[] = {
        {10, 20, {}, 10, 20, 10, 90},
        {-5, 20, {}, 0, 20, 20, 100},
        {90, 150, {}, 90, 100, 10, 10},
        {120, 130, {}, 100, 100, 0, 0},  // past the ride's end: an empty piece at its end
        {30, 20, {}, 30, 30, 0, 70},
        {10, 20, speedEffects(10, 20, 0.5), 10, 20, 20, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " … " << c.end);
        const MontageSegment clip = rideClip(c.start, c.end, c.effects);
        EXPECT_DOUBLE_EQ(clip.start(), c.keptStart);
        EXPECT_DOUBLE_EQ(clip.end(), c.keptEnd);
        EXPECT_NEAR(clip.duration(), c.duration, 1e-9);
        EXPECT_NEAR(clip.available(), c.available, 1e-9);
        ASSERT_TRUE(clip.warp().has_value());
        EXPECT_NE(clip.ride(), nullptr);
        EXPECT_EQ(clip.photo(), nullptr);
        EXPECT_FALSE(clip.slowZoom());
        EXPECT_TRUE(clip.texts().empty());
        EXPECT_EQ(clip.textKey(), std::nullopt);
    }
}

TEST(MontageSegment, PhotosShowForTheirTime) {
    const auto photo = aPhoto();
    const MontageSegment shown =
        MontageSegment::forPhoto(photo, 4, Framing{}, true, ImageAdjustments::identity(), ClipTransition());
    EXPECT_EQ(shown.photo(), photo);
    EXPECT_EQ(shown.ride(), nullptr);
    EXPECT_EQ(shown.start(), 0);
    EXPECT_EQ(shown.end(), 4);
    EXPECT_EQ(shown.duration(), 4);
    // A still has no source that could run out, so there is no upper limit on its length.
    EXPECT_TRUE(std::isinf(shown.available()));
    EXPECT_EQ(shown.warp(), std::nullopt);
    EXPECT_TRUE(shown.effects().isEmpty());

    const MontageSegment negative =
        MontageSegment::forPhoto(photo, -2, Framing{}, false, ImageAdjustments::identity(), ClipTransition());
    // A negative length counts as zero.
    EXPECT_EQ(negative.duration(), 0);
}

TEST(MontageSegment, PlayingForALengthKeepsTheStartAndEverythingButTheTiming) {
    MontageSegment clip = rideClip(10, 20, speedEffects(10, 14, 0.5));
    const base::Uuid key = base::Uuid::random();
    clip.setTextKey(key);
    ImageAdjustments brighter;
    brighter.exposure = 0.5;
    clip.setAdjust(brighter);

    const MontageSegment longer = clip.playing(12);
    EXPECT_EQ(longer.start(), 10);
    EXPECT_NEAR(longer.duration(), 12, 1e-9);
    EXPECT_NEAR(longer.end(), 18, 1e-9);  // 4 s of source at half speed fill 8 s, then 4 s more
    EXPECT_EQ(longer.textKey(), key);
    EXPECT_EQ(longer.adjust(), brighter);
    EXPECT_EQ(longer.transition(), clip.transition());
    EXPECT_EQ(longer.effects(), clip.effects());

    // The request is cut to what the ride still holds: 8 s for the slowed stretch from 10 to 14
    // plus 86 s from there to 100, 94 s in all.
    const MontageSegment pastTheEnd = clip.playing(500);
    EXPECT_NEAR(pastTheEnd.end(), 100, 1e-9);
    EXPECT_NEAR(pastTheEnd.duration(), clip.available(), 1e-9);

    const auto photo = aPhoto();
    const MontageSegment zooming =
        MontageSegment::forPhoto(photo, 3, Framing{}, true, ImageAdjustments::identity(), ClipTransition());
    const MontageSegment shorter = zooming.playing(1.5);
    EXPECT_EQ(shorter.duration(), 1.5);
    EXPECT_TRUE(shorter.slowZoom());
    EXPECT_EQ(zooming.playing(-1).duration(), 0);
}

}  // namespace
}  // namespace quarrow
