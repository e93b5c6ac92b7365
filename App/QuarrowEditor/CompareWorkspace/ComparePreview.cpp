/*
 * Keeps the compare player on the chosen pair. Model changes are condensed into keys: a changed
 * align key leads to a new alignment, and a changed build key asks the pipeline for a new
 * comparison once the alignment is current. Where both keys are refreshed, the align key goes
 * first, because the build key includes the alignmentCurrent_ it settles. A generation number
 * tells late alignment results from wanted ones. Framings bypass the keys: they are written into
 * the built lanes' boxes and followed by a redraw request.
 */
#include "CompareWorkspace/ComparePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/PreviewSize.h"

#include <QPointer>

namespace quarrow::app {

ComparePreview::ComparePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent)
    : QObject(parent),
      model_(model),
      player_(std::move(player)),
      builder_(&buildComparison),
      aligner_(static_cast<TaskHandle (*)(const AppModel&, const QObject*, AlignmentDone)>(&compareAlignment)),
      throttle_(model.scheduler()),
      playerSerial_(RedrawThrottle::newSerial()),
      pipeline_(model.scheduler(), player_,
                {.pause = kRebuildPause,
                 .prepare = [this](PreviewPipeline::Next next) { readHorizons(next); },
                 .capture = [this] { return captureBuild(); },
                 // Framings stored while it was built or taken into the player (a crop, an undo of one)
                 // show in its lanes.
                 .fill = [this](const BuiltComposition& next) { writeFramings(next); },
                 .shown = [this](bool) { applyFramings(); }}) {
    using P = PreviewPipeline::Field;
    // Passed on as this object's own fields, so a view can observe the preview without knowing the
    // pipeline.
    app::observe(&pipeline_, {P::built}, this, [this] { notify(Field::built); });
    app::observe(&pipeline_, {P::buildError}, this, [this] { notify(Field::buildError); });
}

// The player is shared and may live on after the preview, so it is paused here rather than left
// playing.
ComparePreview::~ComparePreview() {
    follow_.cancel();
    if (player_) player_->pause();
}

void ComparePreview::start() {
    if (started_) return;
    started_ = true;
    using M = AppModel::Field;
    // Must exist before watchItems runs, which walks its children.
    itemWatch_ = new QObject(this);
    app::observe(&model_, {M::rides}, this, [this] {
        watchItems();
        refreshAlignKey();
        refreshBuildKey();
    });
    watchItems();
    app::observe(&model_, {M::compareAID, M::compareBID, M::compareSync, M::syncMarksByPair}, this, [this] {
        refreshAlignKey();
        refreshBuildKey();
    });
    app::observe(
        &model_,
        {M::compareMode, M::compareLayout, M::compareAudio, M::nameA, M::nameB, M::overlay, M::presetID, M::look}, this,
        [this] { refreshBuildKey(); });
    app::observe(&model_, {M::compareAID, M::compareBID}, this, [this] { checkGPS(); });
    // An undo of a crop, or another pair's framings, shows without a build.
    app::observe(&model_, {M::framingsByPair}, this, [this] { applyFramings(); });
    // Goes before the first keys are taken: a pair without GPS is then already on manual sync, and
    // no GPS alignment is asked for it.
    checkGPS();
    refreshAlignKey();
    refreshBuildKey();
}

void ComparePreview::watchItems() {
    // Items come and go with the project's list; their watches are made again with them.
    for (QObject* old : itemWatch_->children()) delete old;
    // One context holds the watches of the whole list, so the next call ends them together by
    // deleting it.
    auto* context = new QObject(itemWatch_);
    for (const auto& ride : model_.rides()) {
        app::observe(ride.get(), {RideItem::Field::ride, RideItem::Field::clipStart, RideItem::Field::clipEnd}, context,
                     [this] {
                         refreshAlignKey();
                         refreshBuildKey();
                     });
        // Adjustments are part of the build key but not of the align key, so the pair need not be
        // lined up again.
        app::observe(ride.get(), {RideItem::Field::adjust}, context, [this] { refreshBuildKey(); });
    }
}

ExportPreset ComparePreview::preset() const { return presetOrDefault(model_.presetID()); }

base::Size ComparePreview::renderSize() const { return compareRenderSize(preset()); }

// ── Alignment ────────────────────────────────────────────────────────────────────────────────────────

