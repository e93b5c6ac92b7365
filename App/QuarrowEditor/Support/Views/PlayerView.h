#pragma once

#include "Platform/Media/Player.h"
#include "Platform/Media/VideoFrame.h"

#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace quarrow::app {

namespace detail {
class FrameSlot;
}

/// The picture of a media engine `Player`, with a thin bar of controls over it while the pointer hovers
/// it: play and pause, the time, a scrubber and full screen. A raster widget, no OpenGL.
///
/// The player's threads hand every finished frame to `frameSink()`, which keeps only the newest one
/// under a lock, with a copy scaled there to the size the view shows it at, and posts one repaint, however
/// many frames arrive before the view paints; the paint draws that copy pixel for pixel into the view on black,
/// from a QImage over its own pixels, and holds it while it draws.
///
/// GUI thread only, except the frame sink, which any thread may call, also after the view is gone.
class PlayerView final : public QWidget {
    Q_OBJECT
public:
    explicit PlayerView(QWidget* parent = nullptr);
    ~PlayerView() override;

    /// The frame sink for the player this view shows (`Player::Options::frameSink`).
    media::Player::FrameSink frameSink() const;

    /// The player that the controls show and steer. The same player again changes nothing; another one
    /// takes its place, and the old one's picture goes with it.
    void setPlayer(std::shared_ptr<media::Player> player);
    const std::shared_ptr<media::Player>& player() const { return player_; }

    /// While an editing overlay lies over the picture, the overlay takes the pointer and the controls are
    /// left out.
    void setEditingOverlay(bool present);

    /// The frame on screen: the newest handed over.
    std::shared_ptr<const media::VideoFrame> currentFrame() const;
    /// Where that frame is drawn, in the view's coordinates; empty without a frame.
    QRectF pictureRect() const;
    /// The size, in device pixels, of the copy of that frame that the paint draws.
    QSize drawnSizeForTesting() const;

    bool isFullScreenView() const { return fullScreen_; }
    void setFullScreenView(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void frameArrived();
    void showControls(bool shown);
    void placeControls();
    void refreshControls();
    void playOrPause();
    bool controlsAllowed() const { return player_ && !editingOverlay_; }

    std::shared_ptr<detail::FrameSlot> slot_;
    std::shared_ptr<media::Player> player_;
    bool editingOverlay_ = false;
    bool fullScreen_ = false;
    Qt::WindowFlags embeddedFlags_;

    QWidget* bar_;
    QToolButton* playButton_;
    QLabel* timeLabel_;
    QSlider* scrubber_;
    QToolButton* fullScreenButton_;
    QTimer* ticker_;
};

}  // namespace quarrow::app
