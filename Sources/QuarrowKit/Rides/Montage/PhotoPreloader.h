#pragma once

#include "QuarrowKit/Project/Photo.h"

#include <memory>
#include <vector>

namespace quarrow::PhotoPreloader {

/// Decodes `photos` at `maxPixel` into the shared photo image cache on the process's one preloading
/// thread, in order, and returns at once; the compositor then finds them decoded, or decodes them itself.
/// A newer request replaces the photos an older one has not reached. Failures are dropped: the compositor
/// meets them again. The thread finishes the photo in hand and ends as the process exits, before the
/// libraries it decodes with are torn down. Thread-safe.
void preload(std::vector<std::shared_ptr<const Photo>> photos, int maxPixel);

}  // namespace quarrow::PhotoPreloader
