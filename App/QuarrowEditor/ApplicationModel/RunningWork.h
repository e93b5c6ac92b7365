#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Support/BackgroundTask.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The work that runs beside the project and that quitting must stop or wait for: the tables of running
/// post renders, exports and delayed post saves, and the task working through the engine queue (none of
/// them observed), with the quit question's phrases for them, and the writes quitting waits for. The workspaces that
/// start such work put its handles here; what this part must have done by a workspace above it (writing a pending post)
/// that workspace registers, since nothing here calls up into them.
class RunningWork final : public ModelPart {
public:
    explicit RunningWork(AppModel& model);
    ~RunningWork() override;
    static RunningWork& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Running post renders by post, exports by run and delayed post saves by post; not observed.
    std::map<Id, TaskHandle>& renderTasks() { return renderTasks_; }
    std::map<Id, TaskHandle>& exportTasks() { return exportTasks_; }
    std::map<Id, TaskHandle>& postSaveTasks() { return postSaveTasks_; }
    /// The task working through the engine queue; not observed.
    TaskHandle& engineTask() { return engineTask_; }

    /// What runs now, as short phrases for the quit question: renders and exports together ("rendering a
    /// video", "rendering 3 videos"), a media copy, engine readings (one ride by name, else a count).
    std::vector<std::string> runningWork() const;
    /// Asks every render, export, media copy and engine reading to stop and empties the engine queue; then
    /// waits on the scheduler, 0.1 s at a time and 5 s at most, for the renders, exports and copy to end and
    /// for the writes in flight to reach their files.
    void stopRunningWork(Done done = {});
    /// Files still being written that quitting waits for without asking, as it writes the pending post
    /// saves: the shared hashtag sets and links. Nothing is named in the quit question.
    bool writing() const { return writing_ && writing_(); }
    /// How a workspace above tells of its writes in flight; without one, none.
    void setWritesInFlight(std::function<bool()> writing) { writing_ = std::move(writing); }
    /// Ends every delayed post save now, writing each post through the writer registered.
    void savePendingPosts();
    /// How a pending post is written, given its id: the publish workspace registers it. Without one, a
    /// pending save is only ended.
    void setPostWriter(std::function<void(const Id&)> write) { writePost_ = std::move(write); }

private:
    AppModel& model_;
    std::map<Id, TaskHandle> renderTasks_;
    std::map<Id, TaskHandle> exportTasks_;
    std::map<Id, TaskHandle> postSaveTasks_;
    TaskHandle engineTask_;
    std::function<void(const Id&)> writePost_;
    std::function<bool()> writing_;
};

}  // namespace quarrow::app
