#pragma once

#include "ApplicationModel/ModelPart.h"
#include "EngineWorkspace/EngineReader.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace quarrow::app {

class AppModel;
class RideItem;

/// The evidence of one ride's engine sound kept in memory (`AppModel::engineEvidence`), so that a change
/// of bike data, reading settings or fixes tracks again at once without decoding the sound, and the
/// retuning built on it. The queue fills the same slot with every finished reading.
///
/// While this part reads a ride's sound it shows the reading in `AppModel::evidenceLoading` (observed):
/// (the ride's id, 0), then the share read in whole-percent steps, then none, whatever the outcome. A
/// newer reading of another ride takes the field over; the older one then neither updates nor clears it,
/// but still fills the slot when it succeeds. Nothing here is saved.
///
/// GUI thread only; the reading and the tracking run on `longWork`, from values taken when they start.
class EngineEvidenceSlot final : public ModelPart {
public:
    using Evidence = std::shared_ptr<const EngineEvidence>;

    explicit EngineEvidenceSlot(AppModel& model);
    ~EngineEvidenceSlot() override;
    static EngineEvidenceSlot& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Hands `done` the ride's evidence fit for tracking with `bike`, once, on the GUI thread:
    /// - the slot's, when it holds this ride and covers the bike (same pulses per revolution, the bike's
    ///   allowed band inside the scored one): as it is when its speed source is the ride's current one
    ///   (both none, or one activity with offsets under 0.05 s apart), else with its speeds taken again
    ///   from the ride's GPS (stored back in the slot; the sound is not read);
    /// - null at once when this part is already reading this ride's sound (this call does not wait);
    /// - else the sound read anew on `longWork` (shown in `evidenceLoading`), stored in the slot, or null
    ///   when the reading failed or the ride has no sound. Failures show no message.
    /// `done` may be empty (the slot is filled all the same); a reading whose ride left the project by the
    /// time it lands fills nothing and hands null.
    void evidence(const RideItem& ride, const EngineProfile& bike, std::function<void(Evidence)> done);

    /// Replaces the ride's reading with one tracked from its evidence (`evidence` above, which may read the
    /// sound first) with `bike` and `tuning`, keeping the reading's `clip` (none when the ride had no
    /// reading), and writes it to its file. Tracking runs on `longWork`. Stops without a change when there
    /// is no evidence, when `caller` was asked to stop before the tracking or before its result lands (a
    /// newer change of the caller supersedes it), or when the ride left the project. No toast, no change
    /// of the visible lanes, the slot left as `evidence` left it. `done` is called once at the end,
    /// whatever the outcome.
    void retune(const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning, std::stop_token caller,
                Done done = {});

    /// The reading calls used from now on (tests script them); `EngineReader::library()` by default.
    void setReader(EngineReader reader);

private:
    AppModel& model_;
    EngineReader reader_;
};

}  // namespace quarrow::app
