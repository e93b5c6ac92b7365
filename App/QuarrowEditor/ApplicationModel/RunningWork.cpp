#include "ApplicationModel/RunningWork.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Scheduler.h"

#include <memory>

namespace quarrow::app {

namespace {

constexpr double kStopBound = 5.0;  // seconds that quitting waits for stopped work
constexpr double kStopPoll = 0.1;

}  // namespace

RunningWork::RunningWork(AppModel& model) : model_(model) {}

RunningWork::~RunningWork() = default;

void RunningWork::projectReplaced() {
    // The session writes the pending post saves before it tells the parts; each kind of work here is
    // stopped, or let land where it started, by the part that started it.
}

void RunningWork::projectMoved(const ProjectMove&) {}

RunningWork& RunningWork::of(const AppModel& model) { return model.part<RunningWork>(); }

std::vector<std::string> RunningWork::runningWork() const {
    std::vector<std::string> phrases;
    const std::size_t videos = renderTasks_.size() + exportTasks_.size();
    if (videos == 1)
        phrases.emplace_back("rendering a video");
    else if (videos >= 2)
        phrases.push_back("rendering " + std::to_string(videos) + " videos");
    if (model_.copyStatus()) phrases.emplace_back("copying media into the project");
    if (model_.engineJobs().size() == 1)
        phrases.push_back("reading the engine sound of " + model_.engineJobs().front().name);
    else if (model_.engineJobs().size() >= 2)
        phrases.push_back("reading the engine sound of " + std::to_string(model_.engineJobs().size()) + " rides");
    return phrases;
}

void RunningWork::stopRunningWork(Done done) {
    // Quitting's last bound on the pools counts from here.
    WorkPools::noteStopRequest();
    for (const auto& [id, task] : renderTasks_) task.cancel();
    for (const auto& [id, task] : exportTasks_) task.cancel();
    if (model_.copyTask()) model_.copyTask().cancel();
    if (engineTask_) engineTask_.cancel();
    engineTask_ = {};
    model_.setEngineJobs({});
    // The tables and the copy status are emptied by the tasks themselves as they end; engine work is not
    // waited for, writes in flight are (they are not asked to stop). Work that ignores its stop request
    // does not hold the quit past the bound.
    const double deadline = model_.scheduler().now() + kStopBound;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, weakPoll = std::weak_ptr<std::function<void()>>(poll), done = std::move(done)] {
        const bool idle = renderTasks_.empty() && exportTasks_.empty() && !model_.copyStatus() && !writing();
        if (idle || model_.scheduler().now() >= deadline) {
            if (done) done();
            return;
        }
        model_.scheduler().after(kStopPoll, &model_, [keep = weakPoll.lock()] { (*keep)(); });
    };
    (*poll)();
}

void RunningWork::savePendingPosts() {
    for (const auto& [id, task] : postSaveTasks_) {
        task.cancel();
        if (writePost_) writePost_(id);
    }
    postSaveTasks_.clear();
}

}  // namespace quarrow::app
