#include "Shell/ExitBound.h"

#include "Support/BackgroundTask.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarrow::app {

void ExitBound::stopWork(double seconds) {
    WorkPools::stopAll();
    const auto first = WorkPools::firstStopRequest().value_or(std::chrono::steady_clock::now());
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    if (WorkPools::waitForDone(std::max(0.0, seconds - spent))) return;

    std::string busy;
    for (const auto& name : WorkPools::busyPools()) busy += (busy.empty() ? "" : " and ") + name;
    if (busy.empty()) return;  // it ended between the wait and the look
    std::fprintf(stderr, "Olvara: %s still busy %.0f s after it was asked to stop; quitting without it\n", busy.c_str(),
                 seconds);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace quarrow::app
