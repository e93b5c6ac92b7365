// render-widgets OUTDIR
//
// Writes every widget kind the widget painters draw, at its layout size in a 1080p and a 4K frame, to
// OUTDIR/<kind>-1080.png and OUTDIR/<kind>-2160.png for review by eye: on a backdrop with the tones of a
// video frame, the widget with the values of a ride in progress on the left and with no value on the
// right. The text titles follow as title-<style>-1080.png and -2160.png: white on the left, in the accent
// on the right.

#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Graphics/Canvas.h"
#include "QuarrowKit/Widgets/TextPainter.h"
#include "SampleWidgets.h"
#include "Support/Png.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quarrow;

// A frame whose engine runs past the redline, so that the red states show too.
constexpr int kShownFrame = 20;

/// The pictures side by side on a backdrop from a dusk sky to a dark trail, `margin` around and between.
std::shared_ptr<const base::Bitmap> onBackdrop(const std::vector<std::shared_ptr<const base::Bitmap>>& pictures,
                                               double margin) {
    double width = margin;
    double height = 0;
    for (const auto& picture : pictures) {
        width += picture->width() + margin;
        height = std::max(height, static_cast<double>(picture->height()));
    }
    height += 2 * margin;
    auto canvas = std::move(*gfx::Canvas::make(width, height, gfx::Origin::topLeft));
    canvas.fill(
        gfx::Path().rect({0, 0, width, height}),
        gfx::Gradient::linear({0, 0}, {0, height},
                              {{0, {0.46, 0.56, 0.66, 1}}, {0.55, {0.55, 0.5, 0.42, 1}}, {1, {0.2, 0.17, 0.13, 1}}}));
    double x = margin;
    for (const auto& picture : pictures) {
        canvas.drawImage(picture->view(),
                         {x, margin, static_cast<double>(picture->width()), static_cast<double>(picture->height())});
        x += picture->width() + margin;
    }
    return std::move(canvas).image();
}

void write(const std::vector<std::shared_ptr<const base::Bitmap>>& pictures, double u,
           const std::filesystem::path& path) {
    std::vector<std::shared_ptr<const base::Bitmap>> drawn;
    std::copy_if(pictures.begin(), pictures.end(), std::back_inserter(drawn),
                 [](const auto& p) { return p != nullptr; });
    if (drawn.empty()) throw std::runtime_error(path.string() + ": nothing was drawn");
    testing::writePng(onBackdrop(drawn, 24 * u)->view(), path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: render-widgets OUTDIR\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const auto& [u, suffix] : {std::pair{1.0, "-1080.png"}, std::pair{2.0, "-2160.png"}}) {
            for (const WidgetKind kind : samples::drawnKinds()) {
                write({samples::draw(kind, u, kShownFrame, false), samples::draw(kind, u, kShownFrame, true)}, u,
                      folder / (std::string(base::storedText(kind)) + suffix));
            }
            for (const auto& entry : enumCases(TextOverlay::Style{})) {
                const auto title = [&](TextOverlay::Tint tint) {
                    const TextOverlay overlay(base::Uuid::random(), "Col de la Bonette",
                                              "2,802 m \u00B7 the highest pass", entry.value, 1, tint,
                                              TextPlacement::topCenter, 0, 5);
                    return TextPainter::image(overlay, u, OverlayColor::orange.cgColor());
                };
                write({title(TextOverlay::Tint::white), title(TextOverlay::Tint::accent)}, u,
                      folder / ("title-" + std::string(base::storedText(entry.value)) + suffix));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render-widgets: %s\n", error.what());
        return 1;
    }
    return 0;
}
