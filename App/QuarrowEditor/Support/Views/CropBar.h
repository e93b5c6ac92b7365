#pragma once

#include "QuarrowKit/Render/Framing.h"
#include "Support/CropLane.h"
#include "Support/Views/PreviewBar.h"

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
/// Return presses Done (see `PreviewBar`). GUI thread only.
class CropBar final : public PreviewBar {
    Q_OBJECT
public:
    explicit CropBar(QWidget* window, QWidget* parent = nullptr);

    void setLanes(std::vector<CropLane> lanes);
    const std::vector<CropLane>& lanes() const { return lanes_; }

Q_SIGNALS:
    void framingChanged(int laneID, const quarrow::Framing& framing);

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
};

}  // namespace quarrow::app
