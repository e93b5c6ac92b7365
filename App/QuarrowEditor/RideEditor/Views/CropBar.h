#pragma once

#include "QuarrowKit/Render/Framing.h"
#include "RideEditor/CropLane.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QPushButton;
class QSlider;

namespace quarrow::app {

/// The bar under a preview while cropping: a hint that gives up its room first, then per lane a zoom slider
/// over 1 … 4 between the zoom symbols and a Reset (off while the lane is centred), each lane with its dot
/// and title when there are two or more, and Done. Like the overlay it keeps no framings: it reports (lane
/// id, complete framing) and is handed new lanes; a slider being dragged keeps its grip through that.
///
/// Return presses Done while the bar is on screen and enabled (a `ShortcutAction` on `window`). The trim
/// strip's Trim button takes Return too: the host must keep the two from being enabled at once (crop mode
/// ends trim mode, or the strip's action is disabled while cropping), or Qt finds the key ambiguous and
/// neither fires. GUI thread only.
class CropBar final : public QWidget {
    Q_OBJECT
public:
    explicit CropBar(QWidget* window, QWidget* parent = nullptr);

    void setLanes(std::vector<CropLane> lanes);
    const std::vector<CropLane>& lanes() const { return lanes_; }
    QPushButton* doneButton() const { return done_; }

Q_SIGNALS:
    void framingChanged(int laneID, const quarrow::Framing& framing);
    void done();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A lane's live controls; the widgets belong to the lane's group.
    struct LaneControls {
        int id = 0;
        QSlider* slider = nullptr;
        QPushButton* reset = nullptr;
    };
    void rebuildLanes();
    void refreshLanes();

    std::vector<CropLane> lanes_;
    QHBoxLayout* lanesRow_;
    std::vector<LaneControls> controls_;
    QPushButton* done_;
};

}  // namespace quarrow::app
