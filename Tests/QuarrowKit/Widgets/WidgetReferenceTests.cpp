// A handful of widgets and titles held by reviewed reference pictures, compared with a tolerance for
// differences in font rasterising and antialiasing between machines: at most 0.5 % of the pixels may
// differ by more than 24 levels, and the mean difference must stay below 1.5 levels. After a deliberate
// change of look, write new pictures, look at them, and commit them:
//   OLVARA_WRITE_WIDGET_REFERENCES=1 build/dev/Tests/QuarrowKit/Widgets/WidgetsTests
//   --gtest_filter='WidgetReferences.*'

#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TextPainter.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "Support/Png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

// The two figures catch different changes: the mean notices a faint shift spread over the whole
// picture, the share a small spot that is far off, which the mean would dilute.
struct Difference {
    double mean = 0;          // levels per channel
    double outlierShare = 0;  // of pixels with a channel more than 24 levels off
};

// Walks the pixels of `a` and reads `b` at the same places, so both must have the same size; the
// test asserts that before it calls. Bitmaps without pixels would divide by zero.
Difference difference(const base::Bitmap& a, const base::Bitmap& b) {
    double sum = 0;
    int outliers = 0;
    for (int y = 0; y < a.height(); ++y) {
        // `x` is a byte offset within the row, four bytes to a pixel, and `x + c` picks the
        // channel.
        for (int x = 0; x < 4 * a.width(); x += 4) {
            int largest = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(a.row(y)[x + c] - b.row(y)[x + c]);
                sum += d;
                largest = std::max(largest, d);
            }
            // A pixel counts once however many of its channels are off, and a channel off by
            // exactly 24 does not count.
            if (largest > 24) ++outliers;
        }
    }
    // A picture of 290 by 88 has 25,520 pixels and 102,080 channel values. A share of 0.005 is
    // then 127.6 pixels: 127 outliers pass, 128 fail.
    const double pixels = static_cast<double>(a.width()) * a.height();
    return {sum / (4 * pixels), outliers / pixels};
}

TEST(WidgetReferences, LookStaysAsReviewed) {
    const gfx::Color accent = OverlayColor::orange.cgColor();
    const WidgetPainter::EngineReading reading{"64", "MPH", 11300, "11,300", 12000, 10800, 4, false, false};
    std::vector<std::optional<base::Point>> points;
    // A curve of 121 places whose heights stay between 0.1 and 0.9, with indices 71 to 75 left
    // out, so that the picture also shows a broken line.
    for (int i = 0; i <= 120; ++i) {
        const double f = i / 120.0;
        points.push_back(i > 70 && i < 76
                             ? std::nullopt
                             : std::optional(base::Point{f, 0.5 + 0.4 * std::sin(f * 9) * std::cos(f * 3)}));
    }
    const std::vector<std::pair<std::string, std::function<WidgetPainter::Image()>>> widgets{
        {"speedometer", [&] { return WidgetPainter::speedometer(290, 57, 80, "MPH", accent); }},
        {"tachometer", [&] { return WidgetPainter::tachometer(290, 11300, 12000, 10800, "11,300", false, accent); }},
        {"rev-dial", [&] { return WidgetPainter::revDial(290, reading, accent); }},
        {"bar-dash", [&] { return WidgetPainter::barDash(460, 140, reading, accent); }},
        {"lean", [&] { return WidgetPainter::leanGauge(290, 150, -28, accent); }},
        {"stat-tile", [&] { return WidgetPainter::statTile(290, 88, "Distance", "23.71", "MI", accent, false); }},
        {"trace",
         [&] {
             // The position 0.6 corresponds to index 72, inside the gap, so the point handed over
             // with it is index 62, which exists.
             return WidgetPainter::trace(600, 112, "Lean angle", points, 0.6, "21\u00B0", "", std::nullopt, "36\u00B0",
                                         points[72 - 10], points[20], 0.5, accent);
         }},
        {"title-panel",
         [&] {
             // The id is new on every run, so the comparison holds only while the picture does not
             // depend on it.
             return TextPainter::image(
                 TextOverlay(base::Uuid::random(), "Col de la Bonette", "2,802 m", TextOverlay::Style::panel, 1,
                             TextOverlay::Tint::accent, TextPlacement::topCenter, 0, 5),
                 1, accent);
         }},
        {"title-title",
         [&] {
             return TextPainter::image(
                 TextOverlay(base::Uuid::random(), "Stage 4", "Gravel \u00B7 12 km", TextOverlay::Style::title, 1,
                             TextOverlay::Tint::white, TextPlacement::topCenter, 0, 5),
                 1, accent);
         }},
    };
    const std::filesystem::path folder = OLVARA_WIDGET_REFERENCES;
    // Being set is enough: an empty value or "0" also switches to writing, and then nothing is
    // compared.
    const bool writing = std::getenv("OLVARA_WRITE_WIDGET_REFERENCES") != nullptr;
    for (const auto& [name, draw] : widgets) {
        SCOPED_TRACE(name);
        const auto image = draw();
        ASSERT_TRUE(image);
        const auto path = folder / (name + ".png");
        if (writing) {
            testing::writePng(image->view(), path);
            continue;
        }
        const auto reference = testing::readPng(path);
        // A different size ends the whole test here, before `difference` could read outside the
        // smaller bitmap.
        ASSERT_EQ(image->width(), reference->width());
        ASSERT_EQ(image->height(), reference->height());
        const Difference found = difference(*image, *reference);
        EXPECT_LT(found.mean, 1.5);
        EXPECT_LE(found.outlierShare, 0.005);
    }
}

}  // namespace
}  // namespace quarrow
