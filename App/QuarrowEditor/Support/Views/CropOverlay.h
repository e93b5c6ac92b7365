#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/Framing.h"
#include "Support/CropLane.h"

#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

namespace quarrow::app {

/// The crop tool over a preview's picture: over each lane a rule-of-thirds grid and a frame in the lane's
/// colour (fully opaque while that lane is dragged), and the gestures that crop it: a drag pans the picture
/// under the pointer, a pinch (a touchpad's zoom gesture) zooms it within 1 … 4. A gesture belongs to the
/// lane under its start point (the only lane, when there is one, wherever it starts; none between lanes),
/// and every change it reports is computed from that lane's framing when the gesture began, so the
/// pointer's total travel decides, never the sum of steps.
///
/// Laid exactly over the picture (`PreviewArea::addOverlay`), so its width over the render width is the
/// one scale of both axes. It keeps no framings: it reports (lane id, complete framing) and the caller
/// hands new lanes. GUI thread only.
class CropOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit CropOverlay(QWidget* parent = nullptr);

    /// The composition's render size in pixels.
    void setRenderSize(base::Size size);
    void setLanes(std::vector<CropLane> lanes);
    const std::vector<CropLane>& lanes() const { return lanes_; }

    /// The lane being dragged, none between gestures.
    std::optional<int> dragLane() const { return dragLane_; }

Q_SIGNALS:
    void framingChanged(int laneID, const quarrow::Framing& framing);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double scale() const;
    void endDrag();

    base::Size renderSize_;
    std::vector<CropLane> lanes_;

    std::optional<QPointF> pressedAt_;  // the left button is down here
    bool dragging_ = false;             // moved a point or more since
    std::optional<int> dragLane_;
    std::optional<Framing> dragStart_;

    bool pinchBegun_ = false;  // a begin event came, and gave `pinchAt_`
    bool pinching_ = false;    // zooming since
    QPointF pinchAt_;
    double magnification_ = 1;
    std::optional<int> pinchLane_;
    std::optional<Framing> pinchStart_;
};

}  // namespace quarrow::app
