/*
 * Keeps a composition of one photo in step with the item and the model, along two paths. Changes
 * of the build key go through `refreshKey` to the pipeline, which captures values, builds, fills
 * in the live settings and shows the result. Live edits are written into the boxes of the lane
 * already built and end in `redraw`. Both paths read the same item, model, crop and divider state,
 * so a composition that arrives late still gets the current picture settings.
 */
#include "Inspectors/PhotoPreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/PhotoItem.h"
#include "Platform/Media/MediaTime.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

// A 3840 × 2160 preset scales by 1/3 to 1280 × 720, while a smaller one is never enlarged. Sides
// are raised to 2 first, so the division has no zero divisor. Halving, rounding and doubling makes
// a side even: 563 becomes 281.5, then 282, then 564.
base::Size photoRenderSize(base::Size preset) {
    const double w = std::max(preset.width, 2.0);
    const double h = std::max(preset.height, 2.0);
    const double scale = std::min(1280 / std::max(w, h), 1.0);
    const auto even = [scale](double side) { return std::max(2.0, 2 * std::round(side * scale / 2)); };
    return {even(w), even(h)};
}

bool playRestarts(bool showing, double time, double duration) {
    return showing && time >= duration - PhotoPreview::kRestartMargin;
}

// A duration of 1.001 has its middle at 0.5005, which is 300.3 steps; rounded to 300, that gives
// 0.5.
double middleTime(double duration) { return std::round(duration / 2 * 600) / 600; }

// Members are initialised in the order they are declared, so `pipeline_` comes last and can use
// `player_` and the fields its callbacks read. It gets the member `player_`, since the parameter
// has been moved from by then. Being last also means it is destroyed first, before the fields it
// reads.
PhotoPreview::PhotoPreview(AppModel& model, std::shared_ptr<PhotoItem> item, std::shared_ptr<media::Player> player,
                           QObject* parent)
    : QObject(parent),
      model_(model),
      item_(std::move(item)),
      player_(std::move(player)),
      builder_(&PhotoPreview::build),
      throttle_(model.scheduler()),
      playerSerial_(RedrawThrottle::newSerial()),
      pipeline_(model.scheduler(), player_,
                {.pause = kRebuildPause,
                 .firstAtOnce = true,
                 .capture = [this]() -> std::optional<PreviewPipeline::Work> {
                     // A file that changed under the photo is judged first: another picture never shows under its
                     // edits, and the photo goes aside as kept.
                     return [builder = builder_, in = inputs(),
                             judge = MediaGate::of(model_).judgeBefore({item_->id()}, this)](std::stop_token stop) {
                         judge(stop);
                         return builder(in);
                     };
                 },
                 .fill = [this](const BuiltComposition& next) { writeAdjust(next); },
                 .shown =
                     [this](bool edited) {
                         // Remembers the value the composition now showing stands for, so the next
                         // look or photo change is compared with that and not with an older one.
                         lastAdjust_ = combinedAdjust();
                         if (edited) applyAdjust();
                     }}) {
    using P = PreviewPipeline::Field;
    // `built()`, `building()` and `buildError()` read straight from the pipeline, so its changes
    // are passed on as this object's own for observers that know only the preview.
    app::observe(&pipeline_, {P::built}, this, [this] { notify(Field::built); });
    app::observe(&pipeline_, {P::building}, this, [this] { notify(Field::building); });
    app::observe(&pipeline_, {P::buildError}, this, [this] { notify(Field::buildError); });
}

// The player is shared and may outlive the preview, so the observer is removed before the pause;
// the rate change of that pause then reaches no half-destroyed object. Clearing `alive_` stops a
// rate change that is already posted.
PhotoPreview::~PhotoPreview() {
    *alive_ = false;
    if (!player_) return;
    player_->setRateObserver({});
    player_->pause();
}

