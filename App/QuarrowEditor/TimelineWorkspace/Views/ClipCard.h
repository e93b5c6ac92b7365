#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "TimelineWorkspace/ClipCardRules.h"
#include "TimelineWorkspace/ClipCardThumb.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace quarrow::app {

class AppModel;

/// One clip of the strip: its thumbnail with the clip's number and the progress of the playing clip, the
/// source's name, badges and play length. A click asks to select the clip (`clicked`); the card can be
/// dragged onto another card or the add tile (its clip id as text) and takes such drops; its context menu
/// moves, duplicates, opens in Edit or deletes the clip.
///
/// The strip keeps one card per clip id, so the thumbnail survives reorders and length changes. GUI thread
/// only.
class ClipCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 96;
    static constexpr int kThumbHeight = 62;
    /// The playing clip's progress: a line along the foot of the picture.
    static constexpr int kBarHeight = 3;

    explicit ClipCard(AppModel& model, ClipCardThumb::Loader loader = ClipCardThumb::backgroundLoader(),
                      QWidget* parent = nullptr);

    /// What the card shows; a changed source or whole-second in-point loads the thumbnail again.
    void setCard(std::size_t index, const TimelineClip& clip, double plays, bool selected,
                 std::optional<double> progress);

    const base::Uuid& clipID() const { return clip_.id; }
    bool selected() const { return selected_; }
    const std::optional<double>& progress() const { return progress_; }
    const clipcard::Content& content() const { return content_; }
    const ClipCardThumb& thumb() const { return thumb_; }

Q_SIGNALS:
    void clicked(const quarrow::base::Uuid& clipID);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag();
    /// The picture scaled to fill `area`, kept until the picture or the area changes.
    const QImage& filledPicture(QSize area);
    /// Draws into `face_` all the card shows but its progress and selection.
    void drawFace(qreal ratio);
    QRect barArea() const;

    AppModel& model_;
    ClipCardThumb thumb_;
    QImage picture_;
    QImage filled_;
    QSize filledFor_;
    QPixmap face_;  // null until drawn, and again once what it shows changes
    std::size_t index_ = 0;
    TimelineClip clip_;
    double plays_ = 0;
    bool selected_ = false;
    std::optional<double> progress_;
    clipcard::Content content_;
    std::vector<std::pair<QRect, QString>> badgeTips_;  // where each badge was drawn, for its help text
    std::optional<QPoint> pressedAt_;
};

}  // namespace quarrow::app
