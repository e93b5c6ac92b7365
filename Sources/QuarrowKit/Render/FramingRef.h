#pragma once

#include "QuarrowKit/Render/Framing.h"

#include <mutex>

namespace quarrow {

/// The live framing of one picture lane of a built composition: the crop tools write it on the GUI
/// thread and the compositor reads it for every frame, so a drag shows without a rebuild. Shared as
/// std::shared_ptr<FramingRef> by the lane's plan, its `LaneGeometry` and the application's live-edit
/// handles.
///
/// Thread-safe: every read and write copies the whole framing under the box's lock. A read-change-write
/// by the caller is two steps, not one; the application is the only writer.
class FramingRef {
public:
    explicit FramingRef(const Framing& value);

    Framing value() const;
    void setValue(const Framing& value);

private:
    mutable std::mutex lock_;
    Framing value_;  // guarded by lock_
};

}  // namespace quarrow
