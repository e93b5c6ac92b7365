// bench-overlay
//
// What `OverlayRenderer::render` costs per frame on one core, in processor time of the drawing thread (so
// that other work on a busy machine does not count): 600 consecutive frames at 60 fps of a synthetic ride (GPS, a
// lined-up activity, an engine reading and motion lanes), with the default widget set and with the motorcycling set, in
// a 1080p and a 4K frame. One line each,
// `<set> <1080|2160> ms_per_frame=<median> p95_ms=<p95>`. The goal: under 8 ms at 1080p and 25 ms at 4K.

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Widgets/SyntheticRide.h"
#include "SingleOverlay.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quarrow;

constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 60;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kFirstFrame = 30;  // seconds into the ride, under way

/// Milliseconds of processor time this thread has used.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main() {
    const testing::SyntheticRide ride;
    const auto series = ride.series();
    const RideExtras extras = ride.extras();
    const TimeMap timeMap = TimeMap::linear(0, ride.duration);

    OverlayConfig motorcycling;
    motorcycling.widgets = widgets(WidgetPreset::motorcycling);
    for (const auto& [name, config] :
         {std::pair{"default", OverlayConfig{}}, std::pair{"motorcycling", motorcycling}}) {
        for (const auto& [label, size] :
             {std::pair{"1080", base::Size{1920, 1080}}, std::pair{"2160", base::Size{3840, 2160}}}) {
            const auto renderer = samples::singleOverlay(series, extras, timeMap, 0, {0, ride.duration}, config, size);
            // A second of frames first: the widgets' fixed parts, fonts and glyphs are made once per export.
            for (int frame = 0; frame < kWarmUpFrames; ++frame)
                renderer->render(kFirstFrame - 1 + frame * kFrameSeconds);
            std::vector<double> times;
            for (int frame = 0; frame < kFrames; ++frame) {
                const double start = threadMilliseconds();
                const auto images = renderer->render(kFirstFrame + frame * kFrameSeconds);
                times.push_back(threadMilliseconds() - start);
                if (images.empty()) {
                    std::fprintf(stderr, "bench-overlay: nothing drawn\n");
                    return 1;
                }
            }
            std::sort(times.begin(), times.end());
            std::puts(base::formatted("%s %s ms_per_frame=%.3f p95_ms=%.3f", std::string(name), std::string(label),
                                      times[times.size() / 2], times[times.size() * 95 / 100])
                          .c_str());
        }
    }
}
