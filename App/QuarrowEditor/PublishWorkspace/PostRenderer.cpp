#include "PublishWorkspace/PostRenderer.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/ProjectLeftovers.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostComposition.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/SourceFingerprint.h"
#include "QuarrowKit/Render/Exporter.h"
#include "Support/MemoryGiveBack.h"
#include "Support/ProgressRelay.h"

#include <QMetaObject>

#include <filesystem>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

namespace quarrow::app {

namespace fs = std::filesystem;

/// One post's render from its start to its end. Its registered stop ends it whatever step it is in: the
/// composition's builds and the writer each get the stop through `steps`.
// How long the record of a render waits for the lock of its post's files: a write of the post's own lands in
// a moment, another editor's hold is said.
constexpr double kRecordPatience = 2.0;

struct PostRenderer::Render {
    Id postID;
    ExportPreset preset;
    fs::path folder;
    fs::path part;
    fs::path final;
    std::string fingerprint;
    // Named in the alert when the post's project was left before the render ended.
    std::string description;
    // The post's placeholder texts as of the last moment the model held it, for "post.txt" once it no longer
    // does.
    std::map<std::string, std::string> values;
    ExportWriter writer;
    // Keeps a removal of leftovers off the staged video until the render has ended.
    std::unique_ptr<base::FolderHold> hold;
    std::shared_ptr<TaskHandle::State> state = std::make_shared<TaskHandle::State>();
    RunningWork::Ticket ticket;  // held until the render ends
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

void PostRenderer::projectReplaced() {
    // The renders run on and land in their folders; what they write there once the model no longer holds
    // their posts is taken now.
    noteTexts();
    fingerprints_.clear();
}

void PostRenderer::projectMoved(const ProjectMove&) {
    // Rename is refused while a render runs; Save As and Copy Media leave its folder where it is.
    noteTexts();
    fingerprints_.clear();
}

void PostRenderer::noteTexts() {
    for (const auto& [id, render] : renders_)
        if (holdsPost(*render))
            if (const auto post = postWithID(model_, id)) render->values = PostStore::of(model_).resolved(*post).values;
}

bool PostRenderer::holdsPost(const Render& render) const {
    if (!postWithID(model_, render.postID)) return false;
    const auto folder = model_.postFolders().find(render.postID);
    return folder != model_.postFolders().end() && standardized(folder->second) == standardized(render.folder);
}

PostRenderer& PostRenderer::of(const AppModel& model) { return model.part<PostRenderer>(); }

void PostRenderer::renderVideo(const Id& postID) {
    if (renders_.contains(postID)) return;
    const auto post = postWithID(model_, postID);
    if (!post || !post->presetID) return;
    const auto preset = ExportPreset::named(*post->presetID);
    if (!preset) return;

    auto& store = PostStore::of(model_);
    auto render = std::make_shared<Render>();
    render->postID = postID;
    render->preset = *preset;
    render->folder = AppSettings::prepare(store.folder(*post));
    render->part = render->folder / kStagedPostVideo;
    render->hold = std::make_unique<base::FolderHold>(render->folder);
    render->final = render->folder / "video.mp4";
    render->fingerprint = sourceFingerprint(*post);
    render->description = "the " + std::string(title(post->platform)) + " video of \u201c" + post->name + "\u201d";
    render->values = store.resolved(*post).values;
    render->writer = writer_ ? writer_ : exporterWriter();

    auto errors = model_.renderErrors();
    errors.erase(postID);
    model_.setRenderErrors(std::move(errors));
    auto progress = model_.renderProgress();
    progress[postID] = 0;
    model_.setRenderProgress(std::move(progress));
    RunningTask registered;
    registered.kind = WorkKind::postRender;
    registered.key = postID;
    registered.reads = projectFiles(model_);
    registered.writes = {render->folder};
    registered.stop = [handle = TaskHandle(render->state)] { handle.cancel(); };
    render->ticket = RunningWork::of(model_).add(std::move(registered));
    renders_[postID] = render;

    // What the video is made of is read now; a composition that is ready (or fails) at once is taken on the
    // next turn of the event loop, so that the render runs for as long as it is listed.
    auto returned = std::make_shared<bool>(false);
    postComposition(
        model_, *post, render->preset, [render](const TaskHandle& step) { render->add(step); },
        [this, render, returned](TaskResult<BuiltComposition> built) {
            if (*returned) return write(render, std::move(built));
            auto result = std::make_shared<TaskResult<BuiltComposition>>(std::move(built));
            QMetaObject::invokeMethod(
                &model_, [this, render, result] { write(render, std::move(*result)); }, Qt::QueuedConnection);
        });
    *returned = true;
}

void PostRenderer::write(const std::shared_ptr<Render>& render, TaskResult<BuiltComposition> built) {
    if (built.cancelled() || render->stopped()) return end(render, std::nullopt);
    if (built.failed())
        return end(render, MediaGate::refusal(built.error(), "the video was not rendered")
                               .value_or(Exporter::describe(built.error()).value_or("Export failed")));

    render->relay = std::make_shared<ProgressRelay>(&model_, [this, id = render->postID](double fraction) {
        // A report still on its way after the render ended finds no entry and is dropped.
        auto progress = model_.renderProgress();
        const auto entry = progress.find(id);
        if (entry == progress.end()) return;
        entry->second = fraction;
        model_.setRenderProgress(std::move(progress));
    });
    auto work = [composition = std::move(built.value()), preset = render->preset, part = render->part,
                 folder = render->folder, writer = render->writer, report = render->relay->callback(),
                 renderStop = render->state->stop.get_token()](std::stop_token poolStop) {
        // What the render took goes back once its frames have gone, however it ends.
        keepLargeBlocksApart();
        const GiveBackFreedMemory giveBack;
        // Stopped by cancelRender through the render's handle, or by quitting through the pool's.
        std::stop_source stop;
        const std::stop_callback byRender(renderStop, [&stop] { stop.request_stop(); });
        const std::stop_callback byPool(poolStop, [&stop] { stop.request_stop(); });
        // What a render of the post that died left, its writer's part file too, goes before this one writes.
        std::error_code ignored;
        fs::remove(part, ignored);
        base::removeLeftovers(folder);
        writer(composition, preset, part, {}, report, stop.get_token());
    };
    render->add(startTask(WorkPool::longWork, &model_, std::move(work), [this, render](TaskResult<void> result) {
        if (result.ok()) return place(render);
        // A writer that fails because it was stopped ended by the stop, as any task asked to stop.
        if (result.cancelled() || render->stopped()) return end(render, std::nullopt);
        end(render, MediaGate::refusal(result.error(), "the video was not rendered")
                        .value_or(Exporter::describe(result.error()).value_or("Export failed")));
    }));
}

void PostRenderer::place(const std::shared_ptr<Render>& render) {
    // The move replaces the earlier video in one step: a failed move leaves it, and its record, as they were.
    std::error_code error;
    fs::rename(render->part, render->final, error);
    if (error) return end(render, "Couldn't put the video in the post's folder: " + error.message());
    // Ended once its record is in the post's file.
    if (!holdsPost(*render)) return recordInFolder(render);
    record(*render);
    end(render, std::nullopt);
}

void PostRenderer::record(const Render& render) {
    const Id& id = render.postID;
    editPost(model_, id, [&](PublishPost& post) {
        post.videoFile = render.final.filename().string();
        post.renderedAt = base::Date::now();
        post.renderedFrom = render.fingerprint;
    });
    const auto post = postWithID(model_, id);
    PostStore::of(model_).writePost(*post);
    model_.showToast("Rendered the " + std::string(title(post->platform)) + " video");
    // A render started where the post's facts were never worked out this run (the launch options) would
    // leave "post.txt" without them; the facts run writes the post again with them.
    if (!model_.postFacts().contains(id) && !model_.postFactsLoading().contains(id)) refreshFacts(model_, id);
}

void PostRenderer::recordInFolder(const std::shared_ptr<Render>& render) {
    // The project the render started in was left (New, Open, Save As): its post lives on in its folder only,
    // and the record goes there, so that the video and "post.json" agree when that project is opened again.
    // Written on the pool, where it may wait a moment for a write of the post of this window's own.
    RunningTask task;
    task.kind = WorkKind::postWrite;
    task.writes = {render->folder};
    auto ticket = RunningWork::of(model_).add(std::move(task));
    startTask(
        WorkPool::fileWrites, &model_,
        [folder = render->folder, video = render->final.filename().string(), renderedAt = base::Date::now(),
         fingerprint = render->fingerprint, values = render->values](std::stop_token) {
            PostStore::withPostLock(
                folder,
                [&] {
                    const PublishPost stored = PublishPost::decode(base::readFile(folder / "post.json"));
                    PublishPost post = stored;
                    post.videoFile = video;
                    post.renderedAt = renderedAt;
                    post.renderedFrom = fingerprint;
                    // The record alone: what another window or a newer version put in the file stays.
                    post.writeFiles(folder, stored, [&](const PublishPost& shown) {
                        const ResolvedPost texts = PostStore::resolvedWith(shown, values);
                        return shown.plainText(texts.title, texts.text, texts.values);
                    });
                },
                kRecordPatience);
        },
        [this, ticket, render](TaskResult<void> result) mutable {
            ticket.reset();
            // A post deleted meanwhile took its folder with it and asked its render to stop: nothing to say.
            if (result.failed() && !render->stopped())
                model_.setError("Couldn't save", "Couldn't record " + render->description +
                                                     " in its post: " + result.errorMessage() + ". The video is " +
                                                     homeAbbreviated(render->final) + ".");
            end(render, std::nullopt);
        });
}

void PostRenderer::end(const std::shared_ptr<Render>& render, const std::optional<std::string>& error) {
    if (render->relay) render->relay->close();
    const Id& id = render->postID;
    std::error_code ignored;
    fs::remove(render->part, ignored);
    render->hold.reset();
    if (error && !render->stopped() && !holdsPost(*render)) {
        // Its post is no longer shown: the one alert tells what became of it.
        model_.setError("Couldn't render", "Couldn't render " + render->description + ": " + *error);
    } else if (error) {
        auto errors = model_.renderErrors();
        errors[id] = *error;
        model_.setRenderErrors(std::move(errors));
    }
    if (const auto entry = renders_.find(id); entry != renders_.end() && entry->second == render) renders_.erase(entry);
    auto progress = model_.renderProgress();
    progress.erase(id);
    model_.setRenderProgress(std::move(progress));
    render->state->finished = true;
    render->ticket.reset();
}

void PostRenderer::cancelRender(const Id& postID) {
    if (const auto render = renders_.find(postID); render != renders_.end()) TaskHandle(render->second->state).cancel();
}

bool PostRenderer::rendering(const Id& postID) const { return renders_.contains(postID); }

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

std::map<PostRenderer::Id, std::string> PostRenderer::followMedia(const ProjectMove& move,
                                                                  const std::map<Id, std::string>& from) {
    std::map<Id, std::string> after;
    if (move.media.empty()) return after;
    const ProjectDocument moved = projectDocument(model_, false).relocating(move.media);
    const auto& timelines = TimelineSet::of(model_);
    const auto movedFingerprint = [&](PublishPost post) {
        if (post.source.kind == PublishPost::Source::Kind::clip)
            if (auto to = move.movedMedia(post.source.path)) post.source.path = std::move(*to);
        return app::sourceFingerprint(moved, post, timelines.timelineID(post));
    };
    for (const auto& [id, render] : renders_) {
        const auto post = postWithID(model_, id);
        if (post && render->fingerprint == sourceFingerprint(*post)) render->fingerprint = movedFingerprint(*post);
    }
    for (const auto& post : model_.posts()) {
        const auto matched = from.find(post.id);
        if (matched != from.end() && matched->second == sourceFingerprint(post))
            after[post.id] = movedFingerprint(post);
    }
    return after;
}

void PostRenderer::setWriter(ExportWriter writer) { writer_ = std::move(writer); }

}  // namespace quarrow::app
