/*
 * Checks the chain of picture adjustments: the numbers worked out before drawing (levelling angle
 * and zoom, blur strength, mask radii) and the pixels drawn. ImageAdjustments takes a source, an
 * output, the frame's motion (tilt, tilt range, speed, rush) and a RenderContext that keeps
 * working data between frames. Many tests draw one result in two ways and demand a difference of
 * 0: in place or apart, steps together or one by one, a used context or a new one, fast paths or
 * plain ones. Settings that come to nothing must leave the picture byte for byte as it was.
 */
#include "QuarrowKit/Render/FrameMotion.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/RenderContext.h"

#include "EverySetting.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/FastPathsForTesting.h"
#include "Platform/Imaging/ImagingSupport.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quarrow {
namespace {

using imaging::testing::Pixel;
using imaging::testing::pixelAt;
using Key = ImageAdjustments::Key;

ImageAdjustments with(std::map<Key, double> values) { return ImageAdjustments::fromKeys(values); }

// Strength and darkening are what the tests vary. The identifier is random, so no expected result
// may depend on it.
SpeedRush rush(double strength, double darken) {
    return SpeedRush(base::Uuid::random(), 0, 2, strength, 1.1, darken, 0, 0, 0);
}

// One channel stands for the brightness, which is enough because the pictures it is used on have
// equal colour channels.
int grey(const Pixel& pixel) { return pixel[1]; }

TEST(ImageAdjustmentsLevel, ZoomFillsTheTurnedRectangle) {
    // The zoom is cos a + sin a times the longer side over the shorter. For 1920x1080 at 5° that
    // is 0.9962 + 1.7778 * 0.0872 = 1.1511, the same for -5° and for an upright picture. A size
    // without area gives 1.
    const struct {
        base::Size size;
        double degrees;
        double zoom;
    } rows[] = {
        {{1920, 1080}, 0, 1},       {{1920, 1080}, 5, 1.1511}, {{1920, 1080}, -5, 1.1511}, {{1920, 1080}, 10, 1.2935},
        {{1080, 1920}, 10, 1.2935}, {{0, 0}, 10, 1},           {{1920, 0}, 10, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.degrees);
        EXPECT_NEAR(ImageAdjustments::zoom(row.size, row.degrees), row.zoom, 5e-5);
    }
}

TEST(ImageAdjustmentsLevel, StraightenPlusTheHorizonLocksShareOfTheTilt) {
    const base::Size size{1920, 1080};
    // The angle is the straightening plus the lock's share of the tilt: 2 + 50 % of 12 = 8. The
    // zoom instead follows the largest angle within the tilt range, 2 + 50 % of 20 = 12, so it
    // stays the same while the tilt moves. A tilt is first held within its range and the sum then
    // within 30°: 45 in a range of -50 to -40 becomes -40 and then -30.
    const struct {
        const char* name;
        ImageAdjustments adjustments;
        FrameMotion motion;
        double degrees;
        double zoomAngle;
    } rows[] = {
        {"the example", with({{Key::straighten, 2}, {Key::horizon, 50}}), {12, ClosedRange{-8, 20}}, 8, 12},
        {"held at 30 without a range", with({{Key::horizon, 100}}), {45}, 30, 30},
        {"a range beyond the limit", with({{Key::horizon, 100}}), {45, ClosedRange{-50, -40}}, -30, 30},
        {"a tilt outside its range", with({{Key::horizon, 100}}), {-20, ClosedRange{-8, 20}}, -8, 20},
        {"a tilt that is no number", with({{Key::horizon, 100}}), {testing::kNaN, ClosedRange{-8, 20}}, -8, 20},
        {"no horizon lock", with({{Key::straighten, -3}}), {12}, -3, 3},
        {"no tilt", with({{Key::straighten, 4}, {Key::horizon, 100}}), {}, 4, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto levelling = row.adjustments.level(row.motion, size);
        EXPECT_NEAR(levelling.degrees, row.degrees, 1e-12);
        EXPECT_NEAR(levelling.zoom, ImageAdjustments::zoom(size, row.zoomAngle), 1e-12);
    }
    EXPECT_NEAR(with({{Key::straighten, 2}, {Key::horizon, 50}}).level({12, ClosedRange{-8, 20}}, size).zoom, 1.3478,
                5e-5);
    // Even a hundred-thousandth of a degree uncovers a sliver at the corners, so the zoom has to
    // be a little above 1 and must not be rounded away.
    const auto tiny = with({{Key::straighten, 0.00001}}).level({}, size);
    EXPECT_GT(tiny.zoom, 1);
    EXPECT_LT(tiny.zoom, 1.0001);
}

TEST(ImageAdjustmentsSpeedBlur, StrengthFollowsTheSpeed) {
    const ImageAdjustments sixty = with({{Key::speedBlur, 60}});
    const ImageAdjustments always = with({{Key::speedBlur, 60}, {Key::speedBlurAlways, 1}});
    // No blur up to a speed of 1.5 and the full setting from 11.2 on; 6.35 lies halfway between
    // and gives half of 0.6. An absent speed or one that is not a number gives 0, unless the blur
    // is set to run always.
    const struct {
        const ImageAdjustments* adjustments;
        std::optional<double> speed;
        double amount;
    } rows[] = {
        {&sixty, 1.0, 0}, {&sixty, 1.5, 0},           {&sixty, 6.35, 0.3}, {&sixty, 11.2, 0.6}, {&sixty, 30, 0.6},
        {&sixty, {}, 0},  {&sixty, testing::kNaN, 0}, {&always, {}, 0.6},  {&always, 1.0, 0.6}, {&always, 30, 0.6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed.value_or(-1));
        EXPECT_NEAR(row.adjustments->speedBlurAmount(row.speed), row.amount, 1e-12);
    }
    // Without a strength the "always" switch has nothing to draw, and a strength at too low a
    // speed gives no blur object either, so the chain can leave the step out.
    EXPECT_EQ(with({{Key::speedBlurAlways, 1}}).edgeBlur(20), std::nullopt);
    EXPECT_EQ(sixty.edgeBlur(1.0), std::nullopt);

    ImageAdjustments aimed = with({{Key::speedBlur, 50},
                                   {Key::speedBlurAlways, 1},
                                   {Key::speedBlurX, -40},
                                   {Key::speedBlurY, 30},
                                   {Key::speedBlurMiddle, 20},
                                   {Key::speedBlurBottom, 25}});
    // The settings in percent arrive as fractions, in the order strength, x, y, middle, bottom,
    // darkening; the darkening is 0 because no rush is involved.
    EXPECT_EQ(aimed.edgeBlur(std::nullopt), EdgeBlur(0.5, -0.4, 0.3, 0.2, 0.25, 0));
    aimed.speedBlurX = testing::kNaN;  // assigned directly, as the fields allow
    aimed.speedBlurBottom = 95;
    // The values are limited again when they are used: an x that is not a number becomes the lower
    // bound of -1, and a bottom of 95 % is held at 0.8.
    EXPECT_EQ(aimed.edgeBlur(std::nullopt), EdgeBlur(0.5, -1, 0.3, 0.2, 0.8, 0));
}

TEST(EdgeBlur, MaskRadiiAndCentre) {
    // At 0 the sharp part ends at 0.16 and the full blur starts at 0.5. Down to -1 both shrink by
    // 0.12, so the fade keeps its width; up to 1 the sharp radius grows by 0.20 but the full one
    // only by 0.05, so the fade narrows.
    const struct {
        double middle;
        double sharp;
        double full;
    } rows[] = {{-1, 0.04, 0.38}, {-0.5, 0.10, 0.44}, {0, 0.16, 0.5}, {1, 0.36, 0.55}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.middle);
        const auto radii = EdgeBlur(1, 0, 0, row.middle, 0, 0).radii();
        EXPECT_NEAR(radii.sharp, row.sharp, 1e-12);
        EXPECT_NEAR(radii.full, row.full, 1e-12);
    }
    // The offsets count in half sides of the rectangle, from its own origin: x = -1 gives 110 -
    // 100 = 10 and y = -0.5 gives 70 - 25 = 45.
    const base::Rect rect{10, 20, 200, 100};
    EXPECT_EQ(EdgeBlur(1, 0, 0, 0, 0, 0).center(rect), (base::Point{110, 70}));
    // A positive y lies below the middle (y downwards).
    EXPECT_EQ(EdgeBlur(1, 1, 1, 0, 0, 0).center(rect), (base::Point{210, 120}));
    EXPECT_EQ(EdgeBlur(1, -1, -0.5, 0, 0, 0).center(rect), (base::Point{10, 45}));
}

TEST(EdgeBlur, DarkensAndBlursOnlyTheEdges) {
    RenderContext context;
    const auto card = imaging::testing::testCard(200, 100);
    imaging::ImageBuffer out(200, 100);

    // Blur and darkening this weak count as nothing, and the output must be an exact copy, not a
    // nearly equal one.
    EdgeBlur(0.004, 0, 0, 0, 0, 0.004).apply(card.view(), out.view(), context);
    EXPECT_EQ(imaging::testing::maxDifference(out.view(), card.view()), 0);

    // Darkening alone: the sharp middle untouched, the corners down to 0.7 of their value.
    const auto flat = imaging::testing::flatPicture(200, 100, {200, 200, 200, 255});
    EdgeBlur(0, 0, 0, 0, 0, 0.5).apply(flat.view(), out.view(), context);
    EXPECT_EQ(grey(pixelAt(out.view(), 100, 50)), 200);
    EXPECT_NEAR(grey(pixelAt(out.view(), 0, 0)), 0.7 * 200, 2);
    EXPECT_NEAR(grey(pixelAt(out.view(), 199, 99)), 0.7 * 200, 2);
    // Partway out the darkening is weaker than in the corner, so it fades in and has no hard edge.
    EXPECT_GT(grey(pixelAt(out.view(), 40, 50)), grey(pixelAt(out.view(), 0, 0)));

    // Blur: the middle keeps its pixels, the edges change, and the sharp bottom band keeps them too.
    const auto noise = imaging::testing::noisePicture(200, 100, 7);
    EdgeBlur(1, 0, 0, 0, 0.3, 0).apply(noise.view(), out.view(), context);
    EXPECT_EQ(pixelAt(out.view(), 100, 50), pixelAt(noise.view(), 100, 50));
    EXPECT_NE(pixelAt(out.view(), 2, 2), pixelAt(noise.view(), 2, 2));
    EXPECT_EQ(pixelAt(out.view(), 2, 95), pixelAt(noise.view(), 2, 95));
}

TEST(AdjustmentChain, IdentityAndEmptyPicturesAreLeftAlone) {
    RenderContext context;
    const auto card = imaging::testing::testCard(64, 48);
    // A buffer apart from the card, so doing nothing still means copying the source into the
    // output.
    imaging::ImageBuffer out(64, 48);
    ImageAdjustments::identity().apply(card.view(), out.view(), FrameMotion::none(), context);
    EXPECT_EQ(imaging::testing::maxDifference(out.view(), card.view()), 0);
    // A tilt and a speed change nothing without settings that use them.
    ImageAdjustments::identity().apply(card.view(), out.view(), {5, std::nullopt, 20}, context);
    EXPECT_EQ(imaging::testing::maxDifference(out.view(), card.view()), 0);

    imaging::ImageBuffer empty(0, 48);
    // The vignette gets the chain past the identity case, so a picture without width must be
    // handled by the steps themselves or before them.
    EXPECT_NO_THROW(with({{Key::vignette, 80}}).apply(empty.view(), empty.view(), {}, context));
}

TEST(AdjustmentChain, AnIdentityWithARushDrawsTheRushesEdgeBlur) {
    RenderContext context;
    const auto flat = imaging::testing::flatPicture(160, 90, {180, 180, 180, 255});
    imaging::ImageBuffer out(160, 90);
    // The adjustments are the identity, so the rush in the motion is the one thing that can change
    // the picture; tilt, range and speed are absent.
    const FrameMotion motion{std::nullopt, std::nullopt, std::nullopt, RushFrame(1, rush(0.8, 1))};
    ImageAdjustments::identity().apply(flat.view(), out.view(), motion, context);
    EXPECT_EQ(grey(pixelAt(out.view(), 80, 45)), 180);
    EXPECT_LT(grey(pixelAt(out.view(), 0, 0)), 180 * 0.5);
}

TEST(AdjustmentChain, APositiveStraightenTurnsClockwise) {
    // A white dot right of the middle moves down when the picture turns clockwise (y downwards).
    RenderContext context;
    const auto dot = imaging::testing::makePicture(200, 200, [](int x, int y) {
        const bool lit = std::hypot(x + 0.5 - 160, y + 0.5 - 100) < 4;
        return lit ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
    imaging::ImageBuffer out(200, 200);
    with({{Key::straighten, 10}}).apply(dot.view(), out.view(), {}, context);
    // The levelling also enlarges the picture, so the dot moves outwards as well as down. The zoom
    // is 0.985 + 0.174 = 1.158 for a square, which puts the dot 69.5 from the middle, at about
    // (168, 112).
    const double zoom = ImageAdjustments::zoom({200, 200}, 10);
    const double angle = 10 * std::numbers::pi / 180;
    const int x = static_cast<int>(100 + 60 * zoom * std::cos(angle));
    const int y = static_cast<int>(100 + 60 * zoom * std::sin(angle));
    EXPECT_GT(grey(pixelAt(out.view(), x, y)), 200);
    // The mirrored place, about (168, 88), is where a turn the other way would have put the dot.
    EXPECT_LT(grey(pixelAt(out.view(), x, 200 - y)), 20);
}

TEST(AdjustmentChain, SettingsChangeThePictureAsTheirNamesSay) {
    RenderContext context;
    const auto mid = imaging::testing::flatPicture(120, 80, {128, 128, 128, 255});
    const auto colour = imaging::testing::flatPicture(120, 80, {60, 120, 200, 255});
    imaging::ImageBuffer out(120, 80);
    // Reads the output when it is called, so it shows the result of the latest apply.
    const auto centre = [&] { return pixelAt(out.view(), 60, 40); };

    // One stop doubles linear light: sRGB 0.502 → 0.216 → 0.432 → 0.688.
    with({{Key::exposure, 1}}).apply(mid.view(), out.view(), {}, context);
    // 0.688 of 255 is about 175. Doubling the stored value instead would have run into white.
    EXPECT_NEAR(grey(centre()), 175, 2);

    with({{Key::saturation, -100}}).apply(colour.view(), out.view(), {}, context);
    EXPECT_EQ(centre()[0], centre()[1]);
    EXPECT_EQ(centre()[1], centre()[2]);

    with({{Key::temperature, 40}}).apply(mid.view(), out.view(), {}, context);
    // Index 2 is red and index 0 is blue in these pixels.
    EXPECT_GT(centre()[2], centre()[0]);  // warmer: more red than blue

    // Lifting the lights raises 0.75 towards 0.79 and leaves the quarter alone.
    const auto steps = imaging::testing::makePicture(120, 80, [](int x, int) {
        const int v = x < 60 ? 64 : 191;
        return Pixel{v, v, v, 255};
    });
    with({{Key::highlights, 40}}).apply(steps.view(), out.view(), {}, context);
    // The bright half is 191, or 0.749, and rises to about 201; the dark half at 64 shows that the
    // step keeps to the lights.
    EXPECT_NEAR(grey(pixelAt(out.view(), 100, 40)), 0.79 * 255, 1.5);
    EXPECT_NEAR(grey(pixelAt(out.view(), 20, 40)), 64, 1);

    with({{Key::vignette, 100}}).apply(mid.view(), out.view(), {}, context);
    EXPECT_EQ(grey(centre()), 128);
    EXPECT_LT(grey(pixelAt(out.view(), 0, 0)), 100);
    EXPECT_LT(grey(pixelAt(out.view(), 119, 79)), 100);

    // A value that is not finite counts as 0.
    ImageAdjustments broken = with({{Key::contrast, 30}});
    // Assigned to the field directly; the contrast beside it must still be drawn as if the
    // exposure had not been set.
    broken.exposure = testing::kNaN;
    imaging::ImageBuffer expected(120, 80);
    with({{Key::contrast, 30}}).apply(steps.view(), expected.view(), {}, context);
    broken.apply(steps.view(), out.view(), {}, context);
    EXPECT_EQ(imaging::testing::maxDifference(out.view(), expected.view()), 0);
}

TEST(AdjustmentChain, InPlaceGivesWhatASeparateOutputGets) {
    // Every step alone and all together, so that each way the steps hand the picture on is taken.
    const auto card = imaging::testing::testCard(96, 64);
    // Tilt, range, speed and rush are all present, so the levelling and the edge blur have
    // something to act on.
    const FrameMotion moving{6, ClosedRange{-10, 12}, 9, RushFrame(0.6, rush(0.7, 0.5))};
    const struct {
        const char* name;
        ImageAdjustments adjustments;
        FrameMotion motion;
    } rows[] = {
        {"straighten", with({{Key::straighten, 3}}), {}},
        {"exposure", with({{Key::exposure, 0.4}}), {}},
        {"shadows", with({{Key::shadows, 40}}), {}},
        {"dehaze", with({{Key::dehaze, 50}}), {}},
        {"vibrance", with({{Key::vibrance, 40}}), {}},
        {"sharpness", with({{Key::sharpness, 60}}), {}},
        {"speed blur", with({{Key::speedBlur, 80}, {Key::speedBlurBottom, 20}}), {std::nullopt, std::nullopt, 12}},
        {"vignette", with({{Key::vignette, 50}}), {}},
        {"horizon and a rush", with({{Key::horizon, 80}}), moving},
        {"everything", testing::everySettingOn(), moving},
    };
    RenderContext context;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        imaging::ImageBuffer apart(96, 64), inPlace(96, 64);
        row.adjustments.apply(card.view(), apart.view(), row.motion, context);
        // The second run starts from a copy and uses one view as both source and output, so a step
        // that wrote pixels it still had to read would show as a difference.
        imaging::copy(card.view(), inPlace.view(), context.pictures());
        row.adjustments.apply(inPlace.view(), inPlace.view(), row.motion, context);
        EXPECT_EQ(imaging::testing::maxDifference(apart.view(), inPlace.view()), 0);
        // Without this a row whose setting did nothing would pass, since two untouched copies are
        // equal.
        EXPECT_GT(imaging::testing::maxDifference(apart.view(), card.view()), 0);
    }
}

TEST(AdjustmentChain, TheVignetteWithOtherStepsGivesWhatItGivesAfterThem) {
    // After each step that looks at neighbouring pixels, after colour steps alone, and inside the edge
    // blur (with and without its darkening).
    const auto card = imaging::testing::testCard(96, 64);
    // Each row stands for a different last step that the vignette may be joined to, and joining it
    // must not change a single byte.
    const struct {
        const char* name;
        ImageAdjustments before;
        FrameMotion motion;
    } rows[] = {
        {"colour", with({{Key::exposure, 0.4}, {Key::saturation, 30}}), {}},
        {"shadows", with({{Key::shadows, 40}, {Key::vibrance, 30}}), {}},
        {"dehaze", with({{Key::dehaze, 50}}), {}},
        {"sharpness", with({{Key::contrast, 20}, {Key::sharpness, 60}}), {}},
        {"speed blur", with({{Key::speedBlur, 80}, {Key::speedBlurAlways, 1}}), {}},
        {"a darkening rush",
         with({{Key::saturation, 10}}),
         {6, ClosedRange{-10, 12}, 9, RushFrame(0.6, rush(0.7, 0.5))}},
    };
    const ImageAdjustments vignette = with({{Key::vignette, 60}});
    RenderContext context;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImageAdjustments together = row.before;
        together.set(Key::vignette, 60);
        imaging::ImageBuffer apart(96, 64), out(96, 64);
        row.before.apply(card.view(), apart.view(), row.motion, context);
        // Drawn without motion: the first pass has already drawn the levelling and the rush, and
        // giving the motion again would apply them twice.
        vignette.apply(apart.view(), apart.view(), {}, context);
        together.apply(card.view(), out.view(), row.motion, context);
        EXPECT_EQ(imaging::testing::maxDifference(out.view(), apart.view()), 0);
    }
}

TEST(AdjustmentChain, ColourStepsRunWhereTheyStandAmongTheOtherSteps) {
    // The chain runs colour steps inside the passes of the steps that look at neighbouring pixels, before
    // or after them by their place in the chain: the same bytes as each group of settings applied alone,
    // one after the other.
    const auto card = imaging::testing::testCard(96, 64);
    // The parts must be listed in the order the chain runs them, because the combined settings
    // follow the chain's order whatever order they were set in.
    const struct {
        const char* name;
        std::vector<ImageAdjustments> parts;
    } rows[] = {
        {"exposure, then shadows", {with({{Key::exposure, 0.4}}), with({{Key::shadows, 40}})}},
        {"shadows, then vibrance", {with({{Key::shadows, 40}}), with({{Key::vibrance, 30}})}},
        {"shadows, then contrast and saturation, then sharpness",
         {with({{Key::shadows, -30}}), with({{Key::contrast, 20}, {Key::saturation, 25}}),
          with({{Key::sharpness, 60}})}},
    };
    RenderContext context;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImageAdjustments together;
        imaging::ImageBuffer apart(96, 64), out(96, 64);
        imaging::copy(card.view(), apart.view(), context.pictures());
        for (const ImageAdjustments& part : row.parts) {
            for (const Key key : ImageAdjustments::allKeys()) {
                // Only settings in use are carried over; copying a later part's zeros would switch
                // off what an earlier part had set.
                if (part[key] != 0) together.set(key, part[key]);
            }
            // The picture goes through in place, so each part works on the result of the one
            // before it.
            part.apply(apart.view(), apart.view(), {}, context);
        }
        together.apply(card.view(), out.view(), {}, context);
        EXPECT_EQ(imaging::testing::maxDifference(out.view(), apart.view()), 0);
    }
}

