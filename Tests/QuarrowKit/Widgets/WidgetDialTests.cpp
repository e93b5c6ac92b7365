/*
 * Draws the dial widgets through WidgetPainter and checks them by sampling single pixels of the
 * finished bitmaps. The places to sample are worked out here as fractions of the side length,
 * turned into points by polar() and read by widgetPixel(), with y running up. The loose colour
 * classes of WidgetProbes.h then judge each pixel, so small shade differences pass while a wrong
 * angle, radius or colour fails. The last test leaves the pixels aside and asks only whether
 * extreme input yields a picture or none.
 */
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quarrow {
namespace {

using testing::brightBox;
using testing::brightness;
using testing::isAccent;
using testing::isGrey;
using testing::isRed;
using testing::polar;
using testing::widgetPixel;

constexpr double pi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Comes out near (255, 122, 26), inside the limits of isAccent: red above 180, green between 70
// and 150, blue below 70. An accent outside those limits would fail the checks however well the
// dial is drawn.
const gfx::Color kAccent = OverlayColor::orange.cgColor();

// A 290-pixel dial, as a 1080p frame has them: the speedometer's track runs at this radius, the
// tachometer's a little further out.
constexpr double kSide = 290;
constexpr base::Point kCentre{kSide / 2, kSide / 2};
// 145 - 8.41 - 14.5 = 122.09: half the side, less half the track's width, less a margin. This is
// the middle of the stroke, so a probe there keeps clear of both edges.
constexpr double kSpeedTrack = kSide / 2 - 0.058 * kSide / 2 - 0.05 * kSide;
// 145 - 5.8 - 14.5 = 124.7. The margin is the same as the speedometer's; the thinner stroke moves
// its middle outwards.
constexpr double kRPMTrack = kSide / 2 - 0.04 * kSide / 2 - 0.05 * kSide;

// The scale starts at 5π/4, lower left, and runs clockwise through 3π/2 to -π/4, lower right. Half
// scale points straight up: 6000 of 12000 gives 5π/4 - 3π/4 = π/2. Values beyond the scale stop at
// its ends.
double rpmAngle(double rpm, double top) { return 5 * pi / 4 - std::clamp(rpm / top, 0.0, 1.0) * 3 * pi / 2; }

// Walks along the track and expects accent up to the value's angle and grey after it.
TEST(Speedometer, ArcFillsTheSweepToTheValue) {
    struct Case {
        std::optional<double> value;
        double maxValue;
        double filledTo;  // the arc's end angle; 5π/4 for no arc
    };
    // 25 of 100 ends at 5π/4 - 3π/8 = 7π/8. 150 is held at the end of the scale, while 0 and a
    // missing value both leave the whole track grey.
    const Case cases[] = {
        {50, 100, pi / 2},    {25, 100, 7 * pi / 8},           {150, 100, -pi / 4},
        {0, 100, 5 * pi / 4}, {std::nullopt, 100, 5 * pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(-1));
        const auto image = WidgetPainter::speedometer(kSide, c.value, c.maxValue, "MPH", kAccent);
        // Ends the test on a null picture, which the next lines would dereference.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 290);
        EXPECT_EQ(image->height(), 290);
        // Probed a little inside the sweep's ends, clear of the round caps.
        for (double angle = 5 * pi / 4 - 0.2; angle > -pi / 4 + 0.2; angle -= 0.1) {
            // Angles between filledTo - 0.3 and filledTo + 0.15 are in neither class and go
            // unchecked, because the arc's round end and its glow blend the colours there.
            const bool filled = angle > c.filledTo + 0.15;
            const bool track = angle < c.filledTo - 0.3;  // the glow reaches past the arc's end
            const auto pixel = widgetPixel(*image, polar(kCentre, kSpeedTrack, angle));
            if (filled) {
                EXPECT_TRUE(isAccent(pixel)) << angle << " " << pixel;
            } else if (track) {
                EXPECT_TRUE(isGrey(pixel)) << angle << " " << pixel;
            }
        }
    }
}

// The same dial with a full arc and with none, so that the accent tint outside the track can only
// come from the arc.
TEST(Speedometer, ValueArcGlowsInTheAccentAroundTheTrack) {
    const auto lit = WidgetPainter::speedometer(kSide, 100, 100, "MPH", kAccent);
    const auto dark = WidgetPainter::speedometer(kSide, std::nullopt, 100, "MPH", kAccent);
    // Just outside the track, where only the glow reaches.
    const base::Point outside = polar(kCentre, kSpeedTrack + 0.058 * kSide / 2 + 4, pi);
    const auto glow = widgetPixel(*lit, outside);
    // Orange has far more red than blue, so their difference measures the tint whatever the
    // brightness of the background.
    EXPECT_GT(glow.red - glow.blue, 25) << glow;
    const auto plain = widgetPixel(*dark, outside);
    EXPECT_LT(std::abs(plain.red - plain.blue), 12) << plain;
}

TEST(Speedometer, ShowsTheRoundedValueOrTwoDashes) {
    // The value's capitals are centred just above the middle; digits stand tall there, dashes are thin.
    const base::Rect middle{0.25 * kSide, 0.4 * kSide, 0.5 * kSide, 0.25 * kSide};
    const auto number = brightBox(*WidgetPainter::speedometer(kSide, 42.5, 80, "MPH", kAccent), middle);
    EXPECT_GT(number.height, 0.15 * kSide);
    // The expected middle is 145 + 2.9 = 147.9, with two pixels allowed for the shapes of the
    // digits.
    EXPECT_NEAR(number.midY(), kSide / 2 + 0.01 * kSide, 2);
    const auto dashes = brightBox(*WidgetPainter::speedometer(kSide, std::nullopt, 80, "MPH", kAccent), middle);
    EXPECT_GT(dashes.width, 0.1 * kSide);
    EXPECT_LT(dashes.height, 0.05 * kSide);
    // 42.5 rounds half away from zero: 43, not 42.
    const auto half = WidgetPainter::speedometer(kSide, 42.5, 80, "MPH", kAccent);
    const auto up = WidgetPainter::speedometer(kSide, 43, 80, "MPH", kAccent);
    const auto down = WidgetPainter::speedometer(kSide, 42, 80, "MPH", kAccent);
    // Compares only the middle box, which lies inside the track. Whole pictures would differ even
    // with equal text, because 42.5 and 43 end their arcs at different angles.
    const auto sameText = [&](const base::Bitmap& a, const base::Bitmap& b) {
        for (double y = middle.minY(); y < middle.maxY(); ++y) {
            for (double x = middle.minX(); x < middle.maxX(); ++x) {
                if (!(widgetPixel(a, x, y) == widgetPixel(b, x, y))) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(sameText(*half, *up));
    EXPECT_FALSE(sameText(*half, *down));
    // A value that is not a number is shown as a missing one.
    EXPECT_TRUE(testing::samePixels(*WidgetPainter::speedometer(kSide, kNaN, 80, "MPH", kAccent),
                                    *WidgetPainter::speedometer(kSide, std::nullopt, 80, "MPH", kAccent)));
}

// Samples the needle at two distances from the centre, then 0.3 radians to either side, about 12
// pixels away at radius 40, where the disc must be dark. The speeds stay below the redline of
// 10800, so the needle is still white.
TEST(Tachometer, NeedleLiesAtTheAngleOfItsRPM) {
    for (const double rpm : {1500.0, 3000.0, 6000.0, 9000.0, 10500.0}) {
        SCOPED_TRACE(rpm);
        const auto image = WidgetPainter::tachometer(kSide, rpm, 12000, 10800, "6,000", false, kAccent);
        const double angle = rpmAngle(rpm, 12000);
        EXPECT_GT(brightness(widgetPixel(*image, polar(kCentre, 40, angle))), 220);
        EXPECT_GT(brightness(widgetPixel(*image, polar(kCentre, 90, angle))), 200);
        for (const double aside : {-0.3, 0.3}) {
            EXPECT_LT(brightness(widgetPixel(*image, polar(kCentre, 40, angle + aside))), 90);
        }
    }
}

// Drawn without a value, so neither arc nor needle can cover the zone or the ticks.
TEST(Tachometer, RedlineZoneAndTicksFromTheRedlineOnAreRed) {
    const auto image = WidgetPainter::tachometer(kSide, std::nullopt, 12000, 10800, "--", false, kAccent);
    // 11400 is halfway between the redline at 10800 and the top at 12000, clear of both ends of
    // the zone.
    EXPECT_TRUE(isRed(widgetPixel(*image, polar(kCentre, kRPMTrack, rpmAngle(11400, 12000)))));
    EXPECT_TRUE(isGrey(widgetPixel(*image, polar(kCentre, kRPMTrack, rpmAngle(6000, 12000)))));
    // The major tick at 11,000 is red, the one at 10,000 is not.
    const double tickRadius = kRPMTrack - 0.04 * kSide / 2 - 0.018 * kSide - 0.02 * kSide;
    // The radius comes to about 107.9, inside the track, where the major ticks lie.
    EXPECT_TRUE(isRed(widgetPixel(*image, polar(kCentre, tickRadius, rpmAngle(11000, 12000)))));
    EXPECT_GT(brightness(widgetPixel(*image, polar(kCentre, tickRadius, rpmAngle(10000, 12000)))), 180);
}

// Compares a measured reading with an estimated one; the flag before the accent tells them apart.
TEST(Tachometer, PastTheRedlineTheArcAndNeedleTurnRedAndAnEstimateIsFainter) {
    const auto heard = WidgetPainter::tachometer(kSide, 11500, 12000, 10800, "11,500", false, kAccent);
    // The part of the arc below the redline keeps the accent even at 11500. On the revDial the
    // whole arc turns red instead.
    EXPECT_TRUE(isAccent(widgetPixel(*heard, polar(kCentre, kRPMTrack, rpmAngle(5000, 12000)))));
    EXPECT_TRUE(isRed(widgetPixel(*heard, polar(kCentre, 60, rpmAngle(11500, 12000)))));

    const auto estimated = WidgetPainter::tachometer(kSide, 6000, 12000, 10800, "6,000", true, kAccent);
    const auto solid = WidgetPainter::tachometer(kSide, 6000, 12000, 10800, "6,000", false, kAccent);
    // The estimated needle is only outlined: its middle shows the disc through it.
    EXPECT_LT(brightness(widgetPixel(*estimated, polar(kCentre, 30, pi / 2))), 120);
    EXPECT_GT(brightness(widgetPixel(*solid, polar(kCentre, 30, pi / 2))), 220);
    // 3000 lies halfway along the arc filled to 6000, far from its end and from the needle.
    const auto faint = widgetPixel(*estimated, polar(kCentre, kRPMTrack, rpmAngle(3000, 12000)));
    const auto bright = widgetPixel(*solid, polar(kCentre, kRPMTrack, rpmAngle(3000, 12000)));
    EXPECT_LT(faint.red, bright.red - 60) << faint << " " << bright;
    // No glow around an estimate.
    const base::Point outside = polar(kCentre, kRPMTrack + 0.04 * kSide / 2 + 4, rpmAngle(3000, 12000));
    // Compares the two pictures with each other instead of with a fixed level, so the background's
    // own red cancels out.
    EXPECT_GT(widgetPixel(*solid, outside).red - widgetPixel(*estimated, outside).red, 15);
}

// Checks one point of the arc in the four combinations of estimated and blink, which must come out
// as four distinct strengths of red.
TEST(RevDial, PastTheRedlineTheWholeArcBlinksRed) {
    constexpr double track = kSide / 2 - 0.05 * kSide / 2 - 0.05 * kSide;
    WidgetPainter::EngineReading reading{"64", "MPH", 11500, "11,500", 12000, 10800, 4, false, false};
    // Writes both flags into the shared reading before drawing, so they keep their values after
    // the call.
    const auto red = [&](bool estimated, bool blink) {
        reading.estimated = estimated;
        reading.blink = blink;
        const auto image = WidgetPainter::revDial(kSide, reading, kAccent);
        // 4000 lies at 3π/4, well below the redline, so red here shows that the whole arc changes
        // and not just its end.
        const auto pixel = widgetPixel(*image, polar(kCentre, track, rpmAngle(4000, 12000)));
        EXPECT_LT(pixel.green, 70) << "red, not the accent: " << pixel;
        return pixel.red;
    };
    const int steady = red(false, false);
    const int blinking = red(false, true);
    const int estimated = red(true, false);
    const int estimatedBlinking = red(true, true);
    // From strongest to faintest: steady, blinking, estimated, estimated and blinking. Blinking
    // dims both kinds of arc, and a blinking measured arc still outshines a steady estimate.
    EXPECT_GT(steady, 200);
    EXPECT_LT(blinking, steady - 30);
    EXPECT_LT(estimated, blinking);
    EXPECT_LT(estimatedBlinking, estimated - 25);

    // Below the redline the arc is the accent and the gear box is filled with it.
    reading.rpm = 6000;
    // Only estimated is reset. The last call above left blink set, so this also shows that blink
    // does not take the accent away below the redline.
    reading.estimated = false;
    const auto calm = WidgetPainter::revDial(kSide, reading, kAccent);
    EXPECT_TRUE(isAccent(widgetPixel(*calm, polar(kCentre, track, rpmAngle(4000, 12000)))));
    // The point (124.7, 29), low on the dial and a little left of its middle, where the box's fill
    // shows beside the digit.
    EXPECT_TRUE(isAccent(widgetPixel(*calm, kSide / 2 - 0.07 * kSide, kSide / 2 - 0.4 * kSide)));
}

// Checks the arc and the needle separately, since a tiny lean moves the needle but draws no arc.
TEST(LeanGauge, ArcAndNeedleFollowTheLean) {
    constexpr double w = 290, h = 150;
    // The width decides here: min(90, 75.4) = 75.4, which puts the centre at (99.4, 24).
    const double radius = std::min(0.6 * h, 0.26 * w);
    const base::Point centre{0.16 * h + radius, 0.16 * h};
    // Upright is straight up and a positive lean turns clockwise: 30 degrees gives π/3, and -60
    // gives 5π/6.
    const auto angle = [](double degrees) { return (90 - degrees) * pi / 180; };
    // Searches the whole picture, so a case without an arc must show no accent anywhere, needle
    // and text included.
    const auto anyAccent = [](const base::Bitmap& image) {
        for (int row = 0; row < image.height(); ++row) {
            for (int column = 0; column < image.width(); ++column) {
                if (isAccent(gfx::testing::pixelAt(image.view(), column, row))) return true;
            }
        }
        return false;
    };
    struct Case {
        std::optional<double> degrees;
        bool arc;
        std::optional<double> needle;  // where the needle points, in degrees
    };
    // The arc appears somewhere between 0.4 and 0.7 degrees. A lean of -75 is held at -60, the end
    // of the scale.
    const Case cases[] = {
        {0.4, false, 0.4}, {0.7, true, 0.7}, {-75, true, -60}, {30, true, 30}, {std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees.value_or(999));
        const auto image = WidgetPainter::leanGauge(w, h, c.degrees, kAccent);
        EXPECT_EQ(anyAccent(*image), c.arc);
        if (c.needle) {
            EXPECT_GT(brightness(widgetPixel(*image, polar(centre, 0.5 * radius, angle(*c.needle)))), 220);
            EXPECT_LT(brightness(widgetPixel(*image, polar(centre, 0.5 * radius, angle(*c.needle + 25)))), 90);
        } else {
            // Without a value there must be no needle resting upright either.
            EXPECT_LT(brightness(widgetPixel(*image, polar(centre, 0.5 * radius, angle(0)))), 90);
        }
        EXPECT_GT(brightness(widgetPixel(*image, centre)), 220);  // the hub, with or without a value
    }
    // Leaning far left fills the arc to its left end.
    const auto far = WidgetPainter::leanGauge(w, h, -75, kAccent);
    EXPECT_TRUE(isAccent(widgetPixel(*far, polar(centre, radius, angle(-55)))));
    EXPECT_FALSE(isAccent(widgetPixel(*far, polar(centre, radius, angle(5)))));
}

// Covers tops that are zero, negative, not finite or huge, then sizes that no picture can have.
TEST(Dials, NoScaleTopRedlineOrValueStopsADrawing) {
    // Every one returns at once (a runaway tick loop would hang here) with a picture of its size.
    for (const double top : {0.0, -5.0, kNaN, kInfinity, 1e300, 1e12}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(WidgetPainter::speedometer(120, 50, top, "MPH", kAccent));
        EXPECT_TRUE(WidgetPainter::speedometer(120, kInfinity, top, "MPH", kAccent));
        EXPECT_TRUE(WidgetPainter::tachometer(120, 5000, top, 10800, "5,000", false, kAccent));
        EXPECT_TRUE(WidgetPainter::tachometer(120, 5000, 12000, top, "5,000", false, kAccent));
        // The same odd number serves as top and redline at once, with an rpm that is not a number
        // and both flags set.
        const WidgetPainter::EngineReading reading{"12", "MPH", kNaN, "--", top, top, 2, true, true};
        EXPECT_TRUE(WidgetPainter::revDial(120, reading, kAccent));
        EXPECT_TRUE(WidgetPainter::barDash(230, 70, reading, kAccent));
        EXPECT_TRUE(WidgetPainter::leanGauge(145, 75, top, kAccent));
    }
    // A size that is not finite must give a null picture, unlike an odd value or scale, which
    // still gives a drawn one.
    for (const double size : {kNaN, kInfinity, -kInfinity}) {
        EXPECT_FALSE(WidgetPainter::speedometer(size, 50, 100, "MPH", kAccent));
        EXPECT_FALSE(WidgetPainter::tachometer(size, 5000, 12000, 10800, "5,000", false, kAccent));
        EXPECT_FALSE(WidgetPainter::leanGauge(size, 75, 10, kAccent));
        EXPECT_FALSE(WidgetPainter::gear(size, 70, 3, kAccent));
    }
    EXPECT_FALSE(WidgetPainter::speedometer(1e6, 50, 100, "MPH", kAccent));  // far beyond any picture
}

}  // namespace
}  // namespace quarrow
