#pragma once

#include "ApplicationModel/EngineJob.h"
#include "ApplicationModel/ModelPart.h"
#include "EngineWorkspace/EngineReader.h"
#include "Support/BackgroundTask.h"

#include <memory>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

/// The bikes the Analyze Engine Sound sheet and the Engine tab offer: the saved bikes in their order, with
/// the project's bike first when no saved bike has its id.
std::vector<EngineProfile> bikeChoices(const AppModel& model);

/// Asks the window for the Analyze Engine Sound sheet for these rides (a new request every time, so the
/// same rides asked again show it again); nothing for none. Nothing is queued yet: the sheet's Analyze
/// calls `EngineQueue::analyzeEngine`.
void askToAnalyzeEngine(AppModel& model, const std::vector<std::shared_ptr<RideItem>>& rides);

/// The queue of engine readings (`AppModel::engineJobs`) and the one runner that works through it, front
/// to back, on the GUI thread: each job reads the ride's sound and tracks it in one `longWork` task (the
/// job's progress is 0.95 × the reading's share, in whole percents), then lands the reading on the ride,
/// in the slot of `AppModel::engineEvidence` and in its file, shows the rpm and gear lanes and a toast. A
/// failure names the ride in `errorMessage` and the runner goes on; a ride that left the project is
/// dropped without a word.
///
/// The runner is registered in `RunningWork` while it runs. Stopping (`stop` here, the quit flow, New
/// Project) cancels it and empties the queue: the reading under way is asked to stop and lands nothing. A
/// reading that ends after an undo or redo lands nothing either (it was read from the state the undo
/// replaced, and landing it would empty the redo stack): a message says so. GUI thread only.
class EngineQueue final : public ModelPart {
public:
    explicit EngineQueue(AppModel& model);
    ~EngineQueue() override;
    static EngineQueue& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Makes `bike` the project's bike (also for no rides), queues a job for each ride of the project not
    /// queued yet (an id given twice once; a queued job keeps its bike), and starts the runner when none
    /// runs. Returns at once.
    void analyzeEngine(const std::vector<Id>& rides, const EngineProfile& bike);
    /// Cancels the runner and its reading, forgets it and empties the queue, in that order.
    void stop();

    /// The reading calls used by the jobs started from now on (tests script them).
    void setReader(EngineReader reader);
    /// Whether the runner works through the queue.
    bool running() const { return static_cast<bool>(runner_); }

private:
    using Runner = std::shared_ptr<TaskHandle::State>;

    void next(const Runner& runner);
    void run(const EngineJob& job, const Runner& runner, Done done);
    void setEngineProgress(const Id& id, double fraction);
    void finish(const Runner& runner);

    AppModel& model_;
    EngineReader reader_;
    Runner runner_;                 // the runner working through the queue; none when idle
    std::shared_ptr<void> ticket_;  // its entry in the register
};

}  // namespace quarrow::app