TEST(AdjustmentChain, AContextKeptOverFramesGivesWhatANewOneGives) {
    // The chain keeps each stretch's colour tables from frame to frame: settings that come back, change in
    // one stretch only, or move colour steps to another stretch (a step that looks at neighbouring pixels
    // switched on or off) must draw what a context that has seen no frame before draws.
    std::mt19937 random(90210);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto picture = imaging::testing::noisePicture(96, 64, 5);
    const auto& keys = ImageAdjustments::allKeys();
    // Lives through all 40 frames, while a fresh context is made for each one; a table kept after
    // its settings had changed would show as a difference.
    RenderContext kept;
    ImageAdjustments adjustments = testing::everySettingOn();
    for (int frame = 0; frame < 40; ++frame) {
        if (frame > 0) {
            // Now and then the same settings again; otherwise one to four settings changed or switched off.
            const int changes = unit(random) < 0.25 ? 0 : 1 + static_cast<int>(unit(random) * 4);
            for (int i = 0; i < changes; ++i) {
                // The draw stays below 1, so the index stays below the number of keys.
                const Key key = keys[static_cast<std::size_t>(unit(random) * static_cast<double>(keys.size()))];
                const ClosedRange values = range(key);
                // Nearly a third of the changes switch a setting off, which is what moves colour
                // steps from one stretch to another; the rest spread over the key's own range.
                adjustments.set(key,
                                unit(random) < 0.3 ? 0 : values.lower + unit(random) * (values.upper - values.lower));
            }
        }
        // The same motion for each frame, so a difference can only come from settings and from
        // what the context kept.
        const FrameMotion motion{4, ClosedRange{-6, 6}, 5};
        // Names the frame and its settings, so a failure in the random run can be repeated by
        // hand.
        SCOPED_TRACE("frame " + std::to_string(frame) + ": " + adjustments.summary());
        RenderContext fresh;
        imaging::ImageBuffer got(96, 64), expected(96, 64);
        adjustments.apply(picture.view(), got.view(), motion, kept);
        adjustments.apply(picture.view(), expected.view(), motion, fresh);
        EXPECT_EQ(imaging::testing::maxDifference(got.view(), expected.view()), 0);
    }
}