// Works only from the values in `in`, which is what lets it run away from the GUI thread.
BuiltComposition PhotoPreview::build(const PhotoBuildInputs& in) {
    MontageSegment segment =
        MontageSegment::forPhoto(in.photo, in.duration, in.framing, in.slowZoom, in.adjust, ClipTransition::cut());
    segment.setTexts(in.texts);
    segment.setTextKey(in.textKey);
    BuiltComposition built =
        CompositionFactory::montage({segment}, in.overlay, in.renderSize, in.preset.maxFPS, in.preset.safeInsets, 0, 0,
                                    MontageMetrics::perClip, std::nullopt, MusicSettings{});
    // The compositor draws nothing for a photo it cannot decode; the editor says why instead. Decoding at
    // the size the compositor asks for (1.5 × the long side) leaves the picture in the shared cache for it.
    const int maxPixel = static_cast<int>(std::ceil(std::max(in.renderSize.width, in.renderSize.height) * 1.5));
    // A render 1280 long asks for 1920 pixels here. Throwing discards the composition just made
    // and lets the pipeline report the message.
    if (!in.photo->image(maxPixel)) throw QuarrowError::invalidFile(in.photo->url(), "the picture cannot be decoded");
    return built;
}

// Each build copies `builder_` when its work is captured, so work captured earlier keeps the old
// one.
void PhotoPreview::setBuilderForTesting(Builder builder) { builder_ = std::move(builder); }

void PhotoPreview::start() {
    if (started_) return;
    started_ = true;
    using M = AppModel::Field;
    using I = PhotoItem::Field;
    observe(item_.get(), {I::duration, I::slowZoom}, this, [this] { refreshKey(); });
    observe(&model_, {M::presetID}, this, [this] { refreshKey(); });
    // Only a change of the combined value writes the box: a look and a photo change that cancel out do not.
    lastAdjust_ = combinedAdjust();
    const auto adjustChanged = [this] {
        const ImageAdjustments now = combinedAdjust();
        if (lastAdjust_ == now) return;
        lastAdjust_ = now;
        applyAdjust();
    };
    observe(item_.get(), {I::adjust}, this, adjustChanged);
    observe(&model_, {M::look}, this, adjustChanged);
    // Switching the before/after view leaves the combined value as it was, so `adjustChanged`
    // would return early; this goes straight to writing the divider.
    observe(&model_, {M::beforeAfter}, this, [this] { applyAdjust(); });

    // The rate is read once here, as the player may already be running before the observer is set.
    if (player_) {
        set(Field::playing, playing_, player_->rate() != 0);
        player_->setRateObserver([alive = alive_, self = QPointer<PhotoPreview>(this)](double rate) {
            // The change is posted, and both guards are tested when the posted call runs, because
            // the preview can be destroyed in between.
            detail::post([alive, self, rate] {
                if (*alive && self) self->set(Field::playing, self->playing_, rate != 0);
            });
        });
    }
    // `wanted_` is still empty, so this differs from any key and asks for the first build.
    refreshKey();
}

// Only playback ends: the observers stay connected, and `started_` stays set.
void PhotoPreview::stop() {
    if (player_) player_->pause();
}

// Holds the id as the model has it, even when `preset` falls back to the default for it.
PhotoBuildKey PhotoPreview::key() const { return {item_->duration(), item_->slowZoom(), model_.presetID()}; }

ExportPreset PhotoPreview::preset() const {
    return ExportPreset::named(model_.presetID()).value_or(ExportPreset::defaultPreset());
}

base::Size PhotoPreview::cropRenderSize() const { return built() ? built()->renderSize : aspect(); }

ImageAdjustments PhotoPreview::combinedAdjust() const { return model_.look().combined(item_->adjust()); }

