#include "ApplicationModel/AppModel.h"

#include "Support/Scheduler.h"

#include <memory>

namespace quarrow::app {

namespace {

constexpr double kStopBound = 5.0;  // seconds that quitting waits for stopped work
constexpr double kStopPoll = 0.1;

}  // namespace

std::vector<std::string> AppModel::runningWork() const {
    std::vector<std::string> phrases;
    const std::size_t videos = renderTasks_.size() + exportTasks_.size();
    if (videos == 1)
        phrases.emplace_back("rendering a video");
    else if (videos >= 2)
        phrases.push_back("rendering " + std::to_string(videos) + " videos");
    if (copyStatus_) phrases.emplace_back("copying media into the project");
    if (engineJobs_.size() == 1)
        phrases.push_back("reading the engine sound of " + engineJobs_.front().name);
    else if (engineJobs_.size() >= 2)
        phrases.push_back("reading the engine sound of " + std::to_string(engineJobs_.size()) + " rides");
    return phrases;
}

void AppModel::stopRunningWork(Done done) {
    // Quitting's last bound on the pools counts from here.
    WorkPools::noteStopRequest();
    for (const auto& [id, task] : renderTasks_) task.cancel();
    for (const auto& [id, task] : exportTasks_) task.cancel();
    if (copyTask_) copyTask_.cancel();
    if (engineTask_) engineTask_.cancel();
    engineTask_ = {};
    setEngineJobs({});
    // The tables and the copy status are emptied by the tasks themselves as they end; engine work is not
    // waited for. Work that ignores its stop request does not hold the quit past the bound.
    const double deadline = scheduler_.now() + kStopBound;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, weakPoll = std::weak_ptr<std::function<void()>>(poll), done = std::move(done)] {
        const bool idle = renderTasks_.empty() && exportTasks_.empty() && !copyStatus_;
        if (idle || scheduler_.now() >= deadline) {
            if (done) done();
            return;
        }
        scheduler_.after(kStopPoll, this, [keep = weakPoll.lock()] { (*keep)(); });
    };
    (*poll)();
}

void AppModel::savePendingPosts() {
    for (const auto& [id, task] : postSaveTasks_) {
        task.cancel();
        // TODO(Publish workspace): write the post with this id now (`writePost`), the first match of `posts`.
    }
    postSaveTasks_.clear();
}

void AppModel::waitForSaveSheet(Done done) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = observe(this, {Field::saveSheet}, this, [connection, done = std::move(done)] {
        QObject::disconnect(*connection);
        if (done) done();
    });
}

}  // namespace quarrow::app
