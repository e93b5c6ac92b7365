#include "RideEditor/EditorPreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/KeptPlayheads.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/RideItem.h"
#include "Export/PreviewSize.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "RideEditor/EditorSession.h"

#include <cmath>

namespace quarrow::app {

EditorPreview::EditorPreview(EditorSession& session, QObject* parent)
    : QObject(parent),
      session_(session),
      builder_(&EditorPreview::build),
      throttle_(session.model().scheduler()),
      playerSerial_(RedrawThrottle::newSerial()),
      pipeline_(session.model().scheduler(), session.player(),
                {.pause = kRebuildPause,
                 .firstAtOnce = true,
                 .capture = [this]() -> std::optional<PreviewPipeline::Work> {
                     // A file that changed under the ride is judged first: another recording never plays under the
                     // ride's edits, and goes aside as kept.
                     return [builder = builder_, in = inputs(),
                             judge = MediaGate::of(session_.model()).judgeBefore({session_.item()->id()}, this)](
                                std::stop_token stop) {
                         judge(stop);
                         return builder(in);
                     };
                 },
                 .startAt =
                     [this](bool showing, double time, const BuiltComposition& next) {
                         // A first build opens at the In point, or where the ride stood before the project
                         // was read again.
                         const auto kept = KeptPlayheads::of(session_.model()).take(session_.item()->id());
                         if (!showing || !std::isfinite(time)) {
                             return kept ? keptPlayhead(true, *kept, next.duration) : session_.item()->clipStart();
                         }
                         return keptPlayhead(true, time, next.duration);
                     },
                 // Live edits made while it was built go into its boxes; the framing too, which the build
                 // read earlier.
                 .fill = [this](const BuiltComposition& next) { writeAll(next); },
                 .shown =
                     [this](bool edited) {
                         if (edited) {
                             writeAll(*built());
                             redraw();
                         }
                         notify(Field::texts);
                     }}) {
    using P = PreviewPipeline::Field;
    observe(&pipeline_, {P::built}, this, [this] { notify(Field::built); });
    observe(&pipeline_, {P::pending}, this, [this] { notify(Field::building); });
    observe(&pipeline_, {P::buildError}, this, [this] { notify(Field::buildError); });
}

EditorPreview::~EditorPreview() = default;

BuiltComposition EditorPreview::build(const EditorBuildInputs& in) {
    // The whole ride plays, so composition time is ride time; the clip only starts the widgets' trip.
    return CompositionFactory::single(in.ride, in.start, in.duration, in.overlay, in.renderSize, in.preset.maxFPS,
                                      in.preset.safeInsets, in.framing, in.adjust, ClosedRange{0, in.ride->duration()},
                                      in.texts, in.textKey);
}

void EditorPreview::setBuilderForTesting(Builder builder) { builder_ = std::move(builder); }

void EditorPreview::start() {
    if (started_) return;
    started_ = true;
    AppModel& model = session_.model();
    RideItem* item = session_.item().get();
    using M = AppModel::Field;
    using I = RideItem::Field;
    using S = EditorSession::Field;

    observe(item, {I::ride, I::clipStart, I::clipEnd}, this, [this] { refreshKey(); });
    observe(&model, {M::overlay, M::presetID}, this, [this] {
        refreshKey();
        refreshSensors();
    });
    observe(&session_, {S::handleDragging}, this, [this] { refreshKey(); });

    observe(&model, {M::visibleLanes}, this, [this] { refreshSensors(); });
    // Only a change of the combined value writes the box: a look and a clip change that cancel out do not.
    lastAdjust_ = combinedAdjust();
    const auto adjustChanged = [this] {
        refreshSensors();
        const ImageAdjustments now = combinedAdjust();
        if (lastAdjust_ == now) return;
        lastAdjust_ = now;
        applyAdjust();
    };
    observe(item, {I::adjust}, this, adjustChanged);
    observe(&model, {M::look}, this, adjustChanged);
    observe(&model, {M::beforeAfter}, this, [this] { applyAdjust(); });
    observe(&session_, {S::split}, this, [this] { applyAdjust(); });
    observe(item, {I::texts}, this, [this] { applyTexts(); });
    observe(&model, {M::selectedTextID}, this, [this] { applyTexts(); });

    refreshKey();
    refreshSensors();
}

EditorBuildKey EditorPreview::key() const {
    const RideItem& item = *session_.item();
    return editorBuildKey(item.ride(), item.clip(), session_.handleDragging(), session_.stableClip(),
                          session_.model().overlay(), session_.model().presetID());
}

ExportPreset EditorPreview::preset() const { return presetOrDefault(session_.model().presetID()); }

base::Size EditorPreview::aspect() const { return preset().size(); }

base::Size EditorPreview::renderSize() const {
    const ExportPreset p = preset();
    return previewRenderSize(p.width, p.height);
}

ImageAdjustments EditorPreview::combinedAdjust() const {
    return session_.model().look().combined(session_.item()->adjust());
}

bool EditorPreview::needsSensors() const {
    return previewNeedsSensors(session_.laneKinds(), session_.model().overlay(), combinedAdjust());
}

EditorBuildInputs EditorPreview::inputs() const {
    const RideItem& item = *session_.item();
    EditorBuildInputs in;
    in.ride = item.ride();
    // The stored In and length, not the 0.5 s minimum of the key: the widgets count from the real In.
    in.start = item.clipStart();
    in.duration = item.clipEnd() - item.clipStart();
    in.overlay = session_.model().overlay();
    in.preset = preset();
    in.renderSize = previewRenderSize(in.preset.width, in.preset.height);
    in.framing = item.framings()[in.preset.size()];
    in.adjust = combinedAdjust();
    in.texts = item.texts();
    in.textKey = item.id();
    return in;
}

void EditorPreview::refreshKey() {
    EditorBuildKey key = this->key();
    if (asked_ && *asked_ == key) return;
    asked_ = std::move(key);
    // Busy from the moment a build is asked for; a rebuild keeps the old picture meanwhile, so only the
    // first build's spinner shows it.
    pipeline_.ask();
}

void EditorPreview::refreshSensors() {
    const bool needed = needsSensors();
    if (sensorsKey_ == needed) return;
    sensorsKey_ = needed;
    // The item reads the streams once; asking while they are read or there changes nothing.
    if (needed) session_.item()->loadSensors();
}

void EditorPreview::writeAll(const BuiltComposition& composition) {
    writeFraming(composition);
    writeAdjust(composition);
    writeTexts(composition);
}

void EditorPreview::writeFraming(const BuiltComposition& composition) {
    if (composition.lanes.empty()) return;
    const LaneGeometry& lane = composition.lanes.front();
    lane.framing->setValue(session_.item()->framings()[lane.rect.size()]);
}

void EditorPreview::writeAdjust(const BuiltComposition& composition) {
    if (composition.lanes.empty()) return;
    const LaneGeometry& lane = composition.lanes.front();
    lane.adjust->setValue(combinedAdjust());
    const bool split = session_.model().beforeAfter() && !session_.cropping();
    lane.adjust->setSplit(split ? std::optional<double>(session_.split()) : std::nullopt);
}

void EditorPreview::writeTexts(const BuiltComposition& composition) {
    if (!composition.texts) return;
    composition.texts->update([texts = session_.item()->texts()](const std::optional<base::Uuid>&) { return texts; });
    composition.texts->setSolid(session_.model().selectedTextID());
}

void EditorPreview::applyAdjust() {
    if (!built() || built()->lanes.empty()) return;
    writeAdjust(*built());
    redraw();
}

void EditorPreview::applyTexts() {
    if (!built() || !built()->texts) return;
    writeTexts(*built());
    notify(Field::texts);
    redraw();
}

void EditorPreview::setFraming(const Framing& framing) {
    if (!built() || built()->lanes.empty()) return;
    const LaneGeometry& lane = built()->lanes.front();
    RideItem& item = *session_.item();
    FramingSet framings = item.framings();
    framings.set(lane.rect.size(), framing);
    item.setFramings(std::move(framings));
    lane.framing->setValue(framing);
    redraw();
}

void EditorPreview::redraw() {
    // Every live edit ends here: a composition on its way into the player takes it when it shows.
    pipeline_.edited();
    if (session_.player()) throttle_.request(playerSerial_, session_.player());
}

}  // namespace quarrow::app