PhotoBuildInputs PhotoPreview::inputs() const {
    PhotoBuildInputs in;
    in.photo = item_->photo();
    in.duration = item_->duration();
    in.slowZoom = item_->slowZoom();
    in.preset = preset();
    // The render size must be set before the next line, which uses it to look up the framing
    // stored for that shape.
    in.renderSize = photoRenderSize(in.preset.size());
    in.framing = item_->framings()[in.renderSize];
    in.adjust = combinedAdjust();
    in.texts = item_->texts();
    in.textKey = item_->id();
    in.overlay = model_.overlay();
    return in;
}

// Compares with the key asked for last, not the one built, so repeated notifications during a
// build do not restart it.
void PhotoPreview::refreshKey() {
    const PhotoBuildKey key = this->key();
    if (wanted_ == key) return;
    wanted_ = key;
    pipeline_.ask();
}

void PhotoPreview::setCropping(bool on) {
    // `cropping_` has to change before `applyAdjust`, which reads it to hide or restore the
    // divider.
    if (!set(Field::cropping, cropping_, on)) return;
    if (on) showMiddle();
    applyAdjust();
}

void PhotoPreview::setSplit(double value) {
    // Clamping comes before the comparison, so dragging from 1.2 to 1.5 stays at 1 and redraws
    // nothing the second time.
    if (set(Field::split, split_, std::clamp(value, 0.0, 1.0))) applyAdjust();
}

// Takes the composition as an argument because the pipeline's fill step calls it for one that is
// not yet `built()`.
void PhotoPreview::writeAdjust(const BuiltComposition& composition) {
    if (composition.lanes.empty()) return;
    const LaneGeometry& lane = composition.lanes.front();
    lane.adjust->setValue(combinedAdjust());
    const bool split = model_.beforeAfter() && !cropping_;
    // An empty value takes the divider away while `split_` keeps its place for when it returns.
    lane.adjust->setSplit(split ? std::optional<double>(split_) : std::nullopt);
}

void PhotoPreview::applyAdjust() {
    // With nothing built the edit is not lost: the values stay in the item and model, and the fill
    // step reads them.
    if (!built() || built()->lanes.empty()) return;
    writeAdjust(*built());
    redraw();
}

// The framing goes to two places: the item, from which later builds read it, and the lane's box,
// which changes the picture now without a build.
void PhotoPreview::setFraming(const Framing& framing) {
    if (!built() || built()->lanes.empty()) return;
    const LaneGeometry& lane = built()->lanes.front();
    FramingSet framings = item_->framings();
    framings.set(lane.rect.size(), framing);
    item_->setFramings(std::move(framings));
    lane.framing->setValue(framing);
    redraw();
}

std::vector<CropLane> PhotoPreview::cropLanes() const {
    if (!built() || built()->lanes.empty()) return {};
    const LaneGeometry& lane = built()->lanes.front();
    return {CropLane{.id = 0,
                     .title = item_->photo()->name(),
                     .color = model_.overlay().accent.cgColor(),
                     .geometry = lane,
                     .framing = item_->framings()[lane.rect.size()]}};
}

void PhotoPreview::togglePlay() {
    if (!player_) return;
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    // Seeking comes before `play`, so a finished preview starts from its first frame.
    if (built() && playRestarts(true, player_->currentTime().seconds(), built()->duration))
        player_->seek(media::MediaTime::fromSeconds(0, 600));
    player_->play();
}

void PhotoPreview::showMiddle() {
    if (!player_) return;
    // Pausing comes before the check, so entering crop mode stops playback even when there is no
    // duration to find a middle of.
    player_->pause();
    if (!built()) return;
    player_->seek(media::MediaTime::fromSeconds(middleTime(built()->duration), 600), media::MediaTime(),
                  media::MediaTime(), {});
}

void PhotoPreview::redraw() {
    // Every live edit ends here: a composition on its way into the player takes it when it shows.
    pipeline_.edited();
    // The serial stands for this preview's player in the throttle, which spaces out the redraws of
    // a fast drag. Without a player the pipeline is still told of the edit.
    if (player_) throttle_.request(playerSerial_, player_);
}

}  // namespace quarrow::app
