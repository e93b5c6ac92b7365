#include "QuarrowKit/Render/AdjustRef.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

AdjustRef::AdjustRef(const ImageAdjustments& value) : value_(value) {}

ImageAdjustments AdjustRef::value() const {
    const std::lock_guard guard(lock_);
    return value_;
}

void AdjustRef::setValue(const ImageAdjustments& value) {
    const std::lock_guard guard(lock_);
    value_ = value;
}

std::optional<double> AdjustRef::split() const {
    const std::lock_guard guard(lock_);
    return split_;
}

void AdjustRef::setSplit(std::optional<double> split) {
    // An infinite divider lies past an edge and is clamped to it; NaN has no side and counts as 0.
    if (split) split = std::isnan(*split) ? 0.0 : std::clamp(*split, 0.0, 1.0);
    const std::lock_guard guard(lock_);
    split_ = split;
}

}  // namespace quarrow
