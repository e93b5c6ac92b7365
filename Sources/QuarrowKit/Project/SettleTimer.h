#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quarrow {

/// A one-shot timer on the thread that owns an `UndoHistory` (the GUI thread), measured on a steady clock:
/// the application binds it to its scheduler, tests to a fake clock.
class SettleTimer {
public:
    /// A call waiting for its time. Dropping it cancels the call, also when that happens inside the call.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    virtual ~SettleTimer() = default;

    /// Calls `action` once, on the owner's thread, when `delay` has passed, unless the handle is dropped first.
    virtual std::unique_ptr<Pending> after(std::chrono::duration<double> delay, std::function<void()> action) = 0;
};

}  // namespace quarrow
