/*
 * Registers the move as running work, does it on the long-work pool and turns a failure into a
 * reason for the caller. The completion callback holds a copy of the ticket, which keeps the work
 * registered until its result is handled.
 */
#include "ApplicationModel/Trashing.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Trash.h"
#include "Support/BackgroundTask.h"

namespace quarrow::app {

void moveToTrashLater(AppModel& model, std::filesystem::path path,
                      std::function<void(const std::string& reason)> failed) {
    RunningTask task;
    task.kind = WorkKind::trashing;
    // Copied into the task before the path is moved into the work below.
    task.writes = {path};
    // Not stopped: it takes a moment, and a stop half way leaves nothing better.
    auto ticket = RunningWork::of(model).add(std::move(task));
    startTask(
        WorkPool::longWork, &model, [path = std::move(path)](std::stop_token) { base::moveToTrash(path); },
        [ticket, failed = std::move(failed)](TaskResult<void> result) mutable {
            // Let go before the callback runs, so that it is no longer held while the caller
            // reacts to the failure.
            ticket.reset();
            if (result.failed() && failed) {
                std::string reason = result.errorMessage();
                // Rethrown only to learn the type: a FileError has a reason of its own, anything
                // else keeps the general message.
                try {
                    std::rethrow_exception(result.error());
                } catch (const base::FileError& error) {
                    reason = error.reason();
                } catch (...) {
                }
                failed(reason);
            }
        });
}

}  // namespace quarrow::app
