#include "EngineWorkspace/EngineQueue.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "EngineWorkspace/EngineProgress.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/MessageText.h"

#include <algorithm>
#include <optional>
#include <stop_token>

namespace quarrow::app {

namespace {

constexpr double kReadingShare = 0.95;  // tracking and landing report nothing

struct Reading {
    std::shared_ptr<const EngineEvidence> evidence;
    std::shared_ptr<const EngineAnalysis> analysis;
};

bool hasJob(const std::vector<EngineJob>& jobs, const base::Uuid& id) {
    return std::any_of(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == id; });
}

}  // namespace

std::vector<EngineProfile> bikeChoices(const AppModel& model) {
    // A bike a newer version changed beyond what this one reads cannot be read with: its engine is unknown here.
    std::vector<EngineProfile> choices = model.settings().bikesReadWhole();
    if (const auto& bike = model.projectBike();
        bike && std::none_of(choices.begin(), choices.end(), [&](const EngineProfile& b) { return b.id == bike->id; }))
        choices.insert(choices.begin(), *bike);
    return choices;
}

void askToAnalyzeEngine(AppModel& model, const std::vector<std::shared_ptr<RideItem>>& rides) {
    if (rides.empty()) return;
    EngineSheetRequest request;
    for (const auto& ride : rides) request.rides.push_back(ride->id());
    model.setEngineSheet(std::move(request));
}

EngineQueue::EngineQueue(AppModel& model) : model_(model), reader_(EngineReader::library()) {}

EngineQueue::~EngineQueue() = default;

void EngineQueue::projectReplaced() {
    // Readings of the old project's rides have nowhere to land: the session has stopped the runner through
    // the register, and the project's fields go with their rows.
}

void EngineQueue::projectMoved(const ProjectMove&) {
    // Renames and media copies wait for the readings; after a Save As they land in the project's new folder.
}

EngineQueue& EngineQueue::of(const AppModel& model) { return model.part<EngineQueue>(); }

void EngineQueue::setReader(EngineReader reader) { reader_ = std::move(reader); }

void EngineQueue::analyzeEngine(const std::vector<Id>& rides, const EngineProfile& bike) {
    model_.setProjectBike(bike);
    auto jobs = model_.engineJobs();
    for (const auto& id : rides) {
        if (hasJob(jobs, id)) continue;
        const auto item = model_.item(id);
        if (!item) continue;
        jobs.push_back({id, item->ride()->name(), bike, 0});
    }
    model_.setEngineJobs(std::move(jobs));
    if (runner_) return;
    auto runner = std::make_shared<TaskHandle::State>();
    runner_ = runner;
    RunningTask registered;
    registered.kind = WorkKind::engineReading;
    // Each reading is saved into the project's folder as it lands.
    registered.writes = {model_.settings().projectFolder(model_.projectURL())};
    registered.stop = [this] { stop(); };
    ticket_ = RunningWork::of(model_).add(std::move(registered));
    next(runner);
}

void EngineQueue::stop() {
    if (runner_) TaskHandle(runner_).cancel();
    runner_.reset();
    ticket_.reset();
    model_.setEngineJobs({});
}

void EngineQueue::next(const Runner& runner) {
    if (runner->stop.stop_requested() || model_.engineJobs().empty()) return finish(runner);
    const EngineJob job = model_.engineJobs().front();
    run(job, runner, [this, runner, id = job.id] {
        auto jobs = model_.engineJobs();
        std::erase_if(jobs, [&](const EngineJob& j) { return j.id == id; });
        model_.setEngineJobs(std::move(jobs));
        next(runner);
    });
}

void EngineQueue::finish(const Runner& runner) {
    runner->finished = true;
    // A stop followed by new jobs may have started another runner meanwhile: it stays.
    if (runner_ != runner) return;
    runner_.reset();
    ticket_.reset();
}

void EngineQueue::run(const EngineJob& job, const Runner& runner, Done done) {
    const auto item = model_.item(job.id);
    if (!item) return done();
    const std::shared_ptr<const Ride> ride = item->gpsRide();
    const auto speedFrom = item->speedSource();
    const EngineTuning tuning = item->engine() ? item->engine()->tuning : EngineTuning{};
    const auto origin = WorkOrigin::of(model_);

    auto progress = std::make_shared<EngineProgress>(
        &model_, [this, id = job.id](double fraction) { setEngineProgress(id, fraction); });
    auto work = [reader = reader_, ride, bike = job.bike, speedFrom, tuning, report = progress->callback(),
                 runnerStop = runner->stop.get_token()](std::stop_token own) {
        // Stopping the queue reaches the reading as well as a stop of this task itself.
        std::stop_source stop;
        std::stop_callback byRunner(runnerStop, [&stop] { stop.request_stop(); });
        std::stop_callback byTask(own, [&stop] { stop.request_stop(); });
        Reading reading;
        reading.evidence = reader.readEvidence(
            *ride, bike, true, speedFrom,
            [&report](double share) { report(kReadingShare * std::clamp(share, 0.0, 1.0)); }, stop.get_token());
        base::throwIfStopped(stop.get_token());
        EngineAnalysis analysis = reader.track(*reading.evidence, bike, tuning);
        analysis.clip = reader.clip(*ride);
        reading.analysis = std::make_shared<const EngineAnalysis>(std::move(analysis));
        return reading;
    };
    startTask(
        WorkPool::longWork, &model_, std::move(work),
        [this, job, runner, progress, origin, done = std::move(done)](TaskResult<Reading> result) {
            progress->close();
            // A stopped queue, a replaced project or a ride that left it takes nothing in.
            const auto target = model_.item(job.id);
            if (result.cancelled() || runner->stop.stop_requested() || !target ||
                model_.projectGeneration() != origin.projectGeneration)
                return done();
            const std::string name = target->ride()->name();
            if (!origin.holds(model_)) {
                model_.setError(
                    "Didn't keep the engine sound",
                    "An undo changed the project while the engine sound of " + name + " was read. Analyze it again.");
                return done();
            }
            if (result.failed()) {
                // A file that holds another recording now was said where its ride went aside: nothing of it lands.
                if (!MediaGate::refusal(result.error(), {}))
                    model_.setError("Couldn't read the engine sound", name + ": " + asSentence(result.errorMessage()));
                return done();
            }
            const Reading& reading = result.value();
            target->setEngine(reading.analysis);
            model_.setEngineEvidence(AppModel::Evidence{job.id, reading.evidence});
            saveEngine(model_, *target);
            auto lanes = model_.visibleLanes();
            lanes.insert({DataLaneKind::rpm, DataLaneKind::gear});
            model_.setVisibleLanes(std::move(lanes));
            model_.showToast("Read the engine sound of " + name);
            done();
        });
}

void EngineQueue::setEngineProgress(const Id& id, double fraction) {
    auto jobs = model_.engineJobs();
    const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const EngineJob& j) { return j.id == id; });
    if (job == jobs.end()) return;
    job->progress = fraction;
    model_.setEngineJobs(std::move(jobs));
}

}  // namespace quarrow::app
