#include "QuarrowKit/Render/AutoAdjust.h"

#include "Platform/Imaging/ImagingSupport.h"
#include "SensorStreams.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace quarrow {
namespace {

using imaging::testing::Pixel;
using Key = ImageAdjustments::Key;
using testing::gravity;
using testing::repeated;
using testing::sensors;
using testing::stream;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gravity of a camera rolled by `degrees`; `upsideDown` turns it over.
std::vector<double> rolled(double degrees, bool upsideDown = false) {
    const double a = degrees * std::numbers::pi / 180;
    return {std::sin(a), (upsideDown ? -1 : 1) * std::cos(a), 0};
}

// Rows rolled by 0, 1, 2 … degrees.
std::vector<std::vector<double>> rising(int count) {
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < count; ++i) rows.push_back(rolled(i));
    return rows;
}

ImageAdjustments measured(const std::vector<imaging::ImageBuffer>& pictures) {
    std::vector<base::ConstPixelView> views;
    for (const auto& picture : pictures) views.push_back(picture.view());
    return AutoAdjust::adjustments(views);
}

ImageAdjustments measured(const imaging::ImageBuffer& picture) {
    return AutoAdjust::adjustments(std::vector<base::ConstPixelView>{picture.view()});
}

TEST(AutoAdjust, UniformGreys) {
    const struct {
        int grey;
        ImageAdjustments expected;
    } rows[] = {
        // Dark: brightened, and the haze of a raised black point cut (which takes contrast back).
        {64, ImageAdjustments::fromKeys(
                 {{Key::exposure, 0.95}, {Key::contrast, 20}, {Key::dehaze, 33}, {Key::vibrance, 30}})},
        // Brighter than 0.62: darkened; its haze is above the most cut (45).
        {200, ImageAdjustments::fromKeys(
                  {{Key::exposure, -0.85}, {Key::contrast, 17}, {Key::dehaze, 45}, {Key::vibrance, 30}})},
        // Between 0.46 and 0.62 without clipping: not darkened.
        {140, ImageAdjustments::fromKeys({{Key::contrast, 17}, {Key::dehaze, 45}, {Key::vibrance, 30}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.grey);
        const auto flat = imaging::testing::flatPicture(320, 180, {row.grey, row.grey, row.grey, 255});
        EXPECT_EQ(measured(flat).summary(), row.expected.summary());
        EXPECT_EQ(measured(flat), row.expected);
    }
}

TEST(AutoAdjust, ColourCastsOfTheNeutralMidTones) {
    const struct {
        Pixel pixel;  // blue, green, red
        double temperature;
        double tint;
    } rows[] = {
        // r = g = 0.49, b = 0.59: 40·log2 1.2 ≈ 10.5, 90·log2(1 / 1.1) ≈ −12.4.
        {{150, 125, 125, 255}, 11, -12},
        // 40·log2(134/128) ≈ 2.6 is too little to correct; 40·log2(135/128) ≈ 3.1 is not.
        {{134, 128, 128, 255}, 0, -3},
        {{135, 128, 128, 255}, 3, -4},
        // A green cast is corrected towards magenta; both corrections are held at ±20.
        {{110, 140, 110, 255}, 0, 20},
        {{150, 110, 118, 255}, 14, -20},
        {{144, 120, 101, 255}, 20, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pixel[0]);
        const auto adjustments = measured(imaging::testing::flatPicture(96, 54, row.pixel));
        EXPECT_EQ(adjustments.temperature, row.temperature);
        EXPECT_EQ(adjustments.tint, row.tint);
    }
}

TEST(AutoAdjust, FiftyNeutralPixelsAreNeededForACast) {
    for (const int neutral : {49, 50}) {
        SCOPED_TRACE(neutral);
        // 96 × 2 pixels, measured as they are: bluish mid-tones, the rest black.
        const auto picture = imaging::testing::makePicture(96, 2, [&](int x, int y) {
            return y * 96 + x < neutral ? Pixel{150, 125, 125, 255} : Pixel{0, 0, 0, 255};
        });
        EXPECT_EQ(measured(picture).temperature, neutral == 50 ? 11 : 0);
    }
}

TEST(AutoAdjust, TooFewPixelsGiveTheIdentity) {
    // 1920 × 10 is measured as 96 × 1: 96 pixels.
    EXPECT_TRUE(measured(imaging::testing::flatPicture(1920, 10, {64, 64, 64, 255})).isIdentity());
    EXPECT_TRUE(measured(std::vector<imaging::ImageBuffer>{}).isIdentity());
    std::vector<imaging::ImageBuffer> pictures;
    pictures.emplace_back(0, 0);
    pictures.push_back(imaging::testing::flatPicture(1920, 10, {64, 64, 64, 255}));
    pictures.push_back(imaging::testing::flatPicture(10, 20, {64, 64, 64, 255}));
    // The second and third give 96 + 96 · 192 pixels: enough.
    EXPECT_FALSE(measured(pictures).isIdentity());
}

TEST(AutoAdjust, ClippedLightsAndDeepShadows) {
    // Half the picture near black, half clipped white: lights pulled down as far as they go, shadows
    // lifted, and the dark median brightened by a stop only, since clipping holds it back.
    const auto split = imaging::testing::makePicture(192, 108, [](int x, int) {
        return x < 96 ? Pixel{5, 5, 5, 255} : Pixel{255, 255, 255, 255};
    });
    const auto adjustments = measured(split);
    EXPECT_EQ(adjustments.exposure, 1);
    EXPECT_EQ(adjustments.highlights, -50);
    EXPECT_EQ(adjustments.shadows, 28);
    EXPECT_EQ(adjustments.contrast, -18);
    EXPECT_EQ(adjustments.dehaze, 0);
}

TEST(MountTilt, MedianRollOfTheUsableRows) {
    const auto orientation = [](std::size_t rows) {
        // 30° about the lens axis.
        return stream("IORI", {"w", "x", "y", "z"},
                      repeated({std::cos(std::numbers::pi / 12), 0, 0, std::sin(std::numbers::pi / 12)}, rows));
    };
    auto withBadRows = rising(10);
    withBadRows.push_back({kNaN, 1, 0});
    withBadRows.push_back({0.5, 1});  // a short row
    const struct {
        const char* name;
        SensorData sensors;
        std::optional<double> tilt;
    } cases[] = {
        {"ten rows: their median", sensors({gravity(rising(10))}), 5},
        {"nine rows are too few", sensors({gravity(rising(9))}), std::nullopt},
        {"unusable rows do not count", sensors({gravity(withBadRows)}), 5},
        {"upside down: negated", sensors({gravity(repeated(rolled(7, true), 10))}), -7},
        {"a median y of exactly 0 keeps the sign", sensors({gravity(repeated({1, 0, 0}, 10))}), 90},
        {"the orientation turns gravity", sensors({gravity(repeated(rolled(0), 10)), orientation(10)}), -30},
        {"an orientation of another length is ignored", sensors({gravity(repeated(rolled(4), 10)), orientation(9)}), 4},
        {"no gravity stream", sensors({}), std::nullopt},
        {"gravity of two columns", sensors({stream("GRAV", {"x", "y"}, repeated({0, 1}, 20))}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tilt = AutoAdjust::mountTilt(c.sensors);
        ASSERT_EQ(tilt.has_value(), c.tilt.has_value());
        EXPECT_NEAR(tilt.value_or(0), c.tilt.value_or(0), 1e-4);
    }
}

TEST(MountTilt, ReadsOnlyTheRangeAndAtMost8000Rows) {
    // Rows at 0 … 99 s rolled by as many degrees: 20 … 40 s hold 21 rows.
    const auto hundred = sensors({gravity(rising(100))});
    EXPECT_NEAR(*AutoAdjust::mountTilt(hundred, ClosedRange{20, 40}), 30, 1e-4);
    EXPECT_EQ(AutoAdjust::mountTilt(hundred, ClosedRange{20, 28.5}), std::nullopt);  // 9 rows

    // 8000 rows, the even ones at 10°, the odd ones at 30°: every second row is read, so the odd ones
    // never count (all of them would give a median of 30°).
    std::vector<std::vector<double>> alternate;
    for (int i = 0; i < 8000; ++i) alternate.push_back(rolled(i % 2 == 0 ? 10 : 30));
    EXPECT_NEAR(*AutoAdjust::mountTilt(sensors({gravity(alternate)})), 10, 1e-4);
}

TEST(MountTilt, RealCameraFile) {
    const auto sensorData = SensorData::read(testing::sharedFixture("camera/max-heromode.mp4"));
    const auto tilt = AutoAdjust::mountTilt(sensorData);
    ASSERT_TRUE(tilt);
    EXPECT_GE(*tilt, -90);
    EXPECT_LE(*tilt, 90);
    // Within the recording's first half the camera sat the same way, give or take.
    const auto firstHalf = AutoAdjust::mountTilt(sensorData, ClosedRange{0, sensorData.duration / 2});
    ASSERT_TRUE(firstHalf);
    EXPECT_NEAR(*firstHalf, *tilt, 15);
}

}  // namespace
}  // namespace quarrow
