// The Engine tab's state bound to the model's evidence slot, apart from the state itself so that tests of
// the state link without the slot.
#include "ApplicationModel/AppModel.h"
#include "EngineWorkspace/EngineEvidenceSlot.h"
#include "EngineWorkspace/EngineTabState.h"

namespace quarrow::app {

EngineTabState::Services EngineTabState::modelServices(AppModel& model) {
    Services services;
    services.evidence = [&model](const RideItem& ride, const EngineProfile& bike, std::function<void()> done) {
        EngineEvidenceSlot::of(model).evidence(ride, bike, [done = std::move(done)](auto) { done(); });
    };
    services.retune = [&model](const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning,
                               std::stop_token caller, std::function<void()> done) {
        EngineEvidenceSlot::of(model).retune(ride, bike, tuning, std::move(caller), std::move(done));
    };
    services.cachedRide = [&model]() -> std::optional<base::Uuid> {
        if (const auto& cached = model.engineEvidence()) return cached->first;
        return std::nullopt;
    };
    return services;
}

}  // namespace quarrow::app
