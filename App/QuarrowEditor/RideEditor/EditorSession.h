#pragma once

#include "ApplicationModel/RideItem.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/DataLane.h"
#include "RideEditor/TrimViewport.h"
#include "Support/Observable.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace quarrow::app {

class AppModel;

/// The state of one ride editor that its preview, bars, strip and inspector share, with its playback
/// actions: the one preview player, the playhead, the play state, the crop and widget-moving modes, the
/// before/after divider, the trim-handle drag and the strip's zoom window. Made with the editor and gone
/// with it; nothing here survives a change of ride or workspace.
///
/// Seeks are exact (timescale 600, no tolerance) and not awaited: the 0.1 s observer reports the time the
/// player reaches. GUI thread only; the player's rate observer is posted here from the player's threads.
class EditorSession final : public QObject, public Observable<EditorSession> {
    Q_OBJECT
public:
    enum class Field { playhead, playing, cropping, movingWidgets, split, handleDragging };

    EditorSession(AppModel& model, std::shared_ptr<RideItem> item, std::shared_ptr<media::Player> player,
                  QObject* parent = nullptr);
    ~EditorSession() override;

    AppModel& model() const { return model_; }
    const std::shared_ptr<RideItem>& item() const { return item_; }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    TrimViewport& viewport() { return viewport_; }

    /// The ride's length and frame rate as the editor counts them (of the effective ride).
    double duration() const;
    double frameRate() const;

    double playhead() const { return playhead_; }
    void setPlayhead(double seconds);
    /// Playing or waiting to play.
    bool isPlaying() const { return playing_; }

    bool cropping() const { return cropping_; }
    /// Turning crop mode on pauses and ends widget moving; turning it off does nothing more.
    void setCropping(bool on);
    bool movingWidgets() const { return movingWidgets_; }
    /// Turning widget moving on pauses and ends crop mode.
    void setMovingWidgets(bool on);
    /// The before/after divider across the picture, 0 … 1.
    double split() const { return split_; }
    void setSplit(double fraction);

    /// A trim handle is being dragged; while it is, the preview is built from `stableClip`, the In–Out
    /// from when the drag began, so the composition is rebuilt once, on release.
    bool handleDragging() const { return handleDragging_; }
    const std::optional<ClosedRange>& stableClip() const { return stableClip_; }
    void setHandleDragging(bool dragging);

    /// The lane kinds shown under the strip: those of `visibleLanes` in their declared order.
    std::vector<DataLaneKind> laneKinds() const;

    void step(int frames);
    void nudge(double seconds);
    void togglePlay();
    /// Pauses and seeks exactly to `seconds`, unclamped.
    void goTo(double seconds);
    void pause();
    void setIn();
    void setOut();
    /// Plays the clip from its In point.
    void playClip();

    /// Starts the 0.1 s playhead observer and the play-state subscription, once however often asked;
    /// `stopObserving` ends both and pauses (the editor leaving the screen).
    void observe();
    void stopObserving();

Q_SIGNALS:
    void changed(quarrow::app::EditorSession::Field field);

private:
    friend class Observable<EditorSession>;

    void seek(double seconds);
    void readPlayerTime();

    AppModel& model_;
    std::shared_ptr<RideItem> item_;
    std::shared_ptr<media::Player> player_;
    TrimViewport viewport_;
    QTimer* ticker_ = nullptr;
    std::shared_ptr<bool> alive_;

    double playhead_ = 0;
    bool playing_ = false;
    bool cropping_ = false;
    bool movingWidgets_ = false;
    double split_ = 0.5;
    bool handleDragging_ = false;
    std::optional<ClosedRange> stableClip_;
};

}  // namespace quarrow::app
