#include "PublishWorkspace/PostFacts.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PlaceNames.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Publish/RouteStats.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "Support/BackgroundTask.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <set>

namespace quarrow::app {
namespace {

using Kind = PublishPost::Source::Kind;

ProjectTimeline timelineOf(const AppModel& model, const PublishPost& post) {
    const auto& timelines = TimelineSet::of(model);
    return timelines.timelineState(timelines.timelineID(post)).value_or(timelines.currentTimeline());
}

// The montage schedule a timeline's video is cut to: the working fields for the active timeline, its own
// song and transitions for a parked one.
MontageTiming scheduleOf(const AppModel& model, const ProjectTimeline& timeline) {
    const auto& timelines = TimelineSet::of(model);
    if (timeline.id == model.activeTimelineID()) {
        return MontageTiming(timelines.timelineDurations(), timelines.workingTransitions());
    }
    const auto transitions = timeline.transitions();
    return MontageTiming(timelines.durations(timeline.clips, transitions, timeline.music, timeline.musicSettings),
                         transitions);
}

bool sameSource(const AppModel& model, const PublishPost& a, const PublishPost& b) {
    if (a.source.kind != b.source.kind) return false;
    switch (a.source.kind) {
    case Kind::clip:
        return a.source == b.source;
    case Kind::compare:
        return true;
    case Kind::timeline: {
        const auto& timelines = TimelineSet::of(model);
        return timelines.timelineID(a) == timelines.timelineID(b);
    }
    }
    return false;
}

// One stretch as the worker reads it: the effective ride as it was when the run started.
struct Stretch {
    std::shared_ptr<const Ride> ride;
    ClosedRange range;
};

void addActivityStats(RideFacts& facts, const std::vector<Stretch>& stretches) {
    for (const auto metric :
         {ActivityMetric::power, ActivityMetric::heartRate, ActivityMetric::cadence, ActivityMetric::temperature}) {
        double seconds = 0;
        double weighted = 0;
        std::optional<double> largest;
        for (const auto& stretch : stretches) {
            const auto found = stats(stretch.ride->extras(), metric, {stretch.range});
            if (!found) continue;
            const double length = stretch.range.upper - stretch.range.lower;
            seconds += length;
            weighted += length * found->average;
            largest = std::max(largest.value_or(found->max), found->max);
        }
        if (!(seconds > 0)) continue;
        const double average = weighted / seconds;
        switch (metric) {
        case ActivityMetric::power:
            facts.avgPower = average;
            facts.maxPower = largest;
            break;
        case ActivityMetric::heartRate:
            facts.avgHeartRate = average;
            facts.maxHeartRate = largest;
            break;
        case ActivityMetric::cadence:
            facts.avgCadence = average;
            break;
        case ActivityMetric::temperature:
            facts.temperature = average;
            break;
        default:
            break;
        }
    }
}

// The facts of the statistics, and which stretch gave the start's position.
struct Stats {
    RideFacts facts;
    std::optional<std::size_t> placed;
};

// The route and activity statistics: a long ride's series is scanned here, off the GUI thread.
Stats statsOf(const std::vector<Stretch>& stretches) {
    Stats result;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto& series = stretches[i].ride->series();
        if (!series) continue;
        const bool placed = result.facts.start.has_value();
        result.facts.add(stats(*series, stretches[i].range));
        if (!placed && result.facts.start) result.placed = i;
    }
    addActivityStats(result.facts, stretches);
    return result;
}

// The clip's lane of a kind: the camera's, else the activity's, else the engine reading's.
const DataLane* laneOf(const RideItem& item, DataLaneKind kind) {
    for (const auto* lanes : {&item.cameraLanes(), &item.activityLanes(), &item.engineLanes()}) {
        if (const auto lane = lanes->find(kind); lane != lanes->end()) return &lane->second;
    }
    return nullptr;
}

std::optional<double> largestOver(const std::vector<FactRange>& pairs, DataLaneKind kind) {
    std::optional<double> result;
    for (const auto& pair : pairs) {
        const DataLane* lane = laneOf(*pair.item, kind);
        if (!lane) continue;
        if (const auto value = largest(*lane, {{pair.start, pair.end}}))
            result = std::max(result.value_or(*value), *value);
    }
    return result;
}

// Video length, clip count and music, by the post's source.
void addVideoFacts(const AppModel& model, const PublishPost& post, RideFacts& facts) {
    switch (post.source.kind) {
    case Kind::clip:
        facts.videoLength = post.source.end - post.source.start;
        facts.clips = 1;
        break;
    case Kind::compare:
        if (const auto a = model.item(model.compareAID())) facts.videoLength = a->clipEnd() - a->clipStart();
        facts.clips = 2;
        break;
    case Kind::timeline: {
        const auto timeline = timelineOf(model, post);
        if (!timeline.clips.empty()) facts.videoLength = scheduleOf(model, timeline).duration;
        facts.clips = static_cast<int>(timeline.clips.size());
        if (timeline.music) facts.music = timeline.music->url.stem().string();
        break;
    }
    }
}

// One run of `refreshFacts`, kept alive by the continuation that is waited on. Every step after a wait
// first checks that the model is still there; a model gone ends the run without a word.
struct FactsRun : std::enable_shared_from_this<FactsRun> {
    QPointer<AppModel> model;
    base::Uuid postID;
    std::vector<FactRange> pairs;
    RideFacts facts;
    std::function<void()> done;
    std::size_t nextSensors = 0;
    std::optional<std::size_t> placed;  // the pair whose position the place is looked up at

