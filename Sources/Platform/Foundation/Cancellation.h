#pragma once

#include <exception>
#include <stop_token>

namespace quarrow::base {

/// Thrown by long work that stopped because its `std::stop_token` was asked to stop. It is not a
/// failure: callers let it pass through unchanged and show no error for it.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

/// Throws `CancellationError` when `stop` has been asked to stop; a token without a stop source never
/// stops.
inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace quarrow::base
