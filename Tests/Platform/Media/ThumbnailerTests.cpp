#include "Platform/Media/Thumbnailer.h"

#include "MediaFixtures.h"
#include "Platform/Media/MediaError.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

namespace quarrow::media {
namespace {

using testing::fixture;
using testing::shownIndex;

TEST(Thumbnailer, FitsTheUprightPictureIntoTheMaximumSize) {
    struct Case {
        Size size, maxSize, expected;
    };
    const Case cases[] = {
        {{848, 480}, {320, 320}, {320, 181}},
        {{1080, 1920}, {320, 320}, {180, 320}},
        {{64, 128}, {320, 320}, {64, 128}},  // never enlarged
        {{4000, 2}, {320, 320}, {320, 1}},
    };
    for (const auto& [size, maxSize, expected] : cases) {
        EXPECT_EQ(Thumbnailer::fitted(size, maxSize), expected) << size.width << "×" << size.height;
    }

    Thumbnailer camera(Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4")), {320, 320});
    EXPECT_EQ(camera.image(MediaTime(3, 1))->size(), (Size{320, 181}));

    Thumbnailer turned(Asset::open(fixture("rotated-90.mp4")), {64, 64});
    const auto picture = turned.image(MediaTime(5, 25));
    EXPECT_EQ(picture->size(), (Size{32, 64}));
    EXPECT_EQ(shownIndex(*picture, 90), 5);
}

TEST(Thumbnailer, TakesTheExactPictureOrAQuickerOneWithinTheTolerance) {
    const auto asset = Asset::open(fixture("count-25.mp4"));
    // Frame 30 lies six frames after the keyframe at frame 24 (one every 12 frames): within half a second
    // that keyframe, decoded first, will do; within half a frame only frame 30 will.
    EXPECT_EQ(shownIndex(*Thumbnailer(asset, {128, 128}).image(MediaTime(30, 25), MediaTime(1, 2))), 24);
    EXPECT_EQ(shownIndex(*Thumbnailer(asset, {128, 128}).image(MediaTime(30, 25), MediaTime(1, 50))), 30);
    Thumbnailer thumbnails(asset, {128, 128});
    EXPECT_EQ(shownIndex(*thumbnails.image(MediaTime(30, 25))), 30);
    // Times outside the clip take its first and last pictures.
    EXPECT_EQ(shownIndex(*thumbnails.image(MediaTime(-2, 1))), 0);
    EXPECT_EQ(shownIndex(*thumbnails.image(MediaTime(50, 1))), 49);
    EXPECT_THROW(Thumbnailer(Asset::open(fixture("tone.wav")), {320, 320}), MediaError);
}

}  // namespace
}  // namespace quarrow::media
