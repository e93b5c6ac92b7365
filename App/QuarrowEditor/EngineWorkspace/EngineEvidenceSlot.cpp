#include "EngineWorkspace/EngineEvidenceSlot.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineProgress.h"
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
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    const Id id = ride.id();
    const auto generation = model_.projectGeneration();
    evidence(ride, bike, [this, id, bike, tuning, caller, generation, finish](Evidence evidence) {
        const auto item = model_.item(id);
        if (!evidence || caller.stop_requested() || !item) return finish();
        // The reading keeps telling which files it was read from.
        std::optional<EngineAnalysis::Clip> clip = item->engine() ? item->engine()->clip : std::nullopt;
        auto work = [track = reader_.track, evidence, bike, tuning, clip](std::stop_token) {
            auto analysis = std::make_shared<EngineAnalysis>(track(*evidence, bike, tuning));
            analysis->clip = clip;
            return std::shared_ptr<const EngineAnalysis>(std::move(analysis));
        };
        startTask(
            WorkPool::longWork, &model_, std::move(work),
            [this, id, caller, generation, finish](TaskResult<std::shared_ptr<const EngineAnalysis>> result) {
                const auto target = model_.item(id);
                if (!result.ok() || caller.stop_requested() || !target || model_.projectGeneration() != generation)
                    return finish();
                target->setEngine(result.value());
                saveEngine(model_, *target);
                finish();
            });
    });
}

}  // namespace quarrow::app
