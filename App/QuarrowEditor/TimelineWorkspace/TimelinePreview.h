#pragma once

#include "Export/PreviewPipeline.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "Support/Observable.h"
#include "Support/RedrawThrottle.h"
#include "TimelineWorkspace/TimelineBuildKey.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace quarrow::app {

class AppModel;

/// What one montage build is made from, taken on the GUI thread once the sensor and horizon reads are done.
struct TimelineBuildInputs {
    std::vector<MontageSegment> segments;
    OverlayConfig overlay;
    ExportPreset preset;
    base::Size renderSize;
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<MusicBed> music;
    MusicSettings musicSettings;
};

/// A ride moment of one timeline clip: its id and seconds of its ride.
struct ClipMoment {
    base::Uuid clip;
    double ride = 0;
    friend bool operator==(const ClipMoment&, const ClipMoment&) = default;
};

/// The timeline workspace's preview: the montage of the active timeline in the workspace's own player.
///
/// A change of the build key builds again through a `PreviewPipeline`: the first build at once, later ones
/// after a quiet 0.25 s on the Scheduler, a burst building once with its last value. Before a build the camera
/// sensors of the timeline's rides are read when a widget needs motion, and the horizon tracks that a
/// horizon lock needs; the segments are taken after those reads. A timeline with nothing to show (no clip,
/// or only clips of gone sources) empties the player at once. The new composition replaces the player's
/// item keeping its time (held to the new end) and its rate, and is `built` once the player is there; a
/// failed build leaves the old one playing and shows its message in `buildError` until a build succeeds. Crop framings
/// and titles never build: they go into the composition's boxes and the paused frame is drawn again, at most once per
/// 1/30 s.
///
/// While on screen (`observe`) a 0.1 s timer keeps `playhead` at the player's time. GUI thread only; builds
/// get values, never the model, and a result that comes back after the preview is gone, or after a newer
/// key, is dropped.
class TimelinePreview final : public QObject, public Observable<TimelinePreview> {
    Q_OBJECT
public:
    /// `texts`: the titles were written into the text layer, so what reads the layer reads them now.
    enum class Field { built, building, buildError, playhead, texts };

    static constexpr double kRebuildPause = 0.25;  // seconds of quiet before a rebuild once something shows
    static constexpr double kPlayheadInterval = 0.1;

    using Builder = std::function<BuiltComposition(const TimelineBuildInputs&)>;

    /// `player` may be null (nothing plays; the builds still run).
    TimelinePreview(AppModel& model, std::shared_ptr<media::Player> player, QObject* parent = nullptr);
    ~TimelinePreview() override;

    /// Builds the first composition at once and follows the key and the titles from then on; further calls
    /// do nothing.
    void start();
    /// Starts the playhead timer; does nothing while it runs.
    void observe();
    /// Stops the playhead timer and pauses the player (the workspace left the screen).
    void stopObserving();

    AppModel& model() const { return model_; }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    /// The composition the player plays; null until a build succeeds, and again once nothing is left to show.
    const std::shared_ptr<const BuiltComposition>& built() const { return pipeline_.built(); }
    /// A build is asked for or running.
    bool building() const { return pipeline_.pending(); }
    /// The spinner's condition: building with nothing showing yet (a rebuild keeps the old picture).
    bool showsSpinner() const { return building() && !built(); }
    const std::optional<std::string>& buildError() const { return pipeline_.buildError(); }
    /// Seconds of the montage where the preview stands.
    double playhead() const { return playhead_; }

    TimelineBuildKey key() const;
    /// The preset of the model, or the default one.
    ExportPreset preset() const;
    /// The render size of a build started now: at most 1280 on the long side, even sides.
    base::Size renderSize() const;
    /// Whether the timeline has anything to show: a clip whose ride or photo is still in the project.
    bool hasSegments() const;

    /// Pauses, seeks to `seconds` (1/600 s, no tolerance) and sets the playhead at once.
    void seek(double seconds, bool pause = true);

    /// The moment the next build must show; the effects editor's last shown moment is copied here when the
    /// clips' effects change.
    const std::optional<ClipMoment>& pendingShow() const { return pendingShow_; }
    void setPendingShow(std::optional<ClipMoment> moment) { pendingShow_ = std::move(moment); }
    const std::optional<ClipMoment>& lastShown() const { return lastShown_; }
    void setLastShown(std::optional<ClipMoment> moment) { lastShown_ = std::move(moment); }

    /// Writes each source's titles and the selected one (drawn without its fades) into the text layer;
    /// redraws. Nothing without a built text layer.
    void applyTexts();
    /// Stores `framing` for `lane`'s shape on the clip at `clipIndex` (one write of the timeline) and into the
    /// lane's box; redraws. No rebuild follows.
    void setFraming(std::size_t clipIndex, const LaneGeometry& lane, const Framing& framing);
    /// Draws the player's current frame again, at most once per 1/30 s.
    void redraw();

    /// The montage of `inputs`: the builder used unless a test gives another. Any thread.
    static BuiltComposition build(const TimelineBuildInputs& inputs);
    void setBuilderForTesting(Builder builder);

Q_SIGNALS:
    void changed(quarrow::app::TimelinePreview::Field field);

private:
    friend class Observable<TimelinePreview>;
    void refreshKey();
    void readSources(const PreviewPipeline::Next& next, std::size_t from);
    TimelineBuildInputs inputs() const;
    /// Where a new montage starts: the kept time, or the ride moment an effect editor last showed; the
    /// playhead goes there at once.
    double startAt(bool showing, double time, const BuiltComposition& next);
    void empty();
    void writeTexts(const BuiltComposition& composition);
    void followPlayer();

    AppModel& model_;
    std::shared_ptr<media::Player> player_;
    Builder builder_;
    RedrawThrottle throttle_;
    std::uint64_t playerSerial_;
    QTimer* playheadTimer_ = nullptr;
    bool started_ = false;
    std::optional<TimelineBuildKey> asked_;  // the key of the last build asked for

    double playhead_ = 0;
    std::optional<ClipMoment> pendingShow_;
    std::optional<ClipMoment> lastShown_;
    PreviewPipeline pipeline_;  // last: its stages read the fields above
};

}  // namespace quarrow::app
