#pragma once

#include <functional>

namespace quarrow::app::testing {

/// Runs the event loop until `condition` holds, so that results of background work are delivered; fails the
/// test when it does not hold within `timeoutSeconds`. It waits on the work, never on a fixed time.
bool waitFor(const std::function<bool()>& condition, double timeoutSeconds = 30);

}  // namespace quarrow::app::testing
