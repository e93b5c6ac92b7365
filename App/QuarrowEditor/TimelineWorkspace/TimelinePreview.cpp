#include "TimelineWorkspace/TimelinePreview.h"

#include "TimelineWorkspace/TimelineMapping.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/PhotoPreview.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaTime.h"
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"
#include "RideEditor/EditorBuildKey.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <map>

namespace quarrow::app {

TimelinePreview::TimelinePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent)
    : QObject(parent),
      model_(model),
      player_(std::move(player)),
      builder_(&TimelinePreview::build),
      task_(model.scheduler(), this),
      throttle_(model.scheduler()),
      playerSerial_(RedrawThrottle::newSerial()) {}

TimelinePreview::~TimelinePreview() {
    if (player_) player_->pause();
}

BuiltComposition TimelinePreview::build(const TimelineBuildInputs& in) {
    return CompositionFactory::montage(in.segments, in.overlay, in.renderSize, in.preset.maxFPS, in.preset.safeInsets,
                                       in.startFade, in.endFade, in.metrics, in.music, in.musicSettings);
}

void TimelinePreview::setBuilderForTesting(Builder builder) { builder_ = std::move(builder); }

void TimelinePreview::start() {
    if (started_) return;
    started_ = true;
    using M = AppModel::Field;
    // Items come and go with the project's lists; their watches are made again with them.
    auto* itemWatch = new QObject(this);
    const auto watchItems = [this, itemWatch] {
        for (QObject* old : itemWatch->children()) delete old;
        auto* context = new QObject(itemWatch);
        for (const auto& ride : model_.rides()) {
            app::observe(ride.get(), {RideItem::Field::ride, RideItem::Field::adjust}, context,
                         [this] { refreshKey(); });
            app::observe(ride.get(), {RideItem::Field::texts}, context, [this] { applyTexts(); });
        }
        for (const auto& photo : model_.photos()) {
            app::observe(photo.get(), {PhotoItem::Field::adjust}, context, [this] { refreshKey(); });
            app::observe(photo.get(), {PhotoItem::Field::texts}, context, [this] { applyTexts(); });
        }
    };
    app::observe(&model_, {M::rides, M::photos}, this, [this, watchItems] {
        watchItems();
        refreshKey();
        applyTexts();
    });
    watchItems();
    app::observe(&model_,
                 {M::timeline, M::overlay, M::presetID, M::defaultTransition, M::startFade, M::endFade,
                  M::montageMetrics, M::music, M::musicSettings, M::look},
                 this, [this] { refreshKey(); });
    // A clip's titles are its source's: a new source on the timeline, or another selected title, redraws them.
    app::observe(&model_, {M::timeline, M::selectedTextID}, this, [this] { applyTexts(); });
    refreshKey();
}

void TimelinePreview::observe() {
    if (playheadTimer_) return;
    playheadTimer_ = new QTimer(this);
    playheadTimer_->setInterval(static_cast<int>(kPlayheadInterval * 1000));
    connect(playheadTimer_, &QTimer::timeout, this, [this] { followPlayer(); });
    playheadTimer_->start();
}

void TimelinePreview::stopObserving() {
    delete playheadTimer_;
    playheadTimer_ = nullptr;
    if (player_) player_->pause();
}

void TimelinePreview::followPlayer() {
    if (!player_) return;
    const double now = player_->currentTime().seconds();
    set(Field::playhead, playhead_, std::isfinite(now) ? now : 0.0);
}

void TimelinePreview::seek(double seconds, bool pause) {
    if (player_) {
        if (pause) player_->pause();
        player_->seek(media::MediaTime::fromSeconds(seconds, 600), media::MediaTime(), media::MediaTime());
    }
    set(Field::playhead, playhead_, seconds);
}

TimelineBuildKey TimelinePreview::key() const { return timelineBuildKey(model_); }

ExportPreset TimelinePreview::preset() const { return presetOrDefault(model_.presetID()); }

base::Size TimelinePreview::renderSize() const {
    const ExportPreset p = preset();
    return previewRenderSize(p.width, p.height);
}

bool TimelinePreview::hasSegments() const {
    for (const TimelineClip& clip : model_.timeline())
        if (model_.photo(clip.sourceID) || model_.item(clip.sourceID)) return true;
    return false;
}

void TimelinePreview::refreshKey() {
    TimelineBuildKey key = this->key();
    if (asked_ && *asked_ == key) return;
    asked_ = std::move(key);
    const std::uint64_t generation = ++generation_;
    if (!hasSegments()) {
        // Nothing to wait for: the picture goes at once.
        task_.reset();
        empty();
        set(Field::building, building_, false);
        return;
    }
    // Busy from the moment a build is asked for; a rebuild keeps the old picture meanwhile.
    set(Field::building, building_, true);
    const auto afterPause = [self = QPointer<TimelinePreview>(this), generation] {
        if (self && self->generation_ == generation) self->readSources(generation, 0);
    };
    if (built_) {
        model_.scheduler().after(kRebuildPause, this, afterPause);
    } else {
        afterPause();
    }
}

