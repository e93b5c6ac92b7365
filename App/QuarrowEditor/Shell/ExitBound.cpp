/*
 * Stops the worker pools within a time limit shared with whoever asked for a stop first, and ends
 * the process if they overrun it.
 */
#include "Shell/ExitBound.h"

#include "Support/BackgroundTask.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarrow::app {

std::chrono::steady_clock::time_point ExitBound::deadline(double seconds) {
    const auto first = WorkPools::firstStopRequest().value_or(std::chrono::steady_clock::now());
    return first +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void ExitBound::stopWork(double seconds) {
    WorkPools::stopAll();
    // With a 5 s bound and a first request 2 s ago, about 3 s remain; a deadline already past
    // waits zero.
    const double left = std::chrono::duration<double>(deadline(seconds) - std::chrono::steady_clock::now()).count();
    if (WorkPools::waitForDone(std::max(0.0, left))) return;

    std::string busy;
    for (const auto& name : WorkPools::busyPools()) busy += (busy.empty() ? "" : " and ") + name;
    if (busy.empty()) return;  // it ended between the wait and the look
    std::fprintf(stderr, "Olvara: %s still busy %.0f s after it was asked to stop; quitting without it\n", busy.c_str(),
                 seconds);
    std::fflush(stdout);
    std::fflush(stderr);
    // `_Exit` runs no destructors or `atexit` handlers, hence the explicit flushes before it.
    std::_Exit(0);
}

}  // namespace quarrow::app
