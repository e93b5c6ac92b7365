/*
 * Draws a rounded frame with an optional decoration and a dot, and turns left presses and drags
 * into picture points. Painting and picking both convert through SpotPadMath with the same
 * padSize(). Mouse input only emits pointChanged; the dot moves when the owner answers with
 * setPoint, so a pad whose owner ignores the signal stays still.
 */
#include "Inspectors/Views/SpotPad.h"

#include "Inspectors/SpotPadMath.h"
#include "QuarrowKit/Render/EdgeBlur.h"
#include "Support/Views/Colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarrow::app {
namespace {

QColor withAlpha(QColor color, double alpha) {
    // Replaces the colour's own alpha instead of multiplying it.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

SpotPad::SpotPad(QWidget* parent) : QWidget(parent), color_(Colors::accent()) {
    setObjectName(QStringLiteral("SpotPad"));
    setCursor(Qt::CrossCursor);
    setAspect(aspect_);
}

void SpotPad::setAspect(base::Size aspect) {
    aspect_ = aspect;
    const QSizeF size = padSize();
    // Rounded up so a fractional pad is not cut off: a height of 50.6 gives a widget 51 high,
    // while painting keeps to 50.6.
    setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    update();
}

QSizeF SpotPad::padSize() const {
    const base::Size size = SpotPadMath::padSize(aspect_);
    return {size.width, size.height};
}

QSize SpotPad::sizeHint() const { return padSize().toSize(); }

void SpotPad::setPoint(double x, double y) {
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    update();
}

void SpotPad::setColor(const QColor& color) {
    color_ = color;
    update();
}

void SpotPad::setDecor(Decor decor) {
    // An empty function removes the decoration, as paintEvent tests for one before calling it.
    decor_ = std::move(decor);
    update();
}

void SpotPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = padSize();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
    // The clip keeps the decoration and a dot near the border inside the rounded corners.
    painter.setClipPath(frame);
    painter.fillPath(frame, withAlpha(Colors::secondary(palette()), 0.15));
    if (decor_) {
        // The decoration may change pen, brush or clip; restoring keeps that from reaching the
        // dot.
        painter.save();
        decor_(painter, size);
        painter.restore();
    }
    const base::Point dot = SpotPadMath::dotCenter(x_, y_, {size.width(), size.height()});
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QPointF(dot.x, dot.y), 3.5, 3.5);
}

// During a drag Qt keeps sending moves after the pointer leaves the widget, so the location can be
// negative or beyond the size.
void SpotPad::follow(QPointF location) {
    const QSizeF size = padSize();
    const base::Point point = SpotPadMath::pointAt({location.x(), location.y()}, {size.width(), size.height()});
    Q_EMIT pointChanged(point.x, point.y);
}

void SpotPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    follow(event->position());
}

void SpotPad::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) follow(event->position());
}

void paintBlurPadDecor(QPainter& painter, const EdgeBlur& blur, QSizeF size, const QColor& color) {
    const SpotPadMath::BlurRings rings = SpotPadMath::blurRings(blur, {size.width(), size.height()});
    const QPointF center(rings.center.x, rings.center.y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.22));
    painter.drawEllipse(center, rings.inner, rings.inner);
    // Stroked inside its edge: half the line width in from the radius.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.75), 1));
    // A pen is centred on its path: an outer radius of 20 is drawn at 19.5 and covers 19 to 20.
    // The floor of 0 covers radii under 0.5.
    const double ring = std::max(rings.outer - 0.5, 0.0);
    painter.drawEllipse(center, ring, ring);
    if (rings.band) {
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRectF(rings.band->x, rings.band->y, rings.band->width, rings.band->height),
                         withAlpha(color, 0.22));
    }
}

void paintZoomBox(QPainter& painter, double x, double y, double zoom, QSizeF size, const QColor& color) {
    const base::Rect box = SpotPadMath::zoomBox(x, y, zoom, {size.width(), size.height()});
    const QRectF rect(box.x, box.y, box.width, box.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.15));
    painter.drawRoundedRect(rect, 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.5));
    // Inset by half the 1.5 pen, so the outline ends at the box edge: a box 40 wide gets a path
    // 38.5 wide.
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
}

}  // namespace quarrow::app
