/*
 * Thins a stream of fractions to changes in whole percent; the callback's copies hold the shared
 * state, so a worker can still report after the EngineProgress object itself is gone.
 */
#include "EngineWorkspace/EngineProgress.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

EngineProgress::EngineProgress(const QObject* guard, std::function<void(double)> update)
    : shared_(std::make_shared<Shared>(ProgressRelay(guard, std::move(update)))) {}

void EngineProgress::Shared::send(double fraction) {
    if (std::isnan(fraction)) return;
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    // One atomic step stores and compares, so two threads bringing the same new percent post it
    // once.
    if (last.exchange(percent) == percent) return;
    post(percent / 100.0);
}

void EngineProgress::send(double fraction) const { shared_->send(fraction); }

std::function<void(double)> EngineProgress::callback() const {
    return [shared = shared_](double fraction) { shared->send(fraction); };
}

void EngineProgress::close() { shared_->relay.close(); }

}  // namespace quarrow::app
