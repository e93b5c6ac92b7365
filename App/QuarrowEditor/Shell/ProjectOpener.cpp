#include "Shell/ProjectOpener.h"

#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MainWindowRules.h"
#include "Support/BackgroundTask.h"

namespace quarrow::app {

ProjectOpener::ProjectOpener(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

void ProjectOpener::open(std::filesystem::path url, std::function<void(bool)> done) {
    const std::uint64_t request = ++request_;
    const std::uint64_t generation = model_.projectGeneration();
    startTask(
        WorkPool::interactiveWork, this, [url](std::stop_token stop) { return ProjectDocument::read(url, stop); },
        [this, url, request, generation, done = std::move(done)](TaskResult<ProjectDocument> result) mutable {
            // A later request, or a project that replaced this one's start, wins over this read.
            if (request != request_ || generation != model_.projectGeneration() || result.cancelled()) return;
            if (result.failed()) {
                model_.setError("Couldn't open", projectReadFailure(url, result.error()));
                if (done) done(false);
                return;
            }
            AppModel& model = model_;
            const bool opening = ProjectSession::of(model).open(std::move(result.value()), url, [&model, done] {
                model.setMode(modeAfterOpen(model));
                if (done) done(true);
            });
            // Held by another editor: the model said so and kept its project.
            if (!opening && done) done(false);
        });
}

}  // namespace quarrow::app
