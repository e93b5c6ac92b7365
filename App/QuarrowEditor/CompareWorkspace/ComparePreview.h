#pragma once

#include "ApplicationModel/CompareAlignment.h"
#include "CompareWorkspace/CompareBuild.h"
#include "CompareWorkspace/CompareKeys.h"
#include "Export/PreviewPipeline.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/BackgroundTask.h"
#include "Support/CropLane.h"
#include "Support/Observable.h"
#include "Support/RedrawThrottle.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The compare workspace's state apart from its widgets: the pair's alignment and the comparison that the
/// workspace's player plays.
///
/// Alignment follows `alignKey`: a ride missing, or the same ride twice, clears it at once; any other
/// change lines the pair up again after a quiet 0.15 s on the Scheduler (a burst of changes aligns once)
/// through `compareAlignment`, stopping a route follow of an older key, whose result is dropped. Until the
/// new alignment comes the old one stays on show (the status line, Crop and Publish keep it), but it is no
/// longer `alignmentCurrent`: nothing builds or exports from it. A key whose alignment is still held (an
/// undo back to it) needs no new follow. A failure shows its text in `alignError` and empties the preview;
/// nothing to align empties it without a word.
///
/// The comparison follows `buildKey` through a `PreviewPipeline` while the alignment held was made for the
/// pair as it is: 0.2 s after the last change the horizon data the rides need is read, then the comparison
/// is built on `interactiveWork` at the preview's render size. A new key stops the build under way and
/// drops whatever it brings, its failure included. A built comparison replaces the player's item keeping
/// the time it was at and its rate, and is `built` once the player is there; a failure shows in
/// `buildError` and the old picture plays on.
///
/// Crops never build: `setFraming` stores the half's framing for its shape, writes it into the lane's box
/// and draws the paused frame again, at most once per 1/30 s. While on screen a pair that lacks GPS
/// switches Sync to manual marks when it is chosen. GUI thread only; results that come back after the
/// preview is gone are dropped.
class ComparePreview final : public QObject, public Observable<ComparePreview> {
    Q_OBJECT
public:
    /// `alignmentCurrent`: the alignment held was made for the pair as it is now.
    enum class Field { alignment, alignError, aligning, alignmentCurrent, built, buildError };

    static constexpr double kRealignPause = 0.15;
    static constexpr double kRebuildPause = 0.2;

    using Builder = std::function<BuiltComposition(const CompareBuildInputs&)>;
    /// How the pair is lined up: `compareAlignment` unless a test gives another.
    using Aligner = std::function<TaskHandle(const AppModel&, const QObject*, AlignmentDone)>;

    /// `player` may be null (nothing plays; the builds still run).
    ComparePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent = nullptr);
    ~ComparePreview() override;

    /// Follows the model from now on: aligns, checks the pair's GPS and builds; further calls do nothing.
    void start();

    AppModel& model() const { return model_; }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    const std::optional<RideAlignment>& alignment() const { return alignment_; }
    const std::optional<std::string>& alignError() const { return alignError_; }
    bool aligning() const { return aligning_; }
    /// The alignment held was made for the pair, A's section and the marks as they are now: the one builds
    /// and exports may use.
    bool alignmentCurrent() const { return alignmentCurrent_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return pipeline_.built(); }
    const std::optional<std::string>& buildError() const { return pipeline_.buildError(); }
    /// The preview's spinner: aligning, or aligned with nothing built yet.
    bool building() const { return aligning_ || (!built() && alignment_); }
    /// The preview's error: the alignment's first.
    std::optional<std::string> error() const { return alignError_ ? alignError_ : buildError(); }

    /// The preset of the model, or the default one.
    ExportPreset preset() const;
    base::Size renderSize() const;

    /// The two halves of the built comparison for the crop tools, A first; none without a two-lane build.
    std::vector<CropLane> cropLanes() const;
    /// Stores `framing` for half `index` (0: A, 1: B) at its lane's shape and shows it; nothing without
    /// such a lane.
    void setFraming(int index, const Framing& framing);

    /// The export sheet's subject with the values of now; none without a pair and an alignment made for it.
    std::optional<ExportSubject> exportSubject() const;

    void setBuilderForTesting(Builder builder) { builder_ = std::move(builder); }
    /// Before `start`.
    void setAlignerForTesting(Aligner aligner) { aligner_ = std::move(aligner); }

Q_SIGNALS:
    void changed(quarrow::app::ComparePreview::Field field);

private:
    friend class Observable<ComparePreview>;

    void watchItems();
    void refreshAlignKey();
    void realign(std::uint64_t generation);
    void aligned(TaskResult<std::optional<RideAlignment>> result);
    void setAlignment(std::optional<RideAlignment> alignment);
    void refreshBuildKey();
    void readHorizons(const PreviewPipeline::Next& next);
    std::optional<PreviewPipeline::Work> captureBuild() const;
    void empty();
    void checkGPS();
    /// Writes the pair's framings into the lanes of `composition`; whether any changed.
    bool writeFramings(const BuiltComposition& composition) const;
    void applyFramings();

    AppModel& model_;
    std::shared_ptr<media::Player> player_;
    Builder builder_;
    Aligner aligner_;
    RedrawThrottle throttle_;
    std::uint64_t playerSerial_;
    QObject* itemWatch_ = nullptr;
    bool started_ = false;

    std::optional<AlignKey> alignAsked_;
    std::uint64_t alignGeneration_ = 0;
    TaskHandle follow_;  // the route follow under way
    std::optional<BuildKey> buildAsked_;
    std::optional<std::pair<std::optional<base::Uuid>, std::optional<base::Uuid>>> checkedPair_;

    std::optional<RideAlignment> alignment_;
    std::optional<AlignKey> alignedFor_;  // the key `alignment_` was made for
    std::optional<std::string> alignError_;
    bool aligning_ = false;
    bool alignmentCurrent_ = false;
    PreviewPipeline pipeline_;  // last: its stages read the fields above
};

}  // namespace quarrow::app
