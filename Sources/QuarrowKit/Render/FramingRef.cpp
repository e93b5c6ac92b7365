/*
 * Guards one framing with a mutex, so a reader gets a whole value and not a half-written mix.
 */
#include "QuarrowKit/Render/FramingRef.h"

namespace quarrow {

FramingRef::FramingRef(const Framing& value) : value_(value) {}

Framing FramingRef::value() const {
    const std::lock_guard guard(lock_);
    return value_;
}

void FramingRef::setValue(const Framing& value) {
    const std::lock_guard guard(lock_);
    value_ = value;
}

}  // namespace quarrow
