#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"

#include <string>
#include <vector>

namespace quarrow::app {

/// One queued or running reading of a ride's engine sound.
struct EngineJob {
    base::Uuid id;  // the ride's
    std::string name;
    EngineProfile bike;
    double progress = 0;  // 0 … 1

    friend bool operator==(const EngineJob&, const EngineJob&) = default;
};

/// Asks the main window to show the Analyze Engine Sound sheet for these rides. No equality: every request
/// is a new one.
struct EngineSheetRequest {
    base::Uuid id = base::Uuid::random();
    std::vector<base::Uuid> rides;
};

}  // namespace quarrow::app