void TimelinePreview::readSources(std::uint64_t generation, std::size_t next) {
    // The camera sensors of each ride, one after another, when a widget shows motion; then the horizons.
    const auto& clips = model_.timeline();
    if (model_.overlay().needsMotion()) {
        for (; next < clips.size(); ++next) {
            auto ride = model_.item(clips[next].sourceID);
            if (!ride || ride->sensors()) continue;
            ride->loadSensors([self = QPointer<TimelinePreview>(this), generation, next] {
                if (self && self->generation_ == generation) self->readSources(generation, next + 1);
            });
            return;
        }
    }
    std::vector<base::Uuid> sources;
    for (const TimelineClip& clip : clips) sources.push_back(clip.sourceID);
    TimelineSet::of(model_).loadHorizons(sources, [self = QPointer<TimelinePreview>(this), generation] {
        if (self && self->generation_ == generation) self->startBuild(generation);
    });
}

TimelineBuildInputs TimelinePreview::inputs() const {
    TimelineBuildInputs in;
    in.preset = preset();
    in.renderSize = previewRenderSize(in.preset.width, in.preset.height);
    const TimelineSet& set = TimelineSet::of(model_);
    in.segments = set.segments(set.currentTimeline(), in.renderSize);
    in.overlay = model_.overlay();
    in.startFade = model_.startFade();
    in.endFade = model_.endFade();
    in.metrics = model_.montageMetrics();
    in.music = model_.music();
    in.musicSettings = model_.musicSettings();
    return in;
}

void TimelinePreview::startBuild(std::uint64_t generation) {
    (void)generation;
    task_.restart(
        *asked_, 0, WorkPool::interactiveWork,
        [builder = builder_, in = inputs()](std::stop_token stop) -> Result {
            auto composition = std::make_shared<const BuiltComposition>(builder(in));
            base::throwIfStopped(stop);
            return composition;
        },
        [this](TaskResult<Result> result) { finishBuild(std::move(result)); });
}

void TimelinePreview::finishBuild(TaskResult<Result> result) {
    if (result.failed()) {
        set(Field::buildError, buildError_, std::optional<std::string>(result.errorMessage()));
    } else if (result.ok()) {
        install(std::move(result.value()));
    }
    set(Field::building, building_, false);
}

void TimelinePreview::install(Result composition) {
    const bool showing = built_ != nullptr;
    if (player_) {
        double target = keptPlayhead(showing, player_->currentTime().seconds(), composition->duration);
        if (pendingShow_) {
            // The ride moment an effect editor last showed, where the new timing puts it.
            if (const auto shown = timeline::pendingShowTime(
                    model_, timeline::ShownMoment{pendingShow_->clip, pendingShow_->ride}, composition->duration)) {
                target = *shown;
            }
        }
        pendingShow_.reset();
        // The player keeps its rate across the new item and the seek; a play or pause pressed meanwhile stands.
        player_->replaceCurrentItem(composition->makePlayerItem());
        player_->seek(media::MediaTime::fromSeconds(target, 600), media::MediaTime(), media::MediaTime());
        set(Field::playhead, playhead_, target);
    } else {
        pendingShow_.reset();
    }
    set(Field::built, built_, std::move(composition));
    set(Field::buildError, buildError_, std::optional<std::string>());
    writeTexts();
    redraw();
}

void TimelinePreview::empty() {
    if (player_) player_->replaceCurrentItem(std::nullopt);
    set(Field::built, built_, std::shared_ptr<const BuiltComposition>());
    set(Field::playhead, playhead_, 0.0);
}

void TimelinePreview::writeTexts() {
    if (!built_ || !built_->texts) return;
    // The first clip of each source decides its titles, as the montage's spans were keyed.
    std::map<base::Uuid, std::vector<TextOverlay>> table;
    for (const TimelineClip& clip : model_.timeline())
        if (!table.contains(clip.sourceID)) table.emplace(clip.sourceID, model_.texts(clip.sourceID));
    built_->texts->update([table = std::move(table)](const std::optional<base::Uuid>& key) {
        if (!key) return std::vector<TextOverlay>{};
        const auto found = table.find(*key);
        return found != table.end() ? found->second : std::vector<TextOverlay>{};
    });
    built_->texts->setSolid(model_.selectedTextID());
    notify(Field::texts);
}

void TimelinePreview::applyTexts() {
    if (!built_ || !built_->texts) return;
    writeTexts();
    redraw();
}

void TimelinePreview::setFraming(std::size_t clipIndex, const LaneGeometry& lane, const Framing& framing) {
    auto clips = model_.timeline();
    if (clipIndex >= clips.size()) return;
    clips[clipIndex].framings.set(lane.rect.size(), framing);
    model_.setTimeline(std::move(clips));
    lane.framing->setValue(framing);
    redraw();
}

void TimelinePreview::redraw() {
    if (player_) throttle_.request(playerSerial_, player_);
}

}  // namespace quarrow::app
