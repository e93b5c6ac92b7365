#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Observable.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quarrow::app {

class AppModel;
class RideItem;
class Scheduler;
struct RunningTask;

/// The Engine tab's state for one ride, kept while the tab is shown: the working copy of the reading's
/// bike (`profile`) and tuning that every section edits, whether the ride's sound evidence is cached
/// (`ready`), whether a re-tune it started runs (`working`), and the RPM pin editor's value and
/// visibility. It reaches the stored reading only through the model's re-tune:
///
/// - the load runs when the tab is shown and whenever the ride or the stored reading's bike changes: it
///   copies the stored reading's bike and tuning, asks for the ride's evidence and is ready when the
///   model then caches this ride's;
/// - the apply runs whenever the working copy, `ready` or the clip's speed source changes: when the
///   stored reading differs from the copy it waits 0.15 s (a newer change restarts the wait and stops a
///   re-tune under way) and re-tunes; the wait is registered in `RunningWork` as the rider's change on its way
///   to the reading's file, which a quit starts at once (`RunningWork::finishPending`) and waits for;
/// - a new stored reading (another `analyzedAt`: the sheet, a re-tune, undo) becomes the working copy.
///
/// GUI thread only; `stop` (the tab hidden) and destruction drop every continuation.
class EngineTabState final : public QObject, public Observable<EngineTabState> {
    Q_OBJECT
public:
    enum class Field { profile, tuning, ready, working, pinRPM, showPin };

    /// The model operations the tab awaits, replaceable by tests. `done` is called once on the GUI thread.
    struct Services {
        /// Reads or reuses the ride's evidence for the bike; its result is not kept by the tab.
        std::function<void(const RideItem&, const EngineProfile&, std::function<void()> done)> evidence;
        /// Tracks the ride again with the bike and tuning, unless `caller` was asked to stop.
        std::function<void(const RideItem&, const EngineProfile&, const EngineTuning&, std::stop_token caller,
                           std::function<void()> done)>
            retune;
        /// The ride whose evidence the model caches now.
        std::function<std::optional<base::Uuid>()> cachedRide;
    };
    /// The model's evidence slot and re-tune.
    static Services modelServices(AppModel& model);

    EngineTabState(AppModel& model, std::shared_ptr<RideItem> item, Services services, QObject* parent = nullptr);
    ~EngineTabState() override;

    /// The tab is shown: runs the load and watches the ride. Again after `stop`, a fresh start.
    void start();
    /// The tab went away: stops the tasks and forgets the working copy.
    void stop();
    bool started() const { return started_; }

    AppModel& model() const { return model_; }
    const std::shared_ptr<RideItem>& item() const { return item_; }
    const std::optional<EngineProfile>& profile() const { return profile_; }
    const EngineTuning& tuning() const { return tuning_; }
    bool ready() const { return ready_; }
    bool working() const { return working_; }
    double pinRPM() const { return pinRPM_; }
    bool showPin() const { return showPin_; }

    void setProfile(std::optional<EngineProfile> profile);
    void setTuning(EngineTuning tuning);
    /// Copy, change, set.
    template <class Change>
    void editTuning(Change&& change) {
        EngineTuning copy = tuning_;
        std::forward<Change>(change)(copy);
        setTuning(std::move(copy));
    }
    void setPinRPM(double rpm) { set(Field::pinRPM, pinRPM_, rpm); }
    void setShowPin(bool shown) { set(Field::showPin, showPin_, shown); }

    /// Whether the stored reading was made with the working copy and the clip's current speed source.
    bool storedMatchesCopy() const;

Q_SIGNALS:
    void changed(quarrow::app::EngineTabState::Field field);

private:
    struct LoadKey {
        base::Uuid ride;
        std::optional<base::Uuid> bike;
        bool operator==(const LoadKey&) const = default;
    };
    struct ApplyKey {
        std::optional<EngineProfile> profile;
        EngineTuning tuning;
        bool ready = false;
        std::optional<EngineAnalysis::SpeedSource> speedFrom;
        bool operator==(const ApplyKey&) const = default;
    };

    LoadKey loadKey() const;
    ApplyKey applyKey() const;
    void updateLoad();
    void load();
    void updateApply();
    void apply();
    void storedReadingChanged();
    void setReady(bool ready) { set(Field::ready, ready_, ready); }

    AppModel& model_;
    std::shared_ptr<RideItem> item_;
    Services services_;
    bool started_ = false;
    std::optional<EngineProfile> profile_;
    EngineTuning tuning_;
    bool ready_ = false;
    bool working_ = false;
    double pinRPM_ = 0;
    bool showPin_ = false;

    std::optional<LoadKey> loadKey_;
    std::uint64_t loadGeneration_ = 0;
    std::optional<ApplyKey> applyKey_;
    std::uint64_t applyGeneration_ = 0;
    std::stop_source applyStop_;
    std::shared_ptr<RunningTask> pause_;  // registered while a re-tune waits for its pause
    int retunesRunning_ = 0;
    std::optional<base::Date> seenAnalyzedAt_;
    bool seenReading_ = false;
    // Ends every continuation handed out before the last `stop`.
    std::shared_ptr<bool> alive_;
};

}  // namespace quarrow::app
