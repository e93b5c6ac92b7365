#pragma once

#include "Support/ProgressRelay.h"

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace quarrow::app {

/// Carries an engine reading's progress to the GUI thread in whole percents: a report is passed on only
/// when its whole percent (cut toward zero) differs from the last one passed, so a reading posts at most
/// 101 times however often it reports. A fraction outside 0 … 1 counts as its nearer end; one that is not
/// a number is dropped. `update` gets percent ÷ 100 on the GUI thread, through a `ProgressRelay` on
/// `guard`.
///
/// Made on the GUI thread; `send` (and `callback()`) may be called from any thread.
class EngineProgress {
public:
    EngineProgress(const QObject* guard, std::function<void(double)> update);

    /// Thread-safe.
    void send(double fraction) const;
    /// `send` as a plain function for the reading's progress parameter, sharing this object's state.
    std::function<void(double)> callback() const;
    /// Drops every later report, queued or not. GUI thread.
    void close();

private:
    struct Shared {
        explicit Shared(ProgressRelay relay) : relay(std::move(relay)), post(this->relay.callback()) {}
        ProgressRelay relay;
        std::function<void(double)> post;
        std::atomic<int> last{-1};
        void send(double fraction);
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace quarrow::app
