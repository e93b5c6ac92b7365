/*
 * Draws single widgets and probes their pixels where the layout should have put something, with
 * positions worked out from the widget's height, width or side. The coordinates of the probes have
 * y pointing up from the bottom edge, while `row()` of an image counts down from the top.
 * Brightness thresholds tell full from dimmed drawing, and colour tests tell the accent from grey
 * and red. Where an argument must have no effect, two whole images are compared instead. The last
 * test draws the same widgets on several threads and expects the pixels a single thread gives.
 */
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TextKit.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace quarrow {
namespace {

using testing::brightBox;
using testing::brightness;
using testing::isAccent;
using testing::isGrey;
using testing::isRed;
using testing::samePixels;
using testing::widgetPixel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const gfx::Color kAccent = OverlayColor::orange.cgColor();

TEST(StatTile, CaptionHangsFromItsLineAndAnEstimateIsFainter) {
    constexpr double w = 290, h = 88;
    const auto plain = WidgetPainter::statTile(w, h, "Power", "250", "W", kAccent, false);
    const auto dim = WidgetPainter::statTile(w, h, "Power", "250", "W", kAccent, true);
    ASSERT_TRUE(plain && dim);
    EXPECT_EQ(plain->width(), 290);
    EXPECT_EQ(plain->height(), 88);
    // The caption's capitals hang from 0.17 h below the top edge.
    const base::Rect header{0, 0.5 * h, w, 0.5 * h};
    // With h = 88 the capitals should end at 88 - 14.96 = 73.04. The tolerance of 1.01 leaves room
    // for one pixel row of rounding.
    EXPECT_NEAR(brightBox(*plain, header, 120).maxY(), h - 0.17 * h, 1.01);
    // The value stands on 0.16 h; dimmed, it is fainter while the caption and unit keep their alphas.
    const base::Rect value{0, 0, 0.5 * w, 0.5 * h};
    const base::Rect digits = brightBox(*plain, value);
    EXPECT_NEAR(digits.minY(), 0.16 * h, 1.01);
    // Nothing in the dimmed value reaches the default threshold, yet the next line finds it at
    // 120, so it is fainter and not missing.
    EXPECT_TRUE(brightBox(*dim, value).isEmpty());
    EXPECT_FALSE(brightBox(*dim, value, 120).isEmpty());
    // Rows 0 to 43 are the upper half, which holds the caption; it must match byte for byte, 4 *
    // 290 bytes a row.
    for (int row = 0; row < h * 0.5; ++row) {
        EXPECT_TRUE(std::equal(plain->row(row), plain->row(row) + 4 * 290, dim->row(row))) << row;
    }
    // The accent bar.
    EXPECT_TRUE(isAccent(widgetPixel(*plain, 0.16 * h + 2, h / 2)));
}

TEST(StatTile, UnitOnlyWhenGiven) {
    constexpr double w = 290, h = 88;
    const auto withUnit = WidgetPainter::statTile(w, h, "Distance", "12.34", "MI", kAccent, false);
    const auto without = WidgetPainter::statTile(w, h, "Time", "12.34", std::nullopt, kAccent, false);
    // Both tiles show the same digits, so the end of the value measured without a unit also serves
    // for the tile that has one.
    const double valueEnd = brightBox(*without, {0, 0, w, 0.5 * h}).maxX();
    // Starts 0.03 h (2.64 pixels) past the last digit, so that its soft edge is not taken for a
    // unit, and runs to the right edge.
    const base::Rect after{valueEnd + 0.03 * h, 0, w - valueEnd - 0.03 * h, 0.5 * h};
    EXPECT_FALSE(brightBox(*withUnit, after, 150).isEmpty());
    EXPECT_TRUE(brightBox(*without, after, 60).isEmpty());
}

TEST(GearTile, ShowsTheGearOrAnEnDash) {
    constexpr double side = 132;
    const auto third = WidgetPainter::gear(side, side, 3, kAccent);
    const auto none = WidgetPainter::gear(side, side, std::nullopt, kAccent);
    // Spans 26.4 to 99 of the 132 pixels, which leaves out the bar probed below at about 13.9.
    const base::Rect middle{0, 0.2 * side, side, 0.55 * side};
    EXPECT_GT(brightBox(*third, middle).height, 0.3 * side);
    // The lower threshold also finds a dash fainter than a gear number. Its shape tells it from a
    // digit: wider than 19.8 pixels but less than 13.2 high.
    const base::Rect dash = brightBox(*none, middle, 80);
    EXPECT_GT(dash.width, 0.15 * side);
    EXPECT_LT(dash.height, 0.1 * side);
    // The bar under the number is the accent only with a gear.
    EXPECT_TRUE(isAccent(widgetPixel(*third, side / 2, 0.09 * side + 2)));
    EXPECT_TRUE(isGrey(widgetPixel(*none, side / 2, 0.09 * side + 2)));
}

TEST(BarDash, SegmentsLightByZone) {
    constexpr double w = 460, h = 140;
    const double pad = 0.11 * h;
    const double gap = 0.025 * h;
    // Twenty segments and the 19 gaps between them fill the width inside the pads: (460 - 30.8 -
    // 66.5) / 20 = 18.135 pixels each.
    const double segment = (w - 2 * pad - 19 * gap) / 20;
    const auto centreOf = [&](int i) {
        return base::Point{pad + i * (segment + gap) + segment / 2, h - pad - 0.07 * h};
    };
    // 8,000 of 10,000 lights 16 of the 20 segments, indices 0 to 15. The redline of 8,500 falls at
    // 17, so 17 to 19 are red and 14 to 16 amber. Segment 16 is thus the one amber segment that
    // stays unlit.
    WidgetPainter::EngineReading reading{"42", "MPH", 8000, "8,000", 10000, 8500, 3, false, false};
    const auto image = WidgetPainter::barDash(w, h, reading, kAccent);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto pixel = widgetPixel(*image, centreOf(i));
        if (i < 14) {
            EXPECT_TRUE(isAccent(pixel)) << pixel;  // lit, below the amber band
        } else if (i < 16) {
            EXPECT_GT(pixel.green, 170) << pixel;  // lit amber
            EXPECT_GT(pixel.red, 220) << pixel;
        } else if (i == 16) {
            EXPECT_LT(pixel.red, 130) << pixel;  // unlit amber
            EXPECT_GT(pixel.red - pixel.blue, 20) << pixel;
        } else {
            EXPECT_LT(pixel.red, 150) << pixel;  // unlit red
            EXPECT_GT(pixel.red - pixel.green, 40) << pixel;
        }
    }
    // At the top of the scale, past the redline: all 20 lit, all red.
    reading.rpm = 10000;
    const auto full = WidgetPainter::barDash(w, h, reading, kAccent);
    for (int i = 0; i < 20; ++i) {
        const auto pixel = widgetPixel(*full, centreOf(i));
        EXPECT_TRUE(isRed(pixel) && pixel.red > 200) << i << " " << pixel;
    }
    // No RPM: nothing lit, and the reading in white at half alpha.
    reading.rpm = std::nullopt;
    // The text stays although the number is gone, so the same digits can be compared with those in
    // `image`.
    reading.rpmText = "8,000";
    const auto dark = WidgetPainter::barDash(w, h, reading, kAccent);
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(isGrey(widgetPixel(*dark, centreOf(i)))) << i;
    const base::Rect rpmColumn{0.36 * w, pad + 0.1 * h, 0.3 * w, 0.25 * h};
    // The brightest pixel of the faded reading must lie between the thresholds 100 and 160, while
    // the normal one passes 220.
    EXPECT_TRUE(brightBox(*dark, rpmColumn, 160).isEmpty());
    EXPECT_FALSE(brightBox(*dark, rpmColumn, 100).isEmpty());
    EXPECT_FALSE(brightBox(*image, rpmColumn, 220).isEmpty());
}

TEST(RiderLabel, SizedByItsTexts) {
    constexpr double h = 54;
    const auto title = TextKit::line("Rider A", TextKit::font(0.36 * h, true)).width();
    const auto subtitle = TextKit::line("KTM", TextKit::font(0.28 * h, false)).width();
    const base::Size alone = WidgetPainter::labelSize(h, "Rider A", std::nullopt);
    // The expected widths are measured with the fonts the label should use, 0.36 h bold and 0.28 h
    // regular, so the test does not depend on the metrics of one machine's font. A subtitle adds
    // its own width and a gap of 0.25 h.
    EXPECT_DOUBLE_EQ(alone.width, 1.25 * h + title);
    EXPECT_EQ(alone.height, h);
    const base::Size both = WidgetPainter::labelSize(h, "Rider A", "KTM");
    EXPECT_DOUBLE_EQ(both.width, 1.25 * h + title + 0.25 * h + subtitle);
    const auto image = WidgetPainter::label(h, "Rider A", "KTM", kAccent);
    // The bitmap rounds the fractional width up, so that the end of the label is not cut off.
    EXPECT_EQ(image->width(), static_cast<int>(std::ceil(both.width)));
    EXPECT_EQ(image->height(), 54);
    EXPECT_TRUE(isAccent(widgetPixel(*image, h / 2, h / 2)));  // the rider's dot
}

// The two ends differ in height, so a marker clamped to the wrong end would miss the probed pixel.
ElevationProfile twoPoints() {
    ElevationProfile profile;
    profile.x = {0, 1};
    profile.y = {0.2, 0.8};
    return profile;
}

TEST(ElevationStrip, TitleOnlyWhenWideAndTheMarkerClampedToTheEnds) {
    constexpr double h = 112;
    const double pad = 0.14 * h;
    // The width of 1000 covers the narrow strip of 392 pixels as well as the wide one of 600.
    const base::Rect header{0, 0.6 * h, 1000, 0.4 * h};
    const auto narrow = WidgetPainter::elevationProfile(3.5 * h, h, twoPoints(), 0.5, "88", "+12", "FT", kAccent);
    EXPECT_NEAR(brightBox(*narrow, header, 120).minX(), pad, 3);  // the value itself, at the left pad
    const auto wide = WidgetPainter::elevationProfile(600, h, twoPoints(), 0.5, "88", "+12", "FT", kAccent);
    EXPECT_NEAR(brightBox(*wide, header, 120).minX(), pad, 3);       // the title
    // The threshold of 230 passes over the dimmer title and finds the value, which must start more
    // than 56 pixels right of the pad.
    EXPECT_GT(brightBox(*wide, header, 230).minX(), pad + 0.5 * h);  // the value after it

    const base::Rect plot{pad, 0.7 * pad, 600 - 2 * pad, 0.5 * h};
    // Positions before the start and past the end go to the nearest end. NaN fails every
    // comparison, so an ordinary clamp would let it through; it is expected at the start, where
    // the marker stands at 0.2 of the plot's height.
    for (const auto& [position, x, y] :
         {std::tuple{-1.0, plot.minX(), 0.2}, std::tuple{2.0, plot.maxX(), 0.8}, std::tuple{kNaN, plot.minX(), 0.2}}) {
        SCOPED_TRACE(position);
        const auto image =
            WidgetPainter::elevationProfile(600, h, twoPoints(), position, "88", std::nullopt, "FT", kAccent);
        EXPECT_TRUE(isAccent(widgetPixel(*image, x, plot.minY() + y * plot.height)));
    }
    // With fewer than two points: panel and texts only.
    ElevationProfile one;
    one.x = {0.5};
    one.y = {0.5};
    EXPECT_TRUE(samePixels(*WidgetPainter::elevationProfile(600, h, one, 0.5, "88", "+12", "FT", kAccent),
                           *WidgetPainter::elevationProfile(600, h, {}, 0.5, "88", "+12", "FT", kAccent)));
}

TEST(TraceStrip, BrokenRunsZeroLineAndMarkers) {
    constexpr double w = 600, h = 112;
    const double pad = 0.14 * h;
    const base::Rect plot{pad, 0.7 * pad, w - 2 * pad, 0.5 * h};
    // Position and texts are fixed here, so two images can differ only through the points, the
    // current marker or the baseline.
    const auto draw = [&](const std::vector<std::optional<base::Point>>& points, std::optional<base::Point> now,
                          double baseline) {
        return WidgetPainter::trace(w, h, "Lean angle", points, 0.5, "12\u00B0", "", std::nullopt, "32\u00B0", now,
                                    std::nullopt, baseline, kAccent);
    };
    // Runs of single points draw no curve and no area; the current marker still shows.
    const std::vector<std::optional<base::Point>> absent(9);
    std::vector<std::optional<base::Point>> alternating(9);
    // Only the even indices are filled, which makes five runs of one point each.
    for (int i = 0; i < 9; i += 2) alternating[i] = base::Point{i / 8.0, 0.7};
    EXPECT_TRUE(samePixels(*draw(absent, std::nullopt, 0), *draw(alternating, std::nullopt, 0)));
    const auto marked = draw(absent, base::Point{0.5, 0.5}, 0);
    EXPECT_TRUE(isAccent(widgetPixel(*marked, plot.midX(), plot.midY())));

    // A zero line across the middle for a baseline of 0.5, none for 0.
    const auto centred = draw(absent, std::nullopt, 0.5);
    const auto flat = draw(absent, std::nullopt, 0);
    // Three places along the strip show that the line crosses the whole plot. Each is compared
    // with the panel 6 pixels above it, so the test needs no absolute brightness.
    for (const double x : {plot.minX() + 10, plot.midX(), plot.maxX() - 10}) {
        EXPECT_GT(brightness(widgetPixel(*centred, x, plot.midY())),
                  brightness(widgetPixel(*centred, x, plot.midY() + 6)) + 15);
        EXPECT_EQ(widgetPixel(*flat, x, plot.midY()), widgetPixel(*flat, x, plot.midY() + 6));
    }

    // A curve in two runs, filled in the accent up to the position only.
    std::vector<std::optional<base::Point>> runs(41);
    for (int i = 0; i < 41; ++i) {
        // Index 20 lies at x = 0.5, which is also the position, so one run is wholly before it and
        // the other wholly after.
        if (i != 20) runs[i] = base::Point{i / 40.0, 0.6};
    }
    const auto curve = draw(runs, std::nullopt, 0);
    // Half the curve's height of 0.6, so the probe lands in the area under the curve and not on
    // its line. The orange accent shows as extra red at a quarter of the width, before the
    // position, but not at three quarters.
    const double under = plot.minY() + 0.3 * plot.height;
    EXPECT_GT(widgetPixel(*curve, plot.minX() + 0.25 * plot.width, under).red,
              widgetPixel(*curve, plot.minX() + 0.75 * plot.width, under).red + 30);
}

TEST(TraceStrip, NarrowStripShowsOnlyTheMaximum) {
    constexpr double h = 112;
    const std::vector<std::optional<base::Point>> points{base::Point{0, 0}, base::Point{1, 1}};
    const auto draw = [&](double w, std::optional<std::string> low) {
        return WidgetPainter::trace(w, h, "Speed", points, 1, "30", "MPH", low, "45", std::nullopt, std::nullopt, 0,
                                    kAccent);
    };
    // At 3.5 h, 392 pixels, passing a minimum changes nothing. The comparison at 600 proves that
    // the argument does matter when there is room.
    EXPECT_TRUE(samePixels(*draw(3.5 * h, "0"), *draw(3.5 * h, std::nullopt)));
    EXPECT_FALSE(samePixels(*draw(600, "0"), *draw(600, std::nullopt)));
}

TEST(WidgetPainter, DrawsAlikeFromManyThreadsAtOnce) {
    // The first frames of many compositors at once: each makes or finds the widgets' fixed parts.
    const auto drawAll = [] {
        std::vector<WidgetPainter::Image> images;
        const WidgetPainter::EngineReading reading{"64", "MPH", 9000, "9,000", 12000, 10800, 4, false, true};
        // Later rounds repeat the same sizes, so they cover finding parts that exist as well as
        // making them.
        for (int round = 0; round < 3; ++round) {
            images.push_back(WidgetPainter::speedometer(200, 47, 80, "MPH", kAccent));
            images.push_back(WidgetPainter::statTile(200, 60, "Cadence", "88", "RPM", kAccent, false));
            images.push_back(WidgetPainter::revDial(200, reading, kAccent));
            images.push_back(WidgetPainter::barDash(320, 96, reading, kAccent));
            images.push_back(WidgetPainter::trace(400, 80, "Speed", {base::Point{0, 0}, base::Point{1, 1}}, 0.5, "3",
                                                  "MPH", "0", "9", std::nullopt, std::nullopt, 0, kAccent));
        }
        return images;
    };
    // Sized before the threads start and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<std::vector<WidgetPainter::Image>> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { result = drawAll(); });
    // The results may be read only after the joins, and a thread still joinable when destroyed
    // would end the program.
    for (auto& thread : threads) thread.join();
    // Drawn last on purpose: done first, it would have the shared parts ready before the threads
    // could compete to make them.
    const auto reference = drawAll();
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), reference.size());
        for (std::size_t i = 0; i < result.size(); ++i) EXPECT_TRUE(samePixels(*result[i], *reference[i])) << i;
    }
}

}  // namespace
}  // namespace quarrow