void ComparePreview::refreshAlignKey() {
    AlignKey key = alignKey(model_);
    // Compared with the key last asked for, not the one last aligned. A notification that changes
    // nothing in the key leaves a run under way alone, and a failed alignment is not tried again
    // until the key changes.
    if (alignAsked_ && *alignAsked_ == key) return;
    alignAsked_ = std::move(key);
    // The run of the old key is dropped, its route follow stopped; it writes nothing from here on.
    const std::uint64_t generation = ++alignGeneration_;
    follow_.cancel();
    follow_ = {};
    set(Field::aligning, aligning_, false);
    // Clearing skips the pause. The build key is not touched here; the callers refresh it right
    // after, which puts the pipeline on hold.
    if (!comparePairItems(model_)) {
        setAlignment(std::nullopt);
        set(Field::alignError, alignError_, std::optional<std::string>());
        return;
    }
    // An alignment made for this very key (an undo back to it) is right as it is; any other waits for its own.
    const bool current = alignment_ && alignedFor_ == alignAsked_;
    set(Field::alignmentCurrent, alignmentCurrent_, current);
    // If A's Out goes from 70 to 60 s and back before the new alignment lands, alignedFor_ still
    // equals the key with 70, so the held alignment is current again.
    if (current) return;
    // Earlier timers are not cancelled; they come and find their number outdated. After three
    // quick changes with generations 5, 6 and 7, the calls with 5 and 6 return at once and the one
    // with 7 aligns.
    model_.scheduler().after(kRealignPause, this, [this, generation] { realign(generation); });
}

void ComparePreview::realign(std::uint64_t generation) {
    if (generation != alignGeneration_) return;
    set(Field::aligning, aligning_, true);
    follow_ = aligner_(model_, this, [self = QPointer<ComparePreview>(this), generation](auto result) {
        // The follow can end after the preview is destroyed or after a newer key was asked for;
        // either way the result is dropped before any field is touched.
        if (!self || generation != self->alignGeneration_) return;
        self->aligned(std::move(result));
    });
}

// Takes the result of the newest key. A failure or an empty result clears the alignment and the
// preview, and a value becomes the current alignment; in these cases the build key is then looked
// at again.
void ComparePreview::aligned(TaskResult<std::optional<RideAlignment>> result) {
    follow_ = {};
    // A cancelled run says nothing about the pair, so the alignment held stays as it was, still
    // not current.
    if (result.cancelled()) {
        set(Field::aligning, aligning_, false);
        return;
    }
    if (result.failed()) {
        setAlignment(std::nullopt);
        empty();
        set(Field::alignError, alignError_, std::optional<std::string>(result.errorMessage()));
    } else if (auto& value = result.value()) {
        setAlignment(std::move(*value));
        set(Field::alignError, alignError_, std::optional<std::string>());
    } else {
        setAlignment(std::nullopt);
        set(Field::alignError, alignError_, std::optional<std::string>());
        empty();
    }
    set(Field::aligning, aligning_, false);
    // A landed alignment turns the key's aligned flag to true, which makes the key differ and
    // starts the build.
    refreshBuildKey();
}

void ComparePreview::setAlignment(std::optional<RideAlignment> alignment) {
    // A landing alignment was asked for the key of now: an older key's run is dropped before it lands.
    alignedFor_ = alignment ? alignAsked_ : std::nullopt;
    const bool current = alignment.has_value();
    set(Field::alignment, alignment_, std::move(alignment));
    set(Field::alignmentCurrent, alignmentCurrent_, current);
}

void ComparePreview::checkGPS() {
    std::pair pair{model_.compareAID(), model_.compareBID()};
    // A pair is checked once when chosen, so someone who sets Sync back to GPS for the same pair
    // is not overruled. Swapping A and B counts as another pair.
    if (checkedPair_ && *checkedPair_ == pair) return;
    checkedPair_ = pair;
    if (comparePairLacksGPS(model_)) model_.setCompareSync(RideAlignment::Method::manual);
}

// ── Preview ──────────────────────────────────────────────────────────────────────────────────────────

void ComparePreview::refreshBuildKey() {
    BuildKey key = buildKey(model_, alignmentCurrent_);
    // The same key is not asked for twice, so a notification without effect does not restart the
    // pipeline's pause or stop its build.
    if (buildAsked_ && *buildAsked_ == key) return;
    buildAsked_ = std::move(key);
    // Without a pair, or until the pair's own alignment comes, the picture stays as it is.
    if (comparePairItems(model_) && alignmentCurrent_) {
        pipeline_.ask();
    } else {
        pipeline_.hold();
    }
}

void ComparePreview::readHorizons(const PreviewPipeline::Next& next) {
    if (const auto pair = comparePairItems(model_)) {
        TimelineSet::of(model_).loadHorizons({pair->a->id(), pair->b->id()}, next);
    } else {
        // The pipeline waits for this call before it goes on, so it must come without a pair too;
        // captureBuild then returns nothing.
        next();  // nothing is taken then
    }
}

