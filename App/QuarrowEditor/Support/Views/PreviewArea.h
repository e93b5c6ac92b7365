#pragma once

#include "Platform/Media/Player.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace quarrow::app {

class PlayerView;

/// The video preview of a workspace with a player (the ride editor, the timeline, the photo editor, the
/// comparison): black all over, the player's picture fitted in at the composition's shape, the editing
/// overlays laid exactly over that picture, a large spinner while a first composition is built and the
/// build's error in a red box, above the spinner when both show.
///
/// The picture is the `PlayerView` it holds (`playerView()`): the player is made with that view's
/// `frameSink()`. Overlays are the caller's widgets: each one added is laid over the picture's rectangle,
/// above the ones added before it; while any is present the player view's own controls stay hidden. Which
/// overlays show is the workspace's decision.
///
/// An overlay takes the pointer only where it wants it: a mouse event it ignores goes on to the overlays
/// below, top to bottom, and the one that takes a press gets the moves and the release of that gesture
/// (so a divider under the text boxes still moves where no box is). GUI thread only.
class PreviewArea final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewArea(QWidget* parent = nullptr);
    ~PreviewArea() override;

    PlayerView* playerView() const { return playerView_; }
    /// The player shown; made with `playerView()->frameSink()`.
    void setPlayer(std::shared_ptr<media::Player> player);
    /// A new player on the steady clock that draws into `playerView()` and plays its sound, shown here.
    std::shared_ptr<media::Player> makePlayer();

    /// The shape kept: the composition's render size, or any size of that shape. An empty size shows the
    /// picture at 16:9.
    void setAspect(QSizeF aspect);
    QSizeF aspect() const { return aspect_; }
    /// Where the picture lies, in this widget's coordinates; every overlay covers exactly this.
    QRect pictureRect() const;

    void setBuilding(bool building);
    bool isBuilding() const;
    /// The build's failure; an empty text shows none.
    void setError(const QString& message);
    QString error() const;

    /// Lays `overlay` over the picture, above the overlays added before; it becomes a child of the area.
    void addOverlay(QWidget* overlay);
    /// Takes `overlay` off the picture; it stays the caller's, hidden, until deleted or added again.
    void removeOverlay(QWidget* overlay);
    std::vector<QWidget*> overlays() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    PlayerView* playerView_;
    QWidget* busy_;
    QLabel* error_;
    std::vector<QPointer<QWidget>> overlays_;
    QPointer<QWidget> pressOwner_;  // the overlay that took the press of the gesture under way
    QSizeF aspect_{16, 9};
};

}  // namespace quarrow::app
