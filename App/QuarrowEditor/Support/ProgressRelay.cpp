/*
 * Passes a worker's progress on through a block that the callback and each queued delivery own
 * together, so both may outlive the relay.
 */
#include "Support/ProgressRelay.h"

#include "Support/BackgroundTask.h"

namespace quarrow::app {

ProgressRelay::ProgressRelay(const QObject* guard, std::function<void(double)> deliver)
    : shared_(std::make_shared<Shared>()) {
    shared_->guard = guard;
    shared_->deliver = std::move(deliver);
}

std::function<void(double)> ProgressRelay::callback() const {
    return [shared = shared_](double fraction) {
        shared->latest = fraction;
        if (shared->closed || shared->queued.exchange(true)) return;
        detail::post([shared] {
            // Cleared before `latest` is read: a report that comes in after the read then queues a
            // delivery of its own.
            shared->queued = false;
            if (shared->closed || !shared->guard) return;
            shared->deliver(shared->latest);
        });
    };
}

void ProgressRelay::close() { shared_->closed = true; }

}  // namespace quarrow::app
