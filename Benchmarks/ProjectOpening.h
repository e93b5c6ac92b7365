#pragma once

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/BackgroundTask.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace quarrow::bench {

/// Reads and decodes the project file on a worker, as the program does, then opens it; the milliseconds
/// until the open is done. Throws the read's failure.
inline double openFile(app::AppModel& model, const std::filesystem::path& file) {
    bool done = false;
    std::exception_ptr failure;
    const double start = nowMs();
    app::startTask(
        app::WorkPool::interactiveWork, &model,
        [file](std::stop_token stop) { return ProjectDocument::read(file, stop); },
        [&](app::TaskResult<ProjectDocument> result) {
            if (!result.ok()) {
                failure = result.error() ? result.error() : std::make_exception_ptr(std::runtime_error("stopped"));
                done = true;
                return;
            }
            app::ProjectSession::of(model).open(std::move(result.value()), file, [&] { done = true; });
        });
    runUntil([&] { return done; }, "the open of " + file.string());
    if (failure) std::rethrow_exception(failure);
    return nowMs() - start;
}

}  // namespace quarrow::bench
