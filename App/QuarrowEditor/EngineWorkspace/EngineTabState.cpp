#include "EngineWorkspace/EngineTabState.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Support/Scheduler.h"

namespace quarrow::app {

namespace {

// The pause that turns a slider drag or a run of quick edits into one re-tune.
constexpr double kApplyPause = 0.15;

}  // namespace

EngineTabState::EngineTabState(AppModel& model, std::shared_ptr<RideItem> item, Services services, QObject* parent)
    : QObject(parent), model_(model), item_(std::move(item)), services_(std::move(services)) {}

EngineTabState::~EngineTabState() { applyStop_.request_stop(); }

void EngineTabState::start() {
    if (started_) return;
    started_ = true;
    alive_ = std::make_shared<bool>(true);
    const auto& engine = item_->engine();
    seenReading_ = engine != nullptr;
    seenAnalyzedAt_ = engine ? std::optional(engine->analyzedAt) : std::nullopt;
    // The speed source follows the link, the GPS choice and the linked activity's time.
    observe(item_.get(),
            {RideItem::Field::engine, RideItem::Field::link, RideItem::Field::activityGPS,
             RideItem::Field::linkedActivity, RideItem::Field::ride},
            this, [this] {
                if (!started_) return;
                storedReadingChanged();
                updateLoad();
                updateApply();
            });
    updateLoad();
    updateApply();
}

void EngineTabState::stop() {
    if (!started_) return;
    started_ = false;
    disconnect(item_.get(), nullptr, this, nullptr);
    alive_.reset();
    applyStop_.request_stop();
    loadKey_.reset();
    applyKey_.reset();
    ++loadGeneration_;
    ++applyGeneration_;
    pause_.reset();
    retunesRunning_ = 0;
    set(Field::working, working_, false);
    setReady(false);
    setShowPin(false);
    setProfile(std::nullopt);
    setTuning(EngineTuning{});
}

void EngineTabState::setProfile(std::optional<EngineProfile> profile) {
    if (set(Field::profile, profile_, std::move(profile))) updateApply();
}

void EngineTabState::setTuning(EngineTuning tuning) {
    if (set(Field::tuning, tuning_, std::move(tuning))) updateApply();
}

bool EngineTabState::storedMatchesCopy() const {
    const auto& engine = item_->engine();
    return engine && profile_ && engine->profile == *profile_ && engine->tuning == tuning_ &&
           EngineAnalysis::SpeedSource::same(engine->speedFrom, item_->speedSource());
}

EngineTabState::LoadKey EngineTabState::loadKey() const {
    const auto& engine = item_->engine();
    return {item_->id(), engine ? std::optional(engine->profile.id) : std::nullopt};
}

EngineTabState::ApplyKey EngineTabState::applyKey() const { return {profile_, tuning_, ready_, item_->speedSource()}; }

void EngineTabState::updateLoad() {
    if (!started_) return;
    const LoadKey key = loadKey();
    if (loadKey_ && *loadKey_ == key) return;
    loadKey_ = key;
    load();
}

void EngineTabState::load() {
    const auto generation = ++loadGeneration_;
    setReady(false);
    const auto& engine = item_->engine();
    setProfile(engine ? std::optional(engine->profile) : std::nullopt);
    setTuning(engine ? engine->tuning : EngineTuning{});
    // A ride without a reading never becomes ready.
    if (!profile_ || !services_.evidence) return;
    services_.evidence(*item_, *profile_, [this, alive = std::weak_ptr<bool>(alive_), generation] {
        if (alive.expired() || generation != loadGeneration_) return;
        const auto cached = services_.cachedRide ? services_.cachedRide() : std::nullopt;
        setReady(cached == item_->id());
    });
}

void EngineTabState::updateApply() {
    if (!started_) return;
    const ApplyKey key = applyKey();
    if (applyKey_ && *applyKey_ == key) return;
    applyKey_ = key;
    // A new key supersedes the running apply: its pause ends unheeded and its re-tune is asked to stop.
    applyStop_.request_stop();
    applyStop_ = std::stop_source();
    const auto generation = ++applyGeneration_;
    if (!ready_ || !profile_ || !item_->engine() || storedMatchesCopy()) {
        pause_.reset();
        return;
    }
    const auto applyNow = [this, alive = std::weak_ptr<bool>(alive_), generation] {
        if (alive.expired() || generation != applyGeneration_) return;
        apply();
    };
    // The change is the rider's from now on: a quit within the pause starts the retune at once and waits for it
    // rather than drop it. Nothing stops the pause itself: what would stop a retune stops the one it starts. One
    // registration for a run of edits.
    if (!pause_) {
        RunningTask pause;
        pause.kind = WorkKind::engineRetune;
        pause.writes = {model_.settings().projectFolder(model_.projectURL())};
        pause.quitWaits = true;
        pause_ = RunningWork::of(model_).add(std::move(pause));
    }
    pause_->finishNow = applyNow;
    model_.scheduler().after(kApplyPause, this, applyNow);
}

void EngineTabState::apply() {
    // Once: the pause's end and a quit's hurry both come here.
    if (!pause_) return;
    pause_.reset();
    if (!services_.retune || !profile_) return;
    ++retunesRunning_;
    set(Field::working, working_, true);
    services_.retune(*item_, *profile_, tuning_, applyStop_.get_token(), [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        retunesRunning_ = std::max(0, retunesRunning_ - 1);
        set(Field::working, working_, retunesRunning_ > 0);
    });
}

void EngineTabState::storedReadingChanged() {
    const auto& engine = item_->engine();
    const bool has = engine != nullptr;
    const auto at = has ? std::optional(engine->analyzedAt) : std::nullopt;
    if (has == seenReading_ && at == seenAnalyzedAt_) return;
    seenReading_ = has;
    seenAnalyzedAt_ = at;
    if (!engine) return;
    if (!profile_ || *profile_ != engine->profile) setProfile(engine->profile);
    if (tuning_ != engine->tuning) setTuning(engine->tuning);
}

}  // namespace quarrow::app
