// The filters whose formulas this layer chose (no published formula defines the picture they must make)
// are held by reviewed reference pictures: the test card through each filter, compared with a tolerance
// of 2 levels for differences in OpenCV's vector paths between processors. After a deliberate change of
// formula, write new pictures, look at them, and commit them:
//   OLVARA_WRITE_IMAGING_REFERENCES=1 build/dev/Tests/Platform/Imaging/ImagingTests --gtest_filter='ReferenceImages.*'

#include "ImagingSupport.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Detail.h"
#include "Platform/Imaging/Gradient.h"
#include "Platform/Imaging/PointProgram.h"
#include "Support/Png.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using Filter = std::function<void(const ImageBuffer& in, ImageBuffer& out, Context& context)>;

// Writes to a separate buffer, so the card stays unchanged for the filters that follow.
void applyProgram(const PointProgram& program, const ImageBuffer& in, ImageBuffer& out, Context& context) {
    program.apply(in.view(), out.view(), context);
}

// Runs each filter on the same small card and either stores the result or compares it with the
// stored one. The settings below are part of the reference: changing a number, the card or its
// size calls for new pictures.
TEST(ReferenceImages, ChosenFormulasStayAsReviewed) {
    constexpr int kWidth = 96, kHeight = 64;
    const Point centre{kWidth / 2.0, kHeight / 2.0};
    // The name of an entry is also the name of its picture, so renaming one means renaming its
    // file.
    const std::vector<std::pair<std::string, Filter>> filters{
        {"temperature-tint",
         [](auto& in, auto& out, auto& c) {
             PointProgram p;
             p.srgbToLinear().temperatureAndTint({8000, 12}, {6500, 0}).linearToSrgb();
             applyProgram(p, in, out, c);
         }},
        {"tone-curve",
         [](auto& in, auto& out, auto& c) {
             const std::array<Point, 5> lift{{{0, 0}, {0.25, 0.25}, {0.5, 0.53}, {0.75, 0.85}, {1, 1}}};
             PointProgram p;
             p.toneCurve(lift);
             applyProgram(p, in, out, c);
         }},
        {"vibrance",
         [](auto& in, auto& out, auto& c) {
             PointProgram p;
             p.vibrance(0.8);
             applyProgram(p, in, out, c);
         }},
        {"highlight-shadow",
         [](auto& in, auto& out, auto& c) { highlightShadow(in.view(), out.view(), 0.4, 0.7, 3, c); }},
        {"sharpen-luminance",
         [](auto& in, auto& out, auto& c) { sharpenLuminance(in.view(), out.view(), 1.2, 1.5, c); }},
        {"vignette",
         [&](auto& in, auto& out, auto& c) {
             // The radius is 115.4 * 0.42 = 48.5, so the ramp runs from about 19 to 78. The
             // corners, 57 from the centre, lie inside it, and the picture shows the slope rather
             // than a fully dark end.
             vignette(in.view(), out.view(), centre, std::hypot(kWidth, kHeight) * 0.42, 0.8, 0.6, c);
         }},
        {"zoom-blur", [&](auto& in, auto& out, auto& c) { zoomBlur(in.view(), out.view(), centre, 25, c); }},
        {"zoom-blur-long", [&](auto& in, auto& out, auto& c) { zoomBlur(in.view(), out.view(), centre, 80, c); }},
        {"motion-blur", [](auto& in, auto& out, auto& c) { motionBlur(in.view(), out.view(), 6, 0, c); }},
    };
    const std::filesystem::path folder = OLVARA_IMAGING_REFERENCES;
    // Only the presence of the variable counts, so setting it to 0 also turns writing on.
    const bool writing = std::getenv("OLVARA_WRITE_IMAGING_REFERENCES") != nullptr;
    const ImageBuffer card = testing::testCard(kWidth, kHeight);
    Context context;
    // The card is stored for whoever looks at the results next to their input; the comparison
    // makes its own card and does not read this one.
    if (writing) quarrow::testing::writePng(card.view(), folder / "test-card.png");
    for (const auto& [name, filter] : filters) {
        SCOPED_TRACE(name);
        ImageBuffer out(kWidth, kHeight);
        filter(card, out, context);
        const auto path = folder / (name + ".png");
        if (writing) {
            quarrow::testing::writePng(out.view(), path);
            // A writing run compares nothing, so its passing says nothing about the filters.
            continue;
        }
        const auto reference = quarrow::testing::readPng(path);
        // The limit holds for each byte, alpha included: one channel that is off by 3 fails the
        // filter. A reference of another size makes maxDifference throw, which fails the test too.
        EXPECT_LE(testing::maxDifference(out.view(), reference->view()), 2);
    }
}

}  // namespace
}  // namespace quarrow::imaging