    void start(const PublishPost& post) {
        AppModel& m = *model;
        auto loading = m.postFactsLoading();
        loading.insert(postID);
        m.setPostFactsLoading(std::move(loading));

        pairs = factRanges(m, post);
        std::vector<Stretch> stretches;
        for (const auto& pair : pairs) stretches.push_back({pair.item->ride(), {pair.start, pair.end}});
        startTask(
            WorkPool::interactiveWork, &m,
            [stretches = std::move(stretches)](std::stop_token) { return statsOf(stretches); },
            [self = shared_from_this()](TaskResult<Stats> result) {
                if (result.ok()) {
                    self->facts = std::move(result.value().facts);
                    self->placed = result.value().placed;
                }
                self->stretchesDone();
            });
    }

    void stretchesDone() {
        if (!model) return;
        AppModel& m = *model;
        // The post as it is now: an edit of its source while the statistics ran is a later run's. A post
        // deleted meanwhile has nothing left to show or write.
        const auto post = postWithID(m, postID);
        if (!post) {
            finish();
            return;
        }
        if (!pairs.empty()) {
            const FactRange& first = pairs.front();
            // The date and time are of the ride the place is of, which is read in its zone: the first with GPS,
            // else the first.
            const FactRange& dated = pairs[placed.value_or(0)];
            if (const auto date = dated.item->startDate()) facts.date = *date + dated.start;
            facts.camera = RideFacts::cameraName(first.item->cameraRide()->telemetry().deviceName);
            facts.rideName = first.item->ride()->name();
        }
        if (m.projectURL()) facts.project = m.projectURL()->stem().string();
        addVideoFacts(m, *post, facts);
        publish();
        loadNextSensors();
    }

    // Reads the sensor data of each clip in turn; a read already running elsewhere is waited for, not
    // repeated, and a clip read before is not waited for at all.
    void loadNextSensors() {
        if (!model) return;
        if (nextSensors == pairs.size()) {
            sensorsDone();
            return;
        }
        const auto item = pairs[nextSensors++].item;
        // The item keeps this wait until its read ends; a strong hold of the run, which holds the item, would
        // keep both for good should the read never report (the model gone first).
        item->loadSensors([run = weak_from_this()] {
            if (const auto self = run.lock()) self->loadNextSensors();
        });
    }

    void sensorsDone() {
        facts.maxLean = largestOver(pairs, DataLaneKind::lean);
        facts.peakG = largestOver(pairs, DataLaneKind::gForce);
        publish();
        places();
    }

    void publish() {
        AppModel& m = *model;
        if (!postWithID(m, postID)) return;  // a deleted post's facts are not brought back
        auto all = m.postFacts();
        all[postID] = facts;
        m.setPostFacts(std::move(all));
    }

    void places() {
        AppModel& m = *model;
        const auto post = postWithID(m, postID);
        if (!post || post->startPlace) {
            finish();
            return;
        }
        const auto& posts = m.posts();
        const auto lender = std::find_if(posts.begin(), posts.end(), [&](const PublishPost& other) {
            return other.id != postID && other.startPlace && sameSource(m, *post, other);
        });
        if (lender != posts.end()) {
            editPost(m, postID, [lent = *lender](PublishPost& p) {
                p.startPlace = lent.startPlace;
                p.endPlace = lent.endPlace;
                p.timeZone = lent.timeZone;
            });
            finish();
            return;
        }
        if (!facts.start) {
            finish();
            return;
        }
        lookUpPlaces(m, postID, *facts.start, facts.end, [self = shared_from_this()] {
            if (self->model) self->finish();
        });
    }

