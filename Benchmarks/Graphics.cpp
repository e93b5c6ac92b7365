// bench-graphics
//
// What the drawing layer's operations cost at the sizes widgets have in a 1080p and a 4K frame (a dial
// 300 and 600 px square), on one core: one line per operation, the median microseconds of many runs,
// `<operation> p1080_us=<us> p2160_us=<us>`. Painters can budget a frame from these.

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/FontCache.h"

#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::gfx;

// The median of many runs: single operations take microseconds.
template <class Work>
double medianMicroseconds(Work&& work) {
    return bench::medianMilliseconds(std::forward<Work>(work), 200) * 1000;
}

/// What the operations of one dial size draw with, made once as a painter would.
struct Dial {
    double side;
    std::shared_ptr<const Font> valueFont;
    TextLine value;
    Path arc;
    std::shared_ptr<const base::Bitmap> picture;
};

Dial dial(FontCache& fonts, double side) {
    auto valueFont = fonts.font({.size = side * 0.25, .weight = FontWeight::bold, .features = {"tnum"}});
    TextLine value("88", valueFont);
    Path arc = Path().arc({side / 2, side / 2}, side * 0.4, 5 * std::numbers::pi / 4, 0, ArcDirection::clockwise);
    auto picture = std::move(*Canvas::make(side, side, Origin::bottomLeft)).image();
    return {side, std::move(valueFont), std::move(value), std::move(arc), std::move(picture)};
}

struct Operation {
    const char* name;
    std::function<void(const Dial&)> run;
};

}  // namespace

int main() {
    FontCache fonts;
    const Color accent{1, 0.478, 0.102, 1};
    const auto blank = [](const Dial& dial) {
        return std::move(*Canvas::make(dial.side, dial.side, Origin::bottomLeft));
    };
    int counter = 0;

    const Operation operations[] = {
        {"canvas-make-and-image", [&](const Dial& dial) { std::move(blank(dial)).image(); }},
        {"panel-fill-and-outline",
         [&](const Dial& dial) {
             auto canvas = blank(dial);
             const base::Rect panel{0, 0, dial.side, dial.side * 0.3};
             canvas.fill(Path().roundedRect(panel, dial.side * 0.066), {0.03, 0.04, 0.06, 0.7});
             canvas.stroke(Path().roundedRect(panel.insetBy(0.5, 0.5), dial.side * 0.066), Color::white(0.12), {});
         }},
        {"arc-stroke",
         [&](const Dial& dial) {
             blank(dial).stroke(dial.arc, accent, {.width = dial.side * 0.058, .cap = LineCap::round});
         }},
        {"arc-stroke-with-glow",
         [&](const Dial& dial) {
             auto canvas = blank(dial);
             canvas.setShadow({{0, 0}, dial.side * 0.045, accent});
             canvas.stroke(dial.arc, accent, {.width = dial.side * 0.058, .cap = LineCap::round});
         }},
        // A changing value is set anew every frame; a fixed label is kept.
        {"text-line-set", [&](const Dial& dial) { TextLine(std::to_string(100 + counter++ % 100), dial.valueFont); }},
        {"text-line-draw",
         [&](const Dial& dial) {
             blank(dial).drawText(dial.value, {dial.side * 0.3, dial.side * 0.4}, Color::white());
         }},
        {"image-draw-same-size",
         [&](const Dial& dial) {
             blank(dial).drawImage(dial.picture->view(), {0, 0, dial.side, dial.side});
         }},
    };
    const Dial small = dial(fonts, 300);
    const Dial large = dial(fonts, 600);
    for (const Operation& operation : operations) {
        const double p1080 = medianMicroseconds([&] { operation.run(small); });
        const double p2160 = medianMicroseconds([&] { operation.run(large); });
        std::puts(base::formatted("%s p1080_us=%.1f p2160_us=%.1f", operation.name, p1080, p2160).c_str());
    }
}
