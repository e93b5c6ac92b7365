#include "PublishWorkspace/PostRenderer.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/Date.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostComposition.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/SourceFingerprint.h"
#include "QuarrowKit/Render/Exporter.h"
#include "Support/ProgressRelay.h"

#include <QMetaObject>

#include <filesystem>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

namespace quarrow::app {

namespace fs = std::filesystem;

/// One post's render from its start to its end. The handle in `renderTasks` stops it whatever step it is
/// in: the composition's builds and the writer each get the stop through `steps`.
struct PostRenderer::Render {
    Id postID;
    ExportPreset preset;
    fs::path part;
    fs::path final;
    std::string fingerprint;
    ExportWriter writer;
    std::shared_ptr<TaskHandle::State> state = std::make_shared<TaskHandle::State>();
    std::vector<TaskHandle> steps;
    std::shared_ptr<ProgressRelay> relay;
    // Runs on the thread that asks the render to stop: the GUI thread (cancelRender, quitting).
    std::stop_callback<std::function<void()>> stopSteps{state->stop.get_token(), [this] {
                                                            for (const auto& step : steps) step.cancel();
                                                        }};

    bool stopped() const { return state->stop.stop_requested(); }
    void add(const TaskHandle& step) {
        steps.push_back(step);
        if (stopped()) step.cancel();
    }
};

PostRenderer::PostRenderer(AppModel& model) : model_(model) {}

PostRenderer::~PostRenderer() = default;

void PostRenderer::projectReplaced() { fingerprints_.clear(); }

void PostRenderer::projectMoved(const ProjectMove&) { fingerprints_.clear(); }

PostRenderer& PostRenderer::of(const AppModel& model) { return model.part<PostRenderer>(); }

void PostRenderer::renderVideo(const Id& postID) {
    auto& tasks = RunningWork::of(model_).renderTasks();
    if (tasks.contains(postID)) return;
    const auto post = postWithID(model_, postID);
    if (!post || !post->presetID) return;
    const auto preset = ExportPreset::named(*post->presetID);
    if (!preset) return;

    const fs::path folder = AppSettings::prepare(PostStore::of(model_).folder(*post));
    auto render = std::make_shared<Render>();
    render->postID = postID;
    render->preset = *preset;
    render->part = folder / "video.part.mp4";
    render->final = folder / "video.mp4";
    render->fingerprint = sourceFingerprint(*post);
    render->writer = writer_ ? writer_ : exporterWriter();

    auto errors = model_.renderErrors();
    errors.erase(postID);
    model_.setRenderErrors(std::move(errors));
    auto progress = model_.renderProgress();
    progress[postID] = 0;
    model_.setRenderProgress(std::move(progress));
    tasks[postID] = TaskHandle(render->state);

    // The render starts on the next turn of the event loop, so that it runs for as long as it is listed: a
    // composition that fails at once would otherwise end it before this returns.
    QMetaObject::invokeMethod(
        &model_,
        [this, render, post = *post] {
            if (render->stopped()) return end(render, std::nullopt);
            postComposition(
                model_, post, render->preset, [render](const TaskHandle& step) { render->add(step); },
                [this, render](TaskResult<BuiltComposition> built) { write(render, std::move(built)); });
        },
        Qt::QueuedConnection);
}

void PostRenderer::write(const std::shared_ptr<Render>& render, TaskResult<BuiltComposition> built) {
    if (built.cancelled() || render->stopped()) return end(render, std::nullopt);
    if (built.failed()) return end(render, Exporter::describe(built.error()).value_or("Export failed"));

    render->relay = std::make_shared<ProgressRelay>(&model_, [this, id = render->postID](double fraction) {
        // A report still on its way after the render ended finds no entry and is dropped.
        auto progress = model_.renderProgress();
        const auto entry = progress.find(id);
        if (entry == progress.end()) return;
        entry->second = fraction;
        model_.setRenderProgress(std::move(progress));
    });
    auto work = [composition = std::move(built.value()), preset = render->preset, part = render->part,
                 writer = render->writer, report = render->relay->callback(),
                 renderStop = render->state->stop.get_token()](std::stop_token poolStop) {
        // Stopped by cancelRender through the render's handle, or by quitting through the pool's.
        std::stop_source stop;
        const std::stop_callback byRender(renderStop, [&stop] { stop.request_stop(); });
        const std::stop_callback byPool(poolStop, [&stop] { stop.request_stop(); });
        std::error_code ignored;
        fs::remove(part, ignored);
        writer(composition, preset, part, report, stop.get_token());
    };
    render->add(startTask(WorkPool::longWork, &model_, std::move(work), [this, render](TaskResult<void> result) {
        if (result.ok()) return place(render);
        // A writer that fails because it was stopped ended by the stop, as any task asked to stop.
        if (result.cancelled() || render->stopped()) return end(render, std::nullopt);
        end(render, Exporter::describe(result.error()).value_or("Export failed"));
    }));
}

void PostRenderer::place(const std::shared_ptr<Render>& render) {
    // The move replaces the earlier video in one step: a failed move leaves it, and its record, as they were.
    std::error_code error;
    fs::rename(render->part, render->final, error);
    if (error) return end(render, "Couldn't put the video in the post's folder: " + error.message());
    const Id& id = render->postID;
    if (postWithID(model_, id)) {
        editPost(model_, id, [&](PublishPost& post) {
            post.videoFile = render->final.filename().string();
            post.renderedAt = base::Date::now();
            post.renderedFrom = render->fingerprint;
        });
        const auto post = postWithID(model_, id);
        PostStore::of(model_).writePost(*post);
        model_.showToast("Rendered the " + std::string(title(post->platform)) + " video");
        // A render started where the post's facts were never worked out this run (the launch options) would
        // leave "post.txt" without them; the facts run writes the post again with them.
        if (!model_.postFacts().contains(id) && !model_.postFactsLoading().contains(id)) refreshFacts(model_, id);
    }
    end(render, std::nullopt);
}

void PostRenderer::end(const std::shared_ptr<Render>& render, const std::optional<std::string>& error) {
    if (render->relay) render->relay->close();
    const Id& id = render->postID;
    std::error_code ignored;
    fs::remove(render->part, ignored);
    if (error) {
        auto errors = model_.renderErrors();
        errors[id] = *error;
        model_.setRenderErrors(std::move(errors));
    }
    auto& tasks = RunningWork::of(model_).renderTasks();
    if (const auto task = tasks.find(id); task != tasks.end() && task->second == TaskHandle(render->state))
        tasks.erase(task);
    auto progress = model_.renderProgress();
    progress.erase(id);
    model_.setRenderProgress(std::move(progress));
    render->state->finished = true;
}

void PostRenderer::cancelRender(const Id& postID) {
    auto& tasks = RunningWork::of(model_).renderTasks();
    if (const auto task = tasks.find(postID); task != tasks.end()) task->second.cancel();
}

std::string PostRenderer::sourceFingerprint(const PublishPost& post) const {
    const std::uint64_t changes = EditWatch::of(model_).documentChanges();
    if (fingerprintsAt_ != changes) {
        fingerprints_.clear();
        fingerprintsAt_ = changes;
    }
    const Id timelineID = TimelineSet::of(model_).timelineID(post);
    const auto cached = fingerprints_.find(post.id);
    if (cached != fingerprints_.end() && cached->second.source == post.source &&
        cached->second.presetID == post.presetID && cached->second.timelineID == timelineID)
        return cached->second.value;
    std::string value = app::sourceFingerprint(projectDocument(model_, false), post, timelineID);
    fingerprints_[post.id] = {post.source, post.presetID, timelineID, value};
    return value;
}

void PostRenderer::setWriter(ExportWriter writer) { writer_ = std::move(writer); }

}  // namespace quarrow::app
