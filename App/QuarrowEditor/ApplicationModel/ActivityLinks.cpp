// Activity files coming into the project, the automatic linking of rides to them, and the user's
// corrections of where an activity sits on a ride's clock.

#include "ApplicationModel/ActivityLinks.h"

#include "ApplicationModel/AppModel.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <QPointer>

#include <algorithm>

namespace quarrow::app {

double linkRating(const ActivityAlignment& placement) {
    return (placement.method == ActivityAlignment::Method::cameraClock ? 0.0 : 1.0) + 0.5 * placement.score.value_or(0);
}

std::optional<DataLink> bestLink(
    const std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>>& placements) {
    std::optional<DataLink> kept;
    double keptRating = 0;
    for (const auto& [activityID, placement] : placements) {
        if (!placement) continue;
        const double rating = linkRating(*placement);
        if (!kept || rating > keptRating) {
            kept = DataLink{activityID, *placement};
            keptRating = rating;
        }
    }
    return kept;
}

struct AppModel::ActivityRun {
    std::vector<Path> urls;
    std::size_t next = 0;
    bool added = false;
    std::uint64_t generation = 0;
    Done done;
};

struct AppModel::LinkResult {
    Id ride;
    DataLink link;
};

std::shared_ptr<void> AppModel::openWorkStep() {
    // Everything the work changes becomes one undo step when its last holder lets go.
    ++openWorkSteps_;
    history().beginWork();
    QPointer<AppModel> model(this);
    return std::shared_ptr<void>(nullptr, [model](void*) {
        if (!model) return;
        --model->openWorkSteps_;
        model->history().endWork();
    });
}

std::shared_ptr<ActivityItem> AppModel::activity(const OptionalId& id) const {
    if (!id) return nullptr;
    const auto found =
        std::find_if(activities_.begin(), activities_.end(), [&](const auto& a) { return a->id() == *id; });
    return found != activities_.end() ? *found : nullptr;
}

AppModel::Items<RideItem> AppModel::clips(const ActivityItem& activity) const {
    Items<RideItem> result;
    for (const auto& ride : rides_) {
        if (ride->link() && ride->link()->activityID == activity.id()) result.push_back(ride);
    }
    return result;
}

void AppModel::importActivities(std::vector<Path> urls, Done done) {
    auto run = std::make_shared<ActivityRun>();
    run->urls = storableOnly(std::move(urls));
    run->generation = projectGeneration_;
    run->done = std::move(done);
    importNextActivity(std::move(run));
}

void AppModel::importNextActivity(std::shared_ptr<ActivityRun> run) {
    const auto finish = [&run] {
        if (run->done) run->done();
    };
    if (run->generation != projectGeneration_) return finish();
    while (run->next < run->urls.size()) {
        const Path url = run->urls[run->next++];
        const auto key = standardized(url);
        const bool known = std::any_of(activities_.begin(), activities_.end(),
                                       [&](const auto& a) { return standardized(a->url()) == key; });
        if (known) continue;
        setImporting(importing_ + 1);
        startTask(
            WorkPool::longWork, this,
            [url](std::stop_token) { return std::make_shared<const Activity>(ActivityFile::load(url)); },
            [this, run, url](TaskResult<std::shared_ptr<const Activity>> result) mutable {
                if (run->generation == projectGeneration_) {
                    if (result.ok()) {
                        auto list = activities_;
                        list.push_back(std::make_shared<ActivityItem>(url, result.value(), 0));
                        setActivities(std::move(list));
                        run->added = true;
                    } else if (result.failed()) {
                        setErrorMessage(url.filename().string() + ": " + result.errorMessage());
                    }
                }
                setImporting(std::max(0, importing_ - 1));
                importNextActivity(std::move(run));
            });
        return;
    }
    if (!run->added) return finish();
    Items<RideItem> unlinked;
    for (const auto& ride : rides_) {
        if (!ride->link()) unlinked.push_back(ride);
    }
    autoLink(std::move(unlinked), std::nullopt, std::move(run->done));
}

void AppModel::autoLink(Items<RideItem> rides, OptionalId only, Done done) {
    struct Candidate {
        Id id;
        std::shared_ptr<const Activity> activity;
    };
    struct Input {
        Id id;
        std::shared_ptr<const Ride> camera;
        double clockCorrection = 0;
    };
    std::vector<Candidate> candidates;
    for (const auto& activity : activities_) {
        if (!only || activity->id() == *only) candidates.push_back({activity->id(), activity->activity()});
    }
    if (rides.empty() || candidates.empty()) {
        if (done) done();
        return;
    }
    setAligning(aligning_ + 1);
    std::vector<Input> inputs;
    for (const auto& ride : rides) inputs.push_back({ride->id(), ride->cameraRide(), ride->clockCorrection()});

    startTask(
        WorkPool::longWork, this,
        [inputs = std::move(inputs), candidates = std::move(candidates)](std::stop_token stop) {
            std::vector<LinkResult> results;
            for (const auto& input : inputs) {
                // One signal per ride, whatever the number of candidates.
                const auto signal = ActivityAligner::signal(*input.camera, input.clockCorrection);
                std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>> placements;
                for (const auto& candidate : candidates) {
                    placements.emplace_back(candidate.id, ActivityAligner::align(signal, *candidate.activity, stop));
                }
                if (auto link = bestLink(placements)) results.push_back({input.id, std::move(*link)});
            }
            return results;
        },
        [this, generation = projectGeneration_, done = std::move(done)](TaskResult<std::vector<LinkResult>> result) {
            if (generation == projectGeneration_ && result.ok()) {
                for (const auto& [rideID, link] : result.value()) {
                    const auto ride = item(rideID);
                    const auto linked = activity(link.activityID);
                    if (ride && linked) ride->apply(link, linked->activity(), overlay_.units);
                }
            }
            setAligning(std::max(0, aligning_ - 1));
            if (done) done();
        });
}

void AppModel::refreshActivityLanes() {
    for (const auto& ride : rides_) {
        if (!ride->link()) continue;
        if (const auto linked = activity(ride->link()->activityID)) {
            ride->apply(ride->link(), linked->activity(), overlay_.units);
        }
    }
}

namespace {

bool sameCamera(const RideItem& a, const RideItem& b) {
    return a.cameraRide()->telemetry().deviceName == b.cameraRide()->telemetry().deviceName;
}

}  // namespace

AppModel::Items<RideItem> AppModel::sameCameraClips(const RideItem& ride) const {
    Items<RideItem> result;
    if (!ride.link()) return result;
    for (const auto& other : rides_) {
        if (other.get() == &ride || !other->link() || other->link()->activityID != ride.link()->activityID) continue;
        const auto method = other->link()->alignment.method;
        if (method != ActivityAlignment::Method::cameraClock && method != ActivityAlignment::Method::manual) continue;
        if (sameCamera(*other, ride)) result.push_back(other);
    }
    return result;
}

AppModel::Items<RideItem> AppModel::sameCameraClipsWithoutGPS(const RideItem& ride) const {
    Items<RideItem> result;
    for (const auto& other : rides_) {
        if (other.get() != &ride && !other->hasGPSClock() && sameCamera(*other, ride)) result.push_back(other);
    }
    return result;
}

void AppModel::commitAlignment(const std::shared_ptr<RideItem>& ride, Id activityID, ActivityAlignment alignment,
                               bool correctCamera, bool correctActivity, Items<RideItem> alsoShift, Done done) {
    const auto target = activity(activityID);
    if (!target || !ride) {
        if (done) done();
        return;
    }
    // Closed explicitly at the end; should the model go first, the last copy closes it.
    auto bracket = std::make_shared<std::shared_ptr<void>>(openWorkStep());
    const auto units = overlay_.units;
    const double placed = alignment.offset;
    std::optional<double> clock = alignment.clockOffset;

    if (correctActivity && clock) {
        const double d = *clock - placed;
        target->setTimeShift(target->timeShift() + d);
        for (const auto& other : rides_) {
            if (other == ride || !other->link() || other->link()->activityID != activityID) continue;
            DataLink link = *other->link();
            if (link.alignment.clockOffset) *link.alignment.clockOffset -= d;
            other->apply(link, target->activity(), units);
        }
        clock = placed;
    }

    Items<RideItem> moving;
    for (const auto& clip : alsoShift) {
        if (clip && clip->link() && clip->link()->activityID == activityID) moving.push_back(clip);
    }
    const double former =
        ride->link() && ride->link()->activityID == activityID ? ride->link()->alignment.offset : placed;

    Items<RideItem> cameraClips;
    if (correctCamera && !ride->hasGPSClock() && clock) {
        const double e = placed - *clock;
        ride->setClockCorrection(ride->clockCorrection() + e);
        cameraClips = sameCameraClipsWithoutGPS(*ride);
        for (const auto& clip : cameraClips) clip->setClockCorrection(clip->clockCorrection() + e);
        clock = placed;
    }

    ActivityAlignment stored = alignment;
    stored.clockOffset = clock;
    ride->apply(DataLink{activityID, stored}, target->activity(), units);

    auto afterCamera = [this, bracket, activityID, correctActivity, done = std::move(done)]() mutable {
        const auto close = [bracket, done = std::move(done)] {
            bracket->reset();
            if (done) done();
        };
        if (!correctActivity) return close();
        Items<RideItem> unlinked;
        for (const auto& clip : rides_) {
            if (!clip->link()) unlinked.push_back(clip);
        }
        autoLink(std::move(unlinked), activityID, close);
    };

    if (correctCamera) {
        Items<RideItem> relink;
        for (const auto& clip : cameraClips) {
            if (clip->link() && clip->link()->alignment.method == ActivityAlignment::Method::manual) continue;
            clip->apply(std::nullopt, nullptr, units);
            relink.push_back(clip);
        }
        autoLink(std::move(relink), std::nullopt, std::move(afterCamera));
        return;
    }
    for (const auto& clip : moving) {
        DataLink link = *clip->link();
        link.alignment.offset += placed - former;
        link.alignment.method = ActivityAlignment::Method::manual;
        link.alignment.score.reset();
        clip->apply(link, target->activity(), units);
    }
    afterCamera();
}

void AppModel::setTimeShift(const std::shared_ptr<ActivityItem>& target, double seconds, Done done) {
    if (!target) {
        if (done) done();
        return;
    }
    auto bracket = std::make_shared<std::shared_ptr<void>>(openWorkStep());
    const auto units = overlay_.units;
    target->setTimeShift(seconds);
    Items<RideItem> again;
    for (const auto& clip : rides_) {
        const auto& link = clip->link();
        if (!link ||
            (link->activityID == target->id() && link->alignment.method != ActivityAlignment::Method::manual)) {
            again.push_back(clip);
        }
    }
    for (const auto& clip : again) {
        if (clip->link()) clip->apply(std::nullopt, nullptr, units);
    }
    for (const auto& clip : rides_) {
        if (clip->link() && clip->link()->activityID == target->id()) {
            clip->apply(clip->link(), target->activity(), units);
        }
    }
    autoLink(std::move(again), target->id(), [bracket, done = std::move(done)] {
        bracket->reset();
        if (done) done();
    });
}

void AppModel::useActivityGPS(const std::shared_ptr<RideItem>& ride, bool value) {
    if (!ride || ride->activityGPS() == value) return;
    ride->setActivityGPS(value);
    std::string source = "the camera's GPS";
    if (ride->usesActivityGPS()) {
        const auto linked = ride->link() ? activity(ride->link()->activityID) : nullptr;
        source = linked ? linked->url().filename().string() + "'s GPS" : "the activity's GPS";
    }
    showToast(ride->ride()->name() + " now uses " + source);
}

void AppModel::remove(const std::shared_ptr<ActivityItem>& target) {
    if (!target) return;
    for (const auto& clip : rides_) {
        if (!clip->link() || clip->link()->activityID != target->id()) continue;
        clip->apply(std::nullopt, nullptr, overlay_.units);
        if (clip->activityGPS()) clip->setActivityGPS(false);
    }
    auto list = activities_;
    std::erase_if(list, [&](const auto& a) { return a->id() == target->id(); });
    setActivities(std::move(list));
}

}  // namespace quarrow::app