std::optional<PreviewPipeline::Work> ComparePreview::captureBuild() const {
    // Checked again because the pair or the section may have changed while the horizons were being
    // read.
    if (!alignmentCurrent_ || !alignment_) return std::nullopt;
    auto values = compareValues(model_, *alignment_);
    if (!values) return std::nullopt;
    const ExportPreset p = preset();
    // The pair's files are judged first where they changed: another recording never plays under a ride's edits.
    std::vector<base::Uuid> pair;
    for (const auto& id : {model_.compareAID(), model_.compareBID()})
        if (id) pair.push_back(*id);
    // The inputs and the builder are copied into the work here, on the GUI thread, so that the
    // build itself does not read the model from another thread.
    return [builder = builder_, in = compareInputs(std::move(*values), p, compareRenderSize(p)),
            judge = MediaGate::of(model_).judgeBefore(pair, this)](std::stop_token stop) {
        judge(stop);
        return builder(in);
    };
}

void ComparePreview::empty() {
    // Forgets the last key, so that the next refreshBuildKey acts even if the model gives the same
    // key again.
    buildAsked_.reset();
    pipeline_.empty();
}

// ── Crop ─────────────────────────────────────────────────────────────────────────────────────────────

std::vector<CropLane> ComparePreview::cropLanes() const {
    const auto& built = pipeline_.built();
    if (!built || built->lanes.size() != 2) return {};
    const auto framings = model_.compareFramings();
    const auto& colors = model_.overlay().riderColors;
    const std::string names[2] = {model_.nameA(), model_.nameB()};
    std::vector<CropLane> lanes;
    for (std::size_t i = 0; i < 2; ++i) {
        CropLane lane;
        lane.id = static_cast<int>(i);
        lane.title = names[i];
        if (i < colors.size()) lane.color = colors[i].cgColor();
        lane.geometry = built->lanes[i];
        // Framings are stored by lane shape: one made for a side-by-side half is not used for a
        // stacked one, which starts centred until it has its own.
        lane.framing = i < framings.size() ? framings[i][lane.geometry.rect.size()] : Framing::centered();
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

void ComparePreview::setFraming(int index, const Framing& framing) {
    const auto& built = pipeline_.built();
    if (!built || index < 0 || static_cast<std::size_t>(index) >= built->lanes.size()) return;
    const LaneGeometry& lane = built->lanes[static_cast<std::size_t>(index)];
    // A copy is changed and handed back whole, so the model sees one change.
    auto framings = model_.compareFramings();
    // Cropping B first, index 1 on an empty list, grows it to two entries and leaves A's without a
    // stored framing.
    if (static_cast<std::size_t>(index) >= framings.size()) framings.resize(static_cast<std::size_t>(index) + 1);
    framings[static_cast<std::size_t>(index)].set(lane.rect.size(), framing);
    model_.setCompareFramings(std::move(framings));
    if (lane.framing) lane.framing->setValue(framing);
    // Requests under the same serial are throttled together, so a drag may call this for every
    // mouse move.
    if (player_) throttle_.request(playerSerial_, player_);
}

bool ComparePreview::writeFramings(const BuiltComposition& composition) const {
    const auto framings = model_.compareFramings();
    bool changed = false;
    for (std::size_t i = 0; i < composition.lanes.size() && i < framings.size(); ++i) {
        const LaneGeometry& lane = composition.lanes[i];
        const Framing framing = framings[i][lane.rect.size()];
        // Equal values are skipped so that the result tells whether a redraw is needed; a framing
        // that setFraming has already written causes none.
        if (!lane.framing || lane.framing->value() == framing) continue;
        lane.framing->setValue(framing);
        changed = true;
    }
    return changed;
}

void ComparePreview::applyFramings() {
    const auto& built = pipeline_.built();
    // Without a build there is nothing to write to; the pipeline's fill stage writes the stored
    // framings into the next one.
    if (built && writeFramings(*built) && player_) throttle_.request(playerSerial_, player_);
}

std::optional<ExportSubject> ComparePreview::exportSubject() const {
    // The alignment of another pair or section would pair the rides wrongly (a 60 s export of a 20 s ride).
    if (!alignmentCurrent_ || !alignment_) return std::nullopt;
    const auto values = compareValues(model_, *alignment_);
    if (!values) return std::nullopt;
    auto subject = compareExport(*values);
    // The ids are added here because compareExport sees just the values, not which items they came
    // from.
    for (const auto& id : {model_.compareAID(), model_.compareBID()})
        if (id) subject.sources.push_back(*id);
    return subject;
}

}  // namespace quarrow::app
