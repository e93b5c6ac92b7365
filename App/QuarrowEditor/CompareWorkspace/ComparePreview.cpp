#include "CompareWorkspace/ComparePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/PreviewSize.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaTime.h"

#include <QPointer>

#include <cmath>

namespace quarrow::app {

ComparePreview::ComparePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent)
    : QObject(parent),
      model_(model),
      player_(std::move(player)),
      builder_(&buildComparison),
      buildTask_(model.scheduler(), this),
      throttle_(model.scheduler()),
      playerSerial_(RedrawThrottle::newSerial()) {}

ComparePreview::~ComparePreview() {
    follow_.cancel();
    if (player_) player_->pause();
}

void ComparePreview::start() {
    if (started_) return;
    started_ = true;
    using M = AppModel::Field;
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
    checkGPS();
    refreshAlignKey();
    refreshBuildKey();
}

void ComparePreview::watchItems() {
    // Items come and go with the project's list; their watches are made again with them.
    for (QObject* old : itemWatch_->children()) delete old;
    auto* context = new QObject(itemWatch_);
    for (const auto& ride : model_.rides()) {
        app::observe(ride.get(), {RideItem::Field::ride, RideItem::Field::clipStart, RideItem::Field::clipEnd}, context,
                     [this] {
                         refreshAlignKey();
                         refreshBuildKey();
                     });
        app::observe(ride.get(), {RideItem::Field::adjust}, context, [this] { refreshBuildKey(); });
    }
}

ExportPreset ComparePreview::preset() const { return presetOrDefault(model_.presetID()); }

base::Size ComparePreview::renderSize() const { return compareRenderSize(preset()); }

// ── Alignment ────────────────────────────────────────────────────────────────────────────────────────

void ComparePreview::refreshAlignKey() {
    AlignKey key = alignKey(model_);
    if (alignAsked_ && *alignAsked_ == key) return;
    alignAsked_ = std::move(key);
    // The run of the old key is dropped, its route follow stopped; it writes nothing from here on.
    const std::uint64_t generation = ++alignGeneration_;
    follow_.cancel();
    follow_ = {};
    set(Field::aligning, aligning_, false);
    if (!comparePairItems(model_)) {
        set(Field::alignment, alignment_, std::optional<RideAlignment>());
        set(Field::alignError, alignError_, std::optional<std::string>());
        return;
    }
    model_.scheduler().after(kRealignPause, this, [this, generation] { realign(generation); });
}

void ComparePreview::realign(std::uint64_t generation) {
    if (generation != alignGeneration_) return;
    set(Field::aligning, aligning_, true);
    follow_ = compareAlignment(model_, this, [self = QPointer<ComparePreview>(this), generation](auto result) {
        if (!self || generation != self->alignGeneration_) return;
        self->aligned(std::move(result));
    });
}

void ComparePreview::aligned(TaskResult<std::optional<RideAlignment>> result) {
    follow_ = {};
    if (result.cancelled()) {
        set(Field::aligning, aligning_, false);
        return;
    }
    if (result.failed()) {
        set(Field::alignment, alignment_, std::optional<RideAlignment>());
        empty();
        set(Field::alignError, alignError_, std::optional<std::string>(result.errorMessage()));
    } else if (auto& value = result.value()) {
        set(Field::alignment, alignment_, std::optional<RideAlignment>(std::move(*value)));
        set(Field::alignError, alignError_, std::optional<std::string>());
    } else {
        set(Field::alignment, alignment_, std::optional<RideAlignment>());
        set(Field::alignError, alignError_, std::optional<std::string>());
        empty();
    }
    set(Field::aligning, aligning_, false);
    refreshBuildKey();
}

void ComparePreview::checkGPS() {
    std::pair pair{model_.compareAID(), model_.compareBID()};
    if (checkedPair_ && *checkedPair_ == pair) return;
    checkedPair_ = pair;
    if (comparePairLacksGPS(model_)) model_.setCompareSync(RideAlignment::Method::manual);
}

// ── Preview ──────────────────────────────────────────────────────────────────────────────────────────

void ComparePreview::refreshBuildKey() {
    BuildKey key = buildKey(model_, alignment_);
    if (buildAsked_ && *buildAsked_ == key) return;
    buildAsked_ = std::move(key);
    // A new key stops the build under way; without a pair or an alignment the picture stays as it is.
    const std::uint64_t generation = ++buildGeneration_;
    buildTask_.reset();
    if (!comparePairItems(model_) || !alignment_) return;
    model_.scheduler().after(kRebuildPause, this, [this, generation] {
        if (generation != buildGeneration_) return;
        const auto pair = comparePairItems(model_);
        if (!pair) return;
        TimelineSet::of(model_).loadHorizons({pair->a->id(), pair->b->id()},
                                             [self = QPointer<ComparePreview>(this), generation] {
                                                 if (self && generation == self->buildGeneration_)
                                                     self->startBuild(generation);
                                             });
    });
}

