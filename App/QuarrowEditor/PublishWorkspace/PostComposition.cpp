#include "PublishWorkspace/PostComposition.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/CompareComposition.h"
#include "PublishWorkspace/PostBinding.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Project/Ride.h"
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

// The ride with the horizon track that its item's read brought, when the lock is on and the ride was taken
// before the track was read: only the track comes in, nothing else of the item as it is now.
std::shared_ptr<const Ride> levelled(std::shared_ptr<const Ride> ride, const RideItem& item,
                                     const ImageAdjustments& adjust) {
    if (adjust.horizon <= 0 || ride->extras().horizon || !item.horizon()) return ride;
    RideExtras extras = ride->extras();
    extras.horizon = item.horizon();
    return ride->with(std::move(extras));
}

// A clip post's video as the model has it when the render starts.
struct ClipValues {
    std::shared_ptr<RideItem> item;  // whose horizon read the build waits for
    std::shared_ptr<const Ride> ride;
    double start = 0;
    double end = 0;
    OverlayConfig overlay;
    Framing framing;
    ImageAdjustments adjust;
    std::vector<TextOverlay> texts;
};

void buildClip(AppModel& model, ClipValues values, const ExportPreset& preset, const Started& started,
               const Done& done) {
    values.ride = levelled(std::move(values.ride), *values.item, values.adjust);
    values.item.reset();
    started(startTask(
        WorkPool::longWork, &model,
        [values = std::move(values), preset](std::stop_token) {
            return CompositionFactory::single(values.ride, values.start, values.end - values.start, values.overlay,
                                              preset.size(), preset.maxFPS, preset.safeInsets, values.framing,
                                              values.adjust, std::nullopt, values.texts, std::nullopt);
        },
        done));
}

// A comparison post's video as the model has it when the render starts: the pair and what lines it up, and
// the values of the comparison, whose alignment is set once it is known.
struct CompareStart {
    CompareAlignmentInputs alignment;
    CompareValues values;
    std::shared_ptr<RideItem> a;  // whose horizon reads the build waits for
    std::shared_ptr<RideItem> b;
};

void buildCompare(AppModel& model, CompareStart start, const ExportPreset& preset, const Started& started,
                  const Done& done) {
    start.values.a = levelled(std::move(start.values.a), *start.a, start.values.adjustments.first);
    start.values.b = levelled(std::move(start.values.b), *start.b, start.values.adjustments.second);
    auto aligned = [&model, values = std::move(start.values), preset, started,
                    done](TaskResult<std::optional<RideAlignment>> result) mutable {
        if (result.cancelled()) return done(TaskResult<BuiltComposition>::stopped());
        if (result.failed()) return done(TaskResult<BuiltComposition>::failure(result.error()));
        if (!result.value()) return done(failure("Mark where the rides line up in Compare first."));
        values.alignment = std::move(*result.value());
        started(startTask(
            WorkPool::longWork, &model,
            [inputs = compareInputs(std::move(values), preset, preset.size())](std::stop_token) {
                return buildComparison(inputs);
            },
            done));
    };
    // The follow reads the rides' series, which a horizon track leaves as they are.
    if (const TaskHandle follow = compareAlignment(start.alignment, &model, std::move(aligned))) started(follow);
}

}  // namespace

void postComposition(AppModel& model, const PublishPost& post, const ExportPreset& preset, Started started, Done done) {
    if (!started) started = [](const TaskHandle&) {};
    TimelineSet& set = TimelineSet::of(model);
    const base::Uuid timelineID = set.timelineID(post);
    // Everything the video is made of is read here, now; the horizon reads only add the tracks the rides lack.
    switch (post.source.kind) {
    case PublishPost::Source::Kind::timeline:
        set.montage(timelineID, preset, std::move(done));
        return;
    case PublishPost::Source::Kind::clip: {
        const ProjectTimeline timeline = set.timelineState(timelineID).value_or(set.currentTimeline());
        const auto item = rideOfClip(model, post.source.path);
        if (!item) return done(failure("This post's ride isn't in the project any more."));
        ClipValues values{item,
                          item->ride(),
                          post.source.start,
                          post.source.end,
                          timeline.overlay,
                          item->framings()[preset.size()],
                          set.adjustments(*item),
                          {}};
        if (const auto texts = timeline.texts.find(item->id()); texts != timeline.texts.end())
            values.texts = texts->second;
        set.loadHorizons({item->id()}, [&model, values = std::move(values), preset, started = std::move(started),
                                        done = std::move(done)] { buildClip(model, values, preset, started, done); });
        return;
    }
    case PublishPost::Source::Kind::compare: {
        const ProjectTimeline timeline = set.timelineState(timelineID).value_or(set.currentTimeline());
        const auto pair = comparePairItems(model);
        auto alignment = compareAlignmentInputs(model);
        auto values = compareValues(model, RideAlignment());
        if (!pair || !alignment || !values) return done(failure("Pick rides A and B in Compare first."));
        values->overlay = timeline.overlay;
        CompareStart start{std::move(*alignment), std::move(*values), pair->a, pair->b};
        set.loadHorizons({pair->a->id(), pair->b->id()},
                         [&model, start = std::move(start), preset, started = std::move(started),
                          done = std::move(done)] { buildCompare(model, start, preset, started, done); });
        return;
    }
    }
}

}  // namespace quarrow::app
