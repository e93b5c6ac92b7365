/*
 * Draws the outline and thirds grid of each crop lane over a preview and turns drags and pinches
 * into framingChanged signals. A gesture picks its lane once, at the point where it began, and
 * remembers that lane's framing; later events compute a complete framing from this start and the
 * total movement. The lanes themselves change through setLanes() alone, so the host must hand the
 * new framing back for it to show.
 */
#include "Support/Views/CropOverlay.h"

#include "Support/Views/ThirdsGrid.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>

#include <cmath>

namespace quarrow::app {
namespace {

// The opacity multiplies the colour's own alpha: 0.5 at 0.7 gives 0.35.
QColor qColor(const gfx::Color& color, double opacity) {
    QColor c = QColor::fromRgbF(static_cast<float>(std::clamp(color.red, 0.0, 1.0)),
                                static_cast<float>(std::clamp(color.green, 0.0, 1.0)),
                                static_cast<float>(std::clamp(color.blue, 0.0, 1.0)));
    c.setAlphaF(static_cast<float>(std::clamp(color.alpha * opacity, 0.0, 1.0)));
    return c;
}

}  // namespace

CropOverlay::CropOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::OpenHandCursor);
}

void CropOverlay::setRenderSize(base::Size size) {
    renderSize_ = size;
    update();
}

void CropOverlay::setLanes(std::vector<CropLane> lanes) {
    lanes_ = std::move(lanes);
    update();
}

// Converts between render coordinates and widget pixels. Painting and hit-testing share it, so a
// press finds the lane that is drawn there.
double CropOverlay::scale() const { return crop::scale(width(), renderSize_.width); }

void CropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = scale();
    for (const CropLane& lane : lanes_) {
        const base::Rect& r = lane.geometry.rect;
        const QRectF area(k * r.x, k * r.y, k * r.width, k * r.height);
        painter.setPen(QPen(QColor(255, 255, 255, 89), 0.5));
        painter.drawPath(ThirdsGrid::path(area));
        // The border lies inside the lane's rectangle.
        const double opacity = dragLane_ == lane.id ? 1.0 : 0.7;
        painter.setPen(QPen(qColor(lane.color, opacity), 2));
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
}

void CropOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Just marks a possible drag; no lane is chosen until the pointer has moved far enough, so a
    // plain click reports nothing.
    pressedAt_ = event->position();
    dragging_ = false;
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPointF translation = event->position() - *pressedAt_;
    if (!dragging_) {
        // A drag starts after a point of movement, and belongs to the lane under where it started.
        if (std::hypot(translation.x(), translation.y()) < 1) return;
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
        dragLane_ = crop::laneAt(lanes_, {pressedAt_->x(), pressedAt_->y()}, scale());
        const CropLane* lane = dragLane_ ? crop::find(lanes_, *dragLane_) : nullptr;
        // If no lane lies under the press, dragging_ stays set with no lane, so the drag does
        // nothing even when it later crosses one.
        dragStart_ = lane ? std::optional<Framing>(lane->framing) : std::nullopt;
        update();
    }
    if (!dragLane_ || !dragStart_) return;
    // setLanes() may have replaced the lanes since the last move, so the lane is looked up again
    // and no pointer is kept between events.
    const CropLane* lane = crop::find(lanes_, *dragLane_);
    if (!lane) return;
    // The translation runs from the press point and is applied to the framing at the start, so
    // rounding does not build up from move to move.
    Q_EMIT framingChanged(*dragLane_, crop::dragged(*dragStart_, {translation.x(), translation.y()}, scale(), *lane));
}

void CropOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    endDrag();
}

void CropOverlay::endDrag() {
    // Read before the reset below; a repaint is needed just when a lane's border was drawn at full
    // opacity.
    const bool shown = dragLane_.has_value();
    pressedAt_.reset();
    dragging_ = false;
    dragLane_.reset();
    dragStart_.reset();
    setCursor(Qt::OpenHandCursor);
    if (shown) update();
}

bool CropOverlay::event(QEvent* event) {
    if (event->type() != QEvent::NativeGesture) return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        // Leaves the choice of lane to the first zoom event, so a gesture that begins but does not
        // zoom picks none.
        pinching_ = false;
        pinchAt_ = gesture->position();
        pinchBegun_ = true;
        return true;
    case Qt::ZoomNativeGesture: {
        if (!pinching_) {
            // Some platforms send no begin: the first zoom event marks where the pinch started.
            if (!pinchBegun_) pinchAt_ = gesture->position();
            pinching_ = true;
            magnification_ = 1;
            pinchLane_ = crop::laneAt(lanes_, {pinchAt_.x(), pinchAt_.y()}, scale());
            const CropLane* lane = pinchLane_ ? crop::find(lanes_, *pinchLane_) : nullptr;
            pinchStart_ = lane ? std::optional<Framing>(lane->framing) : std::nullopt;
        }
        // Each event carries the change since the last one.
        magnification_ *= 1 + gesture->value();
        // Changes of 0.1 and 0.1 multiply to 1.1 × 1.1 = 1.21, which is applied to the framing at
        // the pinch's start. The lane must still exist, as setLanes() can remove it in mid-pinch.
        if (pinchLane_ && pinchStart_ && crop::find(lanes_, *pinchLane_)) {
            Q_EMIT framingChanged(*pinchLane_, crop::pinched(*pinchStart_, magnification_));
        }
        return true;
    }
    case Qt::EndNativeGesture:
        pinching_ = false;
        // Cleared so that a following pinch without a begin event takes its own position instead
        // of this one's.
        pinchBegun_ = false;
        pinchLane_.reset();
        pinchStart_.reset();
        return true;
    default:
        return QWidget::event(event);
    }
}

}  // namespace quarrow::app
