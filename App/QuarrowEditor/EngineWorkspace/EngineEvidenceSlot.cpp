#include "EngineWorkspace/EngineEvidenceSlot.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "EngineWorkspace/EngineProgress.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "Support/BackgroundTask.h"

#include <optional>
#include <utility>

namespace quarrow::app {

EngineEvidenceSlot::EngineEvidenceSlot(AppModel& model) : model_(model), reader_(EngineReader::library()) {}

EngineEvidenceSlot::~EngineEvidenceSlot() = default;

void EngineEvidenceSlot::projectReplaced() {
    // The session empties the slot; a reading still on its way finds its ride gone and fills nothing.
}

void EngineEvidenceSlot::projectMoved(const ProjectMove&) {}

EngineEvidenceSlot& EngineEvidenceSlot::of(const AppModel& model) { return model.part<EngineEvidenceSlot>(); }

void EngineEvidenceSlot::setReader(EngineReader reader) { reader_ = std::move(reader); }

void EngineEvidenceSlot::evidence(const RideItem& ride, const EngineProfile& bike, std::function<void(Evidence)> done) {
    const Id id = ride.id();
    const auto source = ride.speedSource();
    auto hand = [done = std::move(done)](Evidence evidence) {
        if (done) done(std::move(evidence));
    };

    if (const auto& cached = model_.engineEvidence(); cached && cached->first == id && cached->second->covers(bike)) {
        if (EngineAnalysis::SpeedSource::same(cached->second->speedFrom(), source)) return hand(cached->second);
        // Another speed source needs new speeds only; the scores stay.
        auto derived = EngineSound::withSpeed(*cached->second, ride.gpsRide()->telemetry().gps, source);
        model_.setEngineEvidence(AppModel::Evidence{id, derived});
        return hand(std::move(derived));
    }
    if (const auto& loading = model_.evidenceLoading(); loading && loading->first == id) return hand(nullptr);

    model_.setEvidenceLoading(std::pair{id, 0.0});
    auto progress = std::make_shared<EngineProgress>(&model_, [this, id](double fraction) {
        if (const auto& loading = model_.evidenceLoading(); loading && loading->first == id)
            model_.setEvidenceLoading(std::pair{id, fraction});
    });
    const auto generation = model_.projectGeneration();
    auto work = [reader = reader_, gpsRide = ride.gpsRide(), bike, source,
                 report = progress->callback()](std::stop_token stop) {
        return reader.readEvidence(*gpsRide, bike, true, source, report, std::move(stop));
    };
    startTask(WorkPool::longWork, &model_, std::move(work),
              [this, id, progress, generation, hand = std::move(hand)](TaskResult<Evidence> result) {
                  progress->close();
                  Evidence evidence = result.ok() ? result.value() : nullptr;
                  // The ride's evidence fills the slot even when its caller moved on, unless the ride left.
                  if (model_.projectGeneration() != generation || !model_.item(id)) evidence = nullptr;
                  if (evidence) model_.setEngineEvidence(AppModel::Evidence{id, evidence});
                  if (const auto& loading = model_.evidenceLoading(); loading && loading->first == id)
                      model_.setEvidenceLoading(std::nullopt);
                  hand(std::move(evidence));
              });
}

void EngineEvidenceSlot::retune(const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning,
                                std::stop_token caller, Done done) {
    const Id id = ride.id();
    const auto origin = WorkOrigin::of(model_);
    // Registered from the evidence to the landing; a stop reaches whichever step runs.
    auto stopped = std::make_shared<std::stop_source>();
    auto step = std::make_shared<TaskHandle>();
    auto ticket =
        std::make_shared<RunningWork::Ticket>(RunningWork::of(model_).add(WorkKind::engineRetune, [stopped, step] {
            stopped->request_stop();
            step->cancel();
        }));
    (*ticket)->writes = {model_.settings().projectFolder(model_.projectURL())};
    // The rider's change on its way to the reading's file: a quit waits for it, and names it if it must go first.
    (*ticket)->quitWaits = true;
    auto expected = std::make_shared<std::shared_ptr<void>>(ReadingFiles::of(model_).expect(ride.ride()->name()));
    auto finish = [done = std::move(done), ticket, expected] {
        ticket->reset();
        expected->reset();
        if (done) done();
    };
    evidence(ride, bike, [this, id, bike, tuning, caller, origin, stopped, step, finish](Evidence evidence) {
        const auto item = model_.item(id);
        if (!evidence || caller.stop_requested() || stopped->stop_requested() || !item) return finish();
        // The reading keeps telling which files it was read from, and, where an earlier version did not note it,
        // comes to tell which recording.
        std::optional<EngineAnalysis::Clip> clip = item->engine() ? item->engine()->clip : std::nullopt;
        if (clip && !clip->recording) clip->recording = recordingKey(*item->cameraRide());
        if (clip && !clip->media) clip->media = rideMedia(*item->cameraRide());
        auto work = [track = reader_.track, evidence, bike, tuning, clip](std::stop_token) {
            auto analysis = std::make_shared<EngineAnalysis>(track(*evidence, bike, tuning));
            analysis->clip = clip;
            return std::shared_ptr<const EngineAnalysis>(std::move(analysis));
        };
        *step = startTask(WorkPool::longWork, &model_, std::move(work),
                          [this, id, caller, origin, finish](TaskResult<std::shared_ptr<const EngineAnalysis>> result) {
                              const auto target = model_.item(id);
                              // After an undo or redo the tuning it worked from is not the ride's: landing it would be
                              // a step that empties the redo stack.
                              if (!result.ok() || caller.stop_requested() || !target || !origin.holds(model_))
                                  return finish();
                              target->setEngine(result.value());
                              saveEngine(model_, *target);
                              finish();
                          });
    });
}

}  // namespace quarrow::app