TEST(AdjustmentChain, FastAndPlainPathsGiveTheSameBytes) {
    // Random settings on random pictures, frame after frame through the same contexts (a setting repeated
    // now and then, as over a clip), drawn by the fast paths (our loops with AVX2 and the plain loops of
    // ours beside it) and by the plain ones.
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> unit(0, 1);
    // Both contexts outlive the loop, so that tables and buffers kept from earlier frames, of
    // other sizes too, are part of the test.
    RenderContext fast;
    RenderContext plain(imaging::Context::Options{.fastPaths = false});
    ImageAdjustments adjustments = testing::everySettingOn();
    for (int frame = 0; frame < 24; ++frame) {
        // Sizes that the blurs' reductions divide, and odd ones.
        const int width = frame % 3 == 2 ? 203 : 16 * (8 + frame % 7);
        // Two frames in three have sides that are multiples of 16, from 128x80 up; the third is
        // 203x117, which leaves remainders at the ends of rows and reductions.
        const int height = frame % 3 == 2 ? 117 : 16 * (5 + frame % 4);
        const auto picture = frame % 2 ? imaging::testing::testCard(width, height)
                                       : imaging::testing::noisePicture(width, height, 30 + frame);
        // Frame 0 keeps each setting on. After that about a quarter of the frames repeat the last
        // settings, which lets the kept tables be used again.
        if (frame > 0 && unit(random) < 0.75) {
            for (const Key key : ImageAdjustments::allKeys()) {
                const ClosedRange values = range(key);
                adjustments.set(key,
                                unit(random) < 0.3 ? 0 : values.lower + unit(random) * (values.upper - values.lower));
            }
        }
        // The tilt runs from -10 to 10, inside its range, and the speed from 0 to 12, so the speed
        // blur is drawn at no, partial and full strength.
        const FrameMotion motion{20 * unit(random) - 10, ClosedRange{-12, 14}, 12 * unit(random)};
        SCOPED_TRACE("frame " + std::to_string(frame) + ": " + adjustments.summary());
        imaging::ImageBuffer theirs(width, height);
        // The plain paths draw the reference once, and both kinds of fast loops are held to it.
        adjustments.apply(picture.view(), theirs.view(), motion, plain);
        for (const bool avx2 : {false, true}) {
            SCOPED_TRACE(avx2 ? "our loops with AVX2" : "our plain loops");
            // Holds the switch for one pass of the loop: it is set before the apply below and goes
            // away at the end of the pass, so the next pass runs with AVX2 again.
            std::optional<imaging::PlainLoopsForTesting> withoutAvx2;
            if (!avx2) withoutAvx2.emplace();
            imaging::ImageBuffer ours(width, height);
            // Both passes draw through the same context, so what one kind of loop leaves there
            // must suit the other.
            adjustments.apply(picture.view(), ours.view(), motion, fast);
            EXPECT_EQ(imaging::testing::maxDifference(ours.view(), theirs.view()), 0);
        }
    }
}

}  // namespace
}  // namespace quarrow
