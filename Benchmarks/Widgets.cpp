// bench-widgets
//
// What one frame of each widget costs the widget painters at its layout size in a 1080p and a 4K frame,
// on one core: the median milliseconds over many frames of a ride in progress (values that change from
// frame to frame), once each widget's fixed parts have been made. One line per kind,
// `<kind> p1080_ms=<ms> p2160_ms=<ms>`, then `default-set p1080_ms=<ms> p2160_ms=<ms>` for the default
// overlay's per-frame widgets drawn together (the goal: under 6 ms at 1080p and 20 ms at 4K).

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "SampleWidgets.h"

#include <cstdio>
#include <vector>

namespace {

using namespace quarrow;

constexpr int kFrames = 120;

/// The median milliseconds of `drawFrame(frame)` over frames that follow one another, after a first one
/// that makes the widgets' fixed parts.
template <class DrawFrame>
double frameMilliseconds(const DrawFrame& drawFrame) {
    int frame = 0;
    return bench::medianMilliseconds([&] { drawFrame(frame++); }, kFrames);
}

void print(std::string_view name, double p1080, double p2160) {
    std::puts(base::formatted("%s p1080_ms=%.3f p2160_ms=%.3f", std::string(name), p1080, p2160).c_str());
}

}  // namespace

int main() {
    for (const WidgetKind kind : samples::drawnKinds()) {
        const auto time = [&](double u) {
            return frameMilliseconds([&](int frame) { samples::draw(kind, u, frame, false); });
        };
        print(base::storedText(kind), time(1), time(2));
    }
    const std::vector<WidgetKind> defaultSet = samples::defaultSetKinds();
    const auto time = [&](double u) {
        return frameMilliseconds([&](int frame) {
            for (const WidgetKind kind : defaultSet) samples::draw(kind, u, frame, false);
        });
    };
    print("default-set", time(1), time(2));
}
