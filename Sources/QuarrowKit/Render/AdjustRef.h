#pragma once

#include "QuarrowKit/Render/ImageAdjustments.h"

#include <mutex>
#include <optional>

namespace quarrow {

/// The live picture settings of one picture lane of a built composition, with the before/after divider:
/// the application writes them on the GUI thread while the preview plays and the compositor reads them
/// for every frame, without a rebuild. Shared as std::shared_ptr<AdjustRef> by the lane, the compositor's
/// plan and the application's live-edit handles.
///
/// Thread-safe: every read and write copies the whole record under the box's lock, so a reader never sees
/// half of an update. A read-change-write by the caller is two steps, not one; the application is the
/// only writer.
class AdjustRef {
public:
    explicit AdjustRef(const ImageAdjustments& value);

    ImageAdjustments value() const;
    void setValue(const ImageAdjustments& value);

    /// The fraction (0 … 1) of the lane's width, from its left edge, shown without adjustments; nothing
    /// when there is no before/after view.
    std::optional<double> split() const;
    /// Stores the divider limited to 0 … 1 (a value that is not a number as 0); nothing removes it.
    void setSplit(std::optional<double> split);

private:
    mutable std::mutex lock_;
    ImageAdjustments value_;       // guarded by lock_
    std::optional<double> split_;  // guarded by lock_
};

}  // namespace quarrow
