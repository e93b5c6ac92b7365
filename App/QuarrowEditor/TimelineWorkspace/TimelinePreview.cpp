/*
 * Keeps the montage in the player in step with the model. Changes take one of two paths: those in
 * the build key go through refreshKey() to the pipeline, which reads sources, captures inputs,
 * builds and picks a start time; titles and crop framings are written straight into the
 * composition already built, followed by redraw(). start() sets up the model watches and asks for
 * the first build, while observe() and stopObserving() switch the polling of the player's time on
 * and off. The playhead is shared state, written by polling, seeks, builds and an emptied
 * timeline.
 */
#include "TimelineWorkspace/TimelinePreview.h"

#include "TimelineWorkspace/TimelineMapping.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/KeptPlayheads.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/PhotoPreview.h"
#include "Platform/Media/MediaTime.h"
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"
#include "RideEditor/EditorBuildKey.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace quarrow::app {

TimelinePreview::TimelinePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent)
    : QObject(parent),
      model_(model),
      player_(std::move(player)),
      builder_(&TimelinePreview::build),
      throttle_(model.scheduler()),
      playerSerial_(RedrawThrottle::newSerial()),
      pipeline_(model.scheduler(), player_,
                {.pause = kRebuildPause,
                 .firstAtOnce = true,
                 .prepare = [this](PreviewPipeline::Next next) { readSources(next, 0); },
                 .capture = [this]() -> std::optional<PreviewPipeline::Work> {
                     // Files that changed under the clips' rides and photos are judged first: another recording
                     // never plays under their edits, and goes aside as kept.
                     std::vector<base::Uuid> sources;
                     for (const TimelineClip& clip : model_.timeline())
                         if (std::find(sources.begin(), sources.end(), clip.sourceID) == sources.end())
                             sources.push_back(clip.sourceID);
                     // The inputs are gathered now and held by value, so the body of the returned
                     // work reads no member of the preview; a change made meanwhile needs a new
                     // ask.
                     return [builder = builder_, in = inputs(),
                             judge = MediaGate::of(model_).judgeBefore(sources, this)](std::stop_token stop) {
                         judge(stop);
                         return builder(in);
                     };
                 },
                 .startAt = [this](bool showing, double time,
                                   const BuiltComposition& next) { return startAt(showing, time, next); },
                 .fill = [this](const BuiltComposition& next) { writeTexts(next); },
                 .shown =
                     [this](bool edited) {
                         // The titles were written by fill before the composition showed; an edit
                         // since then is missing from them, so they are written again.
                         if (edited) {
                             writeTexts(*built());
                             redraw();
                         }
                         notify(Field::texts);
                     }}) {
    using P = PreviewPipeline::Field;
    app::observe(&pipeline_, {P::built}, this, [this] { notify(Field::built); });
    app::observe(&pipeline_, {P::pending}, this, [this] { notify(Field::building); });
    app::observe(&pipeline_, {P::buildError}, this, [this] { notify(Field::buildError); });
}

TimelinePreview::~TimelinePreview() {
    // The player is shared and may outlive the preview, so without this it could go on playing.
    if (player_) player_->pause();
}

BuiltComposition TimelinePreview::build(const TimelineBuildInputs& in) {
    return CompositionFactory::montage(in.segments, in.overlay, in.renderSize, in.preset.maxFPS, in.preset.safeInsets,
                                       in.startFade, in.endFade, in.metrics, in.music, in.musicSettings);
}

// The builder is copied when a build's inputs are captured, so a swap counts from the next capture
// on.
void TimelinePreview::setBuilderForTesting(Builder builder) { builder_ = std::move(builder); }

