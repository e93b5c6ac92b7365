// bench-app-frame-steps FILE [FROM_SECONDS]: 50 one-picture steps forward, then 50 back, through a player of
// the mark editor's plain composition of the file; the median and the slowest step of each.

#include "CompareWorkspace/MarkPlayback.h"
#include "FrameSteps.h"
#include "Measure.h"
#include "QuarrowKit/Project/Ride.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace quarrow;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-app-frame-steps FILE [FROM_SECONDS]\n");
        return 2;
    }
    try {
        const auto ride = Ride::load({argv[1]});
        const media::PlayerItem item = app::markPlayerItem(ride);
        const double from = argc > 2 ? std::atof(argv[2]) : 1.0;
        const auto start = media::MediaTime::fromSeconds(from, 600);
        constexpr int kSteps = 50;
        const auto forward = bench::frameStepMilliseconds(item, start, kSteps, 1);
        const auto back = bench::frameStepMilliseconds(item, start + media::MediaTime(2, 1), kSteps, -1);
        std::printf("frame-steps steps=%d step_ms=%.1f max_ms=%.1f back_step_ms=%.1f back_max_ms=%.1f\n", kSteps,
                    bench::percentile(forward, 0.5), bench::percentile(forward, 1.0), bench::percentile(back, 0.5),
                    bench::percentile(back, 1.0));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-frame-steps: %s\n", error.what());
        return 1;
    }
    return 0;
}
