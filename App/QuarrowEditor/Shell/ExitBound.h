#pragma once

#include <chrono>

namespace quarrow::app {

/// The last step of quitting, after the event loop has ended: the background work gets what is left of
/// the quit bound (counted from the first stop request), and work that is still busy then does not hold
/// the process. The pools' threads cannot be abandoned safely once `main` returns (statics and the
/// application object are torn down under them), so the process then ends at once, with `_Exit(0)`, after
/// one line on stderr naming the busy pools and a flush of stdout and stderr.
///
/// GUI thread, after `exec()` has returned.
class ExitBound {
public:
    static constexpr double kSeconds = 5.0;

    /// Asks every task to stop and waits for the pools to run dry within the bound; returns when they did.
    static void stopWork(double seconds = kSeconds);

    /// When the bound ends: `seconds` after the first stop request, or from now when there was none. The
    /// serial queues (the preferences' writer) finish by then.
    static std::chrono::steady_clock::time_point deadline(double seconds = kSeconds);
};

}  // namespace quarrow::app
