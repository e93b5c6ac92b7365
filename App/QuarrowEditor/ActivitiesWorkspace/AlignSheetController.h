#pragma once

#include "ActivitiesWorkspace/AlignCharts.h"
#include "ActivitiesWorkspace/AlignPlacing.h"
#include "ActivitiesWorkspace/AlignState.h"
#include "Support/BackgroundTask.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quarrow::app {

class ActivityItem;
class AppModel;
class RideItem;

/// Starts one run of the sheet off the GUI thread and hands its result to `done` on the GUI thread, unless
/// `guard` is gone by then. Tests give their own to decide when and in which order runs land.
using AlignLaunch = std::function<TaskHandle(const QObject* guard, std::function<AlignOutcome(std::stop_token)> work,
                                             std::function<void(TaskResult<AlignOutcome>)> done)>;
/// Runs on the `longWork` pool.
AlignLaunch longWorkLaunch();

/// The Align Data sheet without its widgets: its state for one clip, the placing runs and what Done and
/// Unlink do. Each run carries a generation: a newer run stops the older and a stale result is dropped, so the
/// sheet always ends on the latest run, and `working` holds until that one lands. A run lands only into the
/// project it started in while the clip is still in it; one overtaken by an undo or redo runs again from what
/// was put back. Destroying the controller (closing the sheet) stops its run. GUI thread only.
class AlignSheetController final : public QObject {
    Q_OBJECT
public:
    AlignSheetController(AppModel& model, std::shared_ptr<RideItem> ride, AlignerCalls calls = AlignerCalls::library(),
                         AlignLaunch launch = longWorkLaunch(), QObject* parent = nullptr);
    ~AlignSheetController() override;

    const AlignState& state() const { return state_; }
    const std::shared_ptr<RideItem>& ride() const { return ride_; }
    AppModel& model() const { return model_; }

    /// The chosen activity when the project still has it.
    std::shared_ptr<ActivityItem> activity() const;
    /// The other clips of this camera placed by its clock or by hand in the chosen activity: those Done can
    /// move along.
    std::vector<std::shared_ptr<RideItem>> others() const;
    /// The overview's clips: the activity's other clips at their links' offsets, this clip last at the sheet's.
    std::vector<ChartClip> overviewClips() const;
    /// The clip's length, by its camera recording.
    double clipDuration() const;
    /// What the clock fix needs to know of the clip and `activity`.
    ClockFacts clockFacts(const ActivityItem& activity) const;

    /// Starts from the clip's link, or, without one, places the clip in the first activity.
    void load();
    /// Recomputes the signals against the chosen activity.
    void loadSignals();
    /// Places the clip automatically or by the whole-activity search; nothing without an activity.
    void place(PlaceMode mode);
    /// Chooses another activity and places the clip in it.
    void chooseActivity(const base::Uuid& id);
    /// A change by hand: a drag, the slider, a step button or a toggle, through the sheet's rules.
    void edit(const std::function<void(AlignState&)>& change);

    /// Closes at once, then commits the link with its corrections and, once that has finished, the GPS choice:
    /// one undo step. Without an activity, or with a clip the project no longer holds, it only closes; an
    /// undo or redo before the commit has finished leaves the GPS choice out.
    void done(const std::function<void()>& close);
    /// Takes the clip's link and the activity's GPS away and closes; not an undo step of its own. Only closes
    /// when the project no longer holds the clip.
    void unlink(const std::function<void()>& close);

Q_SIGNALS:
    /// The state changed; the sheet redraws.
    void changed();

private:
    void run(std::optional<PlaceMode> mode);
    /// The project still holds this sheet's clip (an undo or a reopen may have taken it away).
    bool holdsRide() const;

    AppModel& model_;
    std::shared_ptr<RideItem> ride_;
    AlignerCalls calls_;
    AlignLaunch launch_;
    AlignState state_;
    TaskHandle handle_;
    std::shared_ptr<void> placing_;  // the run's entry in `RunningWork`, until the newest run lands
    std::uint64_t generation_ = 0;
};

}  // namespace quarrow::app