void ComparePreview::startBuild(std::uint64_t generation) {
    (void)generation;
    if (!alignment_) return;
    auto values = compareValues(model_, *alignment_);
    if (!values) return;
    const ExportPreset p = preset();
    buildTask_.restart(
        *buildAsked_, 0, WorkPool::interactiveWork,
        [builder = builder_,
         in = compareInputs(std::move(*values), p, compareRenderSize(p))](std::stop_token stop) -> Result {
            auto composition = std::make_shared<const BuiltComposition>(builder(in));
            base::throwIfStopped(stop);
            return composition;
        },
        [this](TaskResult<Result> result) { finishBuild(std::move(result)); });
}

void ComparePreview::finishBuild(TaskResult<Result> result) {
    if (result.failed()) {
        set(Field::buildError, buildError_, std::optional<std::string>(result.errorMessage()));
    } else if (result.ok()) {
        install(std::move(result.value()));
    }
}

void ComparePreview::install(Result composition) {
    if (player_) {
        const double time = keptPlayhead(built_ != nullptr, player_->currentTime().seconds(), composition->duration);
        // A swap whose seek is still on its way has paused the player: its rate is the one to give back.
        const double rate = pendingRate_.value_or(player_->rate());
        pendingRate_ = rate;
        const std::uint64_t swap = ++swaps_;
        player_->pause();
        player_->replaceCurrentItem(composition->makePlayerItem());
        const media::MediaTime zero;
        player_->seek(media::MediaTime::fromSeconds(time, 600), zero, zero,
                      [self = QPointer<ComparePreview>(this), swap](bool) {
                          detail::post([self, swap] {
                              if (!self || swap != self->swaps_ || !self->pendingRate_) return;
                              const double back = *self->pendingRate_;
                              self->pendingRate_.reset();
                              if (self->player_ && back > 0) self->player_->setRate(back);
                          });
                      });
    }
    set(Field::built, built_, std::move(composition));
    set(Field::buildError, buildError_, std::optional<std::string>());
}

void ComparePreview::empty() {
    buildTask_.reset();
    ++buildGeneration_;
    buildAsked_.reset();
    pendingRate_.reset();
    ++swaps_;
    if (player_) player_->replaceCurrentItem(std::nullopt);
    set(Field::built, built_, std::shared_ptr<const BuiltComposition>());
}

// ── Crop ─────────────────────────────────────────────────────────────────────────────────────────────

std::vector<CropLane> ComparePreview::cropLanes() const {
    if (!built_ || built_->lanes.size() != 2) return {};
    const auto framings = model_.compareFramings();
    const auto& colors = model_.overlay().riderColors;
    const std::string names[2] = {model_.nameA(), model_.nameB()};
    std::vector<CropLane> lanes;
    for (std::size_t i = 0; i < 2; ++i) {
        CropLane lane;
        lane.id = static_cast<int>(i);
        lane.title = names[i];
        if (i < colors.size()) lane.color = colors[i].cgColor();
        lane.geometry = built_->lanes[i];
        lane.framing = i < framings.size() ? framings[i][lane.geometry.rect.size()] : Framing::centered();
        lanes.push_back(std::move(lane));
    }
    return lanes;
}

void ComparePreview::setFraming(int index, const Framing& framing) {
    if (!built_ || index < 0 || static_cast<std::size_t>(index) >= built_->lanes.size()) return;
    const LaneGeometry& lane = built_->lanes[static_cast<std::size_t>(index)];
    auto framings = model_.compareFramings();
    if (static_cast<std::size_t>(index) >= framings.size()) framings.resize(static_cast<std::size_t>(index) + 1);
    framings[static_cast<std::size_t>(index)].set(lane.rect.size(), framing);
    model_.setCompareFramings(std::move(framings));
    if (lane.framing) lane.framing->setValue(framing);
    if (player_) throttle_.request(playerSerial_, player_);
}

void ComparePreview::applyFramings() {
    if (!built_) return;
    const auto framings = model_.compareFramings();
    bool changed = false;
    for (std::size_t i = 0; i < built_->lanes.size() && i < framings.size(); ++i) {
        const LaneGeometry& lane = built_->lanes[i];
        const Framing framing = framings[i][lane.rect.size()];
        if (!lane.framing || lane.framing->value() == framing) continue;
        lane.framing->setValue(framing);
        changed = true;
    }
    if (changed && player_) throttle_.request(playerSerial_, player_);
}

std::optional<ExportSubject> ComparePreview::exportSubject() const {
    if (!alignment_) return std::nullopt;
    const auto values = compareValues(model_, *alignment_);
    if (!values) return std::nullopt;
    return compareExport(*values);
}

}  // namespace quarrow::app