void TimelinePreview::start() {
    if (started_) return;
    started_ = true;
    using M = AppModel::Field;
    // Items come and go with the project's lists; their watches are made again with them.
    auto* itemWatch = new QObject(this);
    const auto watchItems = [this, itemWatch] {
        for (QObject* old : itemWatch->children()) delete old;
        // The item watches of one round share this context; the model watches below hang on the
        // preview itself and last as long as it does.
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
    // Comes last, once the watches are in place: nothing has changed yet, so without this call the
    // first build would wait for an edit.
    refreshKey();
}

void TimelinePreview::observe() {
    if (playheadTimer_) return;
    playheadTimer_ = new QTimer(this);
    playheadTimer_->setInterval(static_cast<int>(kPlayheadInterval * 1000));
    connect(playheadTimer_, &QTimer::timeout, this, [this] { followPlayer(); });
    playheadTimer_->start();
    app::observe(this, {Field::playhead}, this,
                 [this] { KeptPlayheads::of(model_).note(model_.activeTimelineID(), playhead_); });
}

void TimelinePreview::stopObserving() {
    // Polling ends at once, and the playhead keeps its last value until a seek, a build or an
    // emptied timeline sets it.
    delete playheadTimer_;
    playheadTimer_ = nullptr;
    if (player_) player_->pause();
}

void TimelinePreview::followPlayer() {
    if (!player_) return;
    const double now = player_->currentTime().seconds();
    set(Field::playhead, playhead_, std::isfinite(now) ? now : 0.0);
}

// The playhead is set here as well, without waiting for the next timer tick, so it follows a seek
// even with no player or no polling.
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

// Clips whose source has left the project do not count: a timeline of such clips alone is treated
// as empty.
bool TimelinePreview::hasSegments() const {
    for (const TimelineClip& clip : model_.timeline())
        if (model_.photo(clip.sourceID) || model_.item(clip.sourceID)) return true;
    return false;
}

void TimelinePreview::refreshKey() {
    TimelineBuildKey key = this->key();
    // Compares with the key last asked for, not last built, so notices that leave the key as it
    // was, such as a crop framing set through setTimeline, end here.
    if (asked_ && *asked_ == key) return;
    asked_ = std::move(key);
    if (!hasSegments()) {
        // Nothing to wait for: the picture goes at once.
        empty();
        return;
    }
    // Busy from the moment a build is asked for; a rebuild keeps the old picture meanwhile.
    pipeline_.ask();
}

void TimelinePreview::readSources(const PreviewPipeline::Next& next, std::size_t from) {
    // The camera sensors of each ride, one after another, when a widget shows motion; then the horizons.
    const auto& clips = model_.timeline();
    if (model_.overlay().needsMotion()) {
        for (; from < clips.size(); ++from) {
            auto ride = model_.item(clips[from].sourceID);
            if (!ride || ride->sensors()) continue;
            // The loop stops here, and the callback goes on with the clip after this one whatever
            // the load gave, so a ride left without sensors cannot hold up the build by being
            // asked for again and again. The QPointer covers a preview deleted meanwhile, and
            // next.current() drops a round that no longer counts.
            ride->loadSensors([self = QPointer<TimelinePreview>(this), next, from] {
                if (self && next.current()) self->readSources(next, from + 1);
            });
            return;
        }
    }
    std::vector<base::Uuid> sources;
    for (const TimelineClip& clip : clips) sources.push_back(clip.sourceID);
    TimelineSet::of(model_).loadHorizons(sources, next);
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

// Three candidates, each overriding the one before: the place the pipeline passes in, the playhead
// kept for this timeline when nothing is showing, and the ride moment waiting in pendingShow_.
double TimelinePreview::startAt(bool showing, double time, const BuiltComposition& next) {
    double target = keptPlayhead(showing, time, next.duration);
    // A timeline read again with its project starts where it stood.
    if (const auto kept = KeptPlayheads::of(model_).take(model_.activeTimelineID()); kept && !showing) {
        target = keptPlayhead(true, *kept, next.duration);
    }
    if (pendingShow_) {
        // The ride moment an effect editor last showed, where the new timing puts it.
        if (const auto shown = timeline::pendingShowTime(
                model_, timeline::ShownMoment{pendingShow_->clip, pendingShow_->ride}, next.duration)) {
            target = *shown;
        }
    }
    // Dropped even when it gave no time, so an old moment cannot move a later build.
    pendingShow_.reset();
    set(Field::playhead, playhead_, target);
    return target;
}

void TimelinePreview::empty() {
    pipeline_.empty();
    set(Field::playhead, playhead_, 0.0);
}

void TimelinePreview::writeTexts(const BuiltComposition& composition) {
    if (!composition.texts) return;
    // The first clip of each source decides its titles, as the montage's spans were keyed.
    std::map<base::Uuid, std::vector<TextOverlay>> table;
    for (const TimelineClip& clip : model_.timeline())
        if (!table.contains(clip.sourceID)) table.emplace(clip.sourceID, model_.texts(clip.sourceID));
    // The table is moved into the callback, which then looks titles up without reading the model.
    // A span without a key, or with a source no longer on the timeline, gets no titles.
    composition.texts->update([table = std::move(table)](const std::optional<base::Uuid>& key) {
        if (!key) return std::vector<TextOverlay>{};
        const auto found = table.find(*key);
        return found != table.end() ? found->second : std::vector<TextOverlay>{};
    });
    composition.texts->setSolid(model_.selectedTextID());
}

void TimelinePreview::applyTexts() {
    // Without a built montage there is nothing to write to; the next build gets the model's texts
    // through fill.
    if (!built() || !built()->texts) return;
    writeTexts(*built());
    notify(Field::texts);
    redraw();
}

void TimelinePreview::setFraming(std::size_t clipIndex, const LaneGeometry& lane, const Framing& framing) {
    auto clips = model_.timeline();
    if (clipIndex >= clips.size()) return;
    // The framing goes to two places: into the clip, under the lane's size, for later builds, and
    // into the built lane for the picture now. The build key holds no framings, so setTimeline
    // starts no rebuild.
    clips[clipIndex].framings.set(lane.rect.size(), framing);
    model_.setTimeline(std::move(clips));
    lane.framing->setValue(framing);
    redraw();
}

void TimelinePreview::redraw() {
    // Every live edit ends here: a composition on its way into the player takes it when it shows.
    pipeline_.edited();
    // Redraws go through the throttle, since a crop drag can call this many times in quick
    // succession.
    if (player_) throttle_.request(playerSerial_, player_);
}

}  // namespace quarrow::app
