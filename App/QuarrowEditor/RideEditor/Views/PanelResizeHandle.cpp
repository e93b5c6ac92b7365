/*
 * Draws a hairline with a grip and turns a left-button drag on it into signals. A press stores the
 * pointer's global y in `pressY_`, each move reports the distance from there, and the release ends
 * the drag. `pressY_` and `dragging_` carry the gesture between the handlers; a release or a
 * double-click clears both.
 */
#include "RideEditor/Views/PanelResizeHandle.h"

#include "Support/Views/Colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarrow::app {

PanelResizeHandle::PanelResizeHandle(QWidget* parent) : QWidget(parent) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
    setToolTip(tr("Drag to give the filmstrip and lanes more or less room; double-click to fit"));
}

QSize PanelResizeHandle::sizeHint() const { return {100, 10}; }

void PanelResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor line = Colors::primary(colors);
    line.setAlphaF(0.12f);
    painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
    QColor grip = Colors::secondary(colors);
    grip.setAlphaF(grip.alphaF() * 0.6f);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(width() / 2.0 - 19, height() / 2.0 - 2, 38, 4), 2, 2);
    painter.fillPath(capsule, grip);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Window coordinates: the handle moves as the panel grows, its own would chase the pointer.
    pressY_ = event->globalPosition().y();
    dragging_ = false;
    event->accept();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const double dy = event->globalPosition().y() - *pressY_;
    // The threshold counts only until the drag starts: from 100 to 100.5 nothing is emitted, but
    // after reaching 103 a return to 100 still emits 0.
    if (!dragging_ && std::abs(dy) < 1) return;
    dragging_ = true;
    Q_EMIT dragged(dy);
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Copied first, so that the state is already idle when listeners of `released` run.
    const bool ended = dragging_;
    pressY_.reset();
    dragging_ = false;
    if (ended) Q_EMIT released();
}

void PanelResizeHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // Qt sends one more release after a double-click; with both fields cleared it emits no
    // `released`.
    pressY_.reset();
    dragging_ = false;
    Q_EMIT reset();
}

}  // namespace quarrow::app
