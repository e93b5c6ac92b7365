// looks thumbs_ms=<median> looks=<n>
//     the Looks section's thumbnail job on a generated 1920 × 1080 poster: the copy at 180 pixels and the six
//     built-in looks and ten saved ones drawn on it, as the job runs off the GUI thread (the poster's own
//     making left out). Goal: ≤ 250 ms.

#include "RideEditorLooks.h"

#include "Inspectors/LookThumbnails.h"
#include "Inspectors/LooksGallery.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace quarrow::bench {
namespace {

using Key = ImageAdjustments::Key;

/// A frame-like picture: broad gradients with grain, so the filters meet varied pixels.
std::shared_ptr<const base::Bitmap> poster(int width, int height) {
    auto picture = base::Bitmap::make(width, height);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->mutableData() + y * picture->stride();
        for (int x = 0; x < width; ++x) {
            const auto channel = [&](int value) {
                return static_cast<std::uint8_t>(std::clamp(value + grain(random), 0, 255));
            };
            row[4 * x + 0] = channel(60 + 120 * y / height);
            row[4 * x + 1] = channel(40 + 160 * x / width);
            row[4 * x + 2] = channel(200 - 140 * y / height);
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

/// Ten saved looks as riders make them: a few keys each, the heavier filters (sharpening, dehaze, vignette)
/// among them.
std::vector<ImageLook> savedLooks() {
    std::vector<ImageLook> looks;
    for (int i = 0; i < 10; ++i) {
        const double s = i - 4.5;
        looks.emplace_back("saved-" + std::to_string(i), "Saved " + std::to_string(i),
                           ImageAdjustments::fromKeys({{Key::exposure, 0.1 * s},
                                                       {Key::contrast, 4 * s},
                                                       {Key::highlights, -10},
                                                       {Key::shadows, 3 * s},
                                                       {Key::temperature, 5 * s},
                                                       {Key::saturation, 6 * s},
                                                       {Key::vibrance, 15},
                                                       {Key::sharpness, 10.0 * (i % 3)},
                                                       {Key::dehaze, 8.0 * (i % 4)},
                                                       {Key::vignette, 10.0 * (i % 2)}}));
    }
    return looks;
}

}  // namespace

void benchLookThumbs() {
    const auto picture = poster(1920, 1080);
    const auto looks = app::galleryLooks(savedLooks());
    std::size_t drawn = 0;
    const double milliseconds =
        medianMilliseconds([&] { drawn = app::renderLookThumbs(*picture, looks, {}).size() - 1; });
    std::puts(base::formatted("looks thumbs_ms=%.1f looks=%zu", milliseconds, drawn).c_str());
    std::fflush(stdout);
}

}  // namespace quarrow::bench