    void finish() {
        AppModel& m = *model;
        if (const auto post = postWithID(m, postID)) PostStore::of(m).writePost(*post);
        auto loading = m.postFactsLoading();
        loading.erase(postID);
        m.setPostFactsLoading(std::move(loading));
        if (done) done();
        if (holder) holder->deleteLater();
    }

    // Holds the run while it waits: a child of the model, so that the run goes with the model.
    QPointer<QObject> holder;
};

/// Keeps a facts run alive from its start to its end, and no longer than the model.
struct FactsRunHolder final : QObject {
    FactsRunHolder(AppModel& model, std::shared_ptr<FactsRun> run) : QObject(&model), run(std::move(run)) {}
    std::shared_ptr<FactsRun> run;
};

}  // namespace

std::vector<FactRange> factRanges(const AppModel& model, const PublishPost& post) {
    const bool wholeRides = post.scope == FactScope::ride;
    const auto whole = [](const std::shared_ptr<RideItem>& item) {
        return FactRange{item, 0, item->ride()->duration()};
    };
    std::vector<FactRange> pairs;
    switch (post.source.kind) {
    case Kind::clip:
        if (auto item = rideOfClip(model, post.source.path)) {
            pairs.push_back(wholeRides
                                ? whole(item)
                                : FactRange{item, post.source.start, std::max(post.source.start, post.source.end)});
        }
        break;
    case Kind::compare:
        if (auto a = model.item(model.compareAID())) {
            const auto clip = a->clip();
            pairs.push_back(wholeRides ? whole(a) : FactRange{a, clip.lower, clip.upper});
        }
        break;
    case Kind::timeline: {
        std::set<base::Uuid> used;
        for (const auto& clip : timelineOf(model, post).clips) {
            auto item = model.item(clip.sourceID);
            if (!item) continue;  // a photo, or a ride no longer in the project
            if (!wholeRides) {
                pairs.push_back({item, clip.start, std::max(clip.start, clip.end)});
            } else if (used.insert(item->id()).second) {
                pairs.push_back(whole(item));
            }
        }
        break;
    }
    }
    return pairs;
}

void refreshFacts(AppModel& model, const base::Uuid& postID, std::function<void()> done) {
    const auto post = postWithID(model, postID);
    if (!post) {
        if (done) done();
        return;
    }
    auto run = std::make_shared<FactsRun>();
    run->model = &model;
    run->postID = postID;
    run->done = std::move(done);
    run->holder = new FactsRunHolder(model, run);
    run->start(*post);
}

std::string sourceText(const AppModel& model, const PublishPost::Source& source,
                       const std::optional<base::Uuid>& timelineID) {
    switch (source.kind) {
    case Kind::timeline: {
        const auto id = timelineID.value_or(model.activeTimelineID());
        std::string name = "Timeline";
        if (model.timelines().size() > 1) {
            const auto& all = model.timelines();
            const auto entry =
                std::find_if(all.begin(), all.end(), [&](const ProjectTimeline& t) { return t.id == id; });
            if (entry != all.end()) name = entry->name;
        }
        const auto summary = TimelineSet::of(model).summary(id);
        return name + " · " + countText(summary.clips, "clip") + " · " + TimeFormat::clock(summary.duration);
    }
    case Kind::compare:
        return "Compare · " + model.nameA() + " vs " + model.nameB();
    case Kind::clip: {
        const auto item = rideOfClip(model, source.path);
        const std::string name = item ? item->ride()->name() : std::filesystem::path(source.path).stem().string();
        return name + " · " + TimeFormat::clock(source.start) + "–" + TimeFormat::clock(source.end);
    }
    }
    return {};
}

std::optional<double> videoLength(const AppModel& model, const PublishPost& post) {
    switch (post.source.kind) {
    case Kind::timeline: {
        const auto& timelines = TimelineSet::of(model);
        const auto summary = timelines.summary(timelines.timelineID(post));
        if (summary.clips == 0) return std::nullopt;
        return summary.duration;
    }
    case Kind::clip:
        return post.source.end - post.source.start;
    case Kind::compare: {
        const auto a = model.item(model.compareAID());
        if (!a) return std::nullopt;
        return a->clipEnd() - a->clipStart();
    }
    }
    return std::nullopt;
}

}  // namespace quarrow::app
