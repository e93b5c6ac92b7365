#pragma once

#include "QuarrowKit/Engine/EngineProfile.h"
#include "Support/LaunchArguments.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quarrow::app {

class EngineTabState;
class Output;

/// The Engine tab's developer options, run one after the other each time the tab's `ready` changes:
/// "--pin-gear=" (gear pins at times, then the gear summary line, and with "--save-gears" the bike line),
/// "--spectrum-pin=" (a found line named as a gear) and "--print-engine" (the reading line). They edit the
/// tab's working copy as the user does and wait for the re-tuned reading by checking 300 times, 0.1 s
/// apart through the Scheduler; a newer run (or `cancel`) ends the pauses, the remaining checks run at once
/// and the hook still prints. Lines go to `Output`, flushed. GUI thread only.
class EngineDevRun final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        /// Scrolls the tab so that the fixes section sits at the bottom of the view.
        std::function<void()> showFixes;
        /// The bikes "Save Gears to Bike" chooses from.
        std::function<std::vector<EngineProfile>()> bikeChoices;
    };

    EngineDevRun(EngineTabState& state, Output& output, LaunchArguments arguments, Hooks hooks,
                 QObject* parent = nullptr);

    /// Starts the hooks again (the tab's `ready` changed); a run under way stops pausing.
    void run();
    void cancel();

private:
    using Next = std::function<void()>;
    void gearPins(std::uint64_t generation, Next next);
    void spectrumPin(std::uint64_t generation, Next next);
    void printEngine(std::uint64_t generation);
    /// Checks `condition` up to 300 times, pausing 0.1 s after each failed check while this run is current.
    void waitUntil(std::uint64_t generation, std::function<bool()> condition, Next next, int checks = 300);
    bool current(std::uint64_t generation) const { return generation == generation_; }
    bool pinsStored() const;

    EngineTabState& state_;
    Output& output_;
    LaunchArguments arguments_;
    Hooks hooks_;
    std::uint64_t generation_ = 0;
};

}  // namespace quarrow::app
