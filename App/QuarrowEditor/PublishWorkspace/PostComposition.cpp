#include "PublishWorkspace/PostComposition.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/CompareComposition.h"
#include "PublishWorkspace/PostBinding.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {

namespace {

using Done = std::function<void(TaskResult<BuiltComposition>)>;
using Started = std::function<void(const TaskHandle&)>;

TaskResult<BuiltComposition> failure(std::string reason) {
    return TaskResult<BuiltComposition>::failure(
        std::make_exception_ptr(QuarrowError::exportFailed(std::move(reason))));
}

struct ClipValues {
    std::shared_ptr<const Ride> ride;
    double start = 0;
    double end = 0;
    OverlayConfig overlay;
    Framing framing;
    ImageAdjustments adjust;
    std::vector<TextOverlay> texts;
};

void buildClip(AppModel& model, const PublishPost::Source& source, const ProjectTimeline& timeline,
               const ExportPreset& preset, const Started& started, const Done& done) {
    const auto item = rideOfClip(model, source.path);
    if (!item) return done(failure("This post's ride isn't in the project any more."));
    ClipValues values{item->ride(),
                      source.start,
                      source.end,
                      timeline.overlay,
                      item->framings()[preset.size()],
                      TimelineSet::of(model).adjustments(*item),
                      {}};
    if (const auto texts = timeline.texts.find(item->id()); texts != timeline.texts.end()) values.texts = texts->second;
    started(startTask(
        WorkPool::longWork, &model,
        [values = std::move(values), preset](std::stop_token) {
            return CompositionFactory::single(values.ride, values.start, values.end - values.start, values.overlay,
                                              preset.size(), preset.maxFPS, preset.safeInsets, values.framing,
                                              values.adjust, std::nullopt, values.texts, std::nullopt);
        },
        done));
}

void comparison(AppModel& model, const OverlayConfig& overlay, const ExportPreset& preset, const Started& started,
                const Done& done) {
    if (!model.item(model.compareAID()) || !model.item(model.compareBID()))
        return done(failure("Pick rides A and B in Compare first."));
    auto aligned = [&model, overlay, preset, started, done](TaskResult<std::optional<RideAlignment>> result) {
        if (result.cancelled()) return done(TaskResult<BuiltComposition>::stopped());
        if (result.failed()) return done(TaskResult<BuiltComposition>::failure(result.error()));
        if (!result.value()) return done(failure("Mark where the rides line up in Compare first."));
        auto values = compareValues(model, *result.value());
        if (!values) return done(failure("Pick rides A and B in Compare first."));
        values->overlay = overlay;
        started(startTask(
            WorkPool::longWork, &model,
            [inputs = compareInputs(std::move(*values), preset, preset.size())](std::stop_token) {
                return buildComparison(inputs);
            },
            done));
    };
    if (const TaskHandle follow = compareAlignment(model, &model, std::move(aligned))) started(follow);
}

}  // namespace

void postComposition(AppModel& model, const PublishPost& post, const ExportPreset& preset, Started started, Done done) {
    if (!started) started = [](const TaskHandle&) {};
    TimelineSet& set = TimelineSet::of(model);
    ProjectTimeline timeline = set.timelineState(set.timelineID(post)).value_or(set.currentTimeline());
    switch (post.source.kind) {
    case PublishPost::Source::Kind::timeline:
        set.montage(timeline.id, preset, std::move(done));
        return;
    case PublishPost::Source::Kind::clip: {
        std::vector<base::Uuid> ids;
        if (const auto item = rideOfClip(model, post.source.path)) ids.push_back(item->id());
        set.loadHorizons(
            ids, [&model, source = post.source, timeline = std::move(timeline), preset, started = std::move(started),
                  done = std::move(done)] { buildClip(model, source, timeline, preset, started, done); });
        return;
    }
    case PublishPost::Source::Kind::compare: {
        std::vector<base::Uuid> ids;
        if (model.compareAID()) ids.push_back(*model.compareAID());
        if (model.compareBID()) ids.push_back(*model.compareBID());
        set.loadHorizons(ids, [&model, overlay = timeline.overlay, preset, started = std::move(started),
                               done = std::move(done)] { comparison(model, overlay, preset, started, done); });
        return;
    }
    }
}

}  // namespace quarrow::app
