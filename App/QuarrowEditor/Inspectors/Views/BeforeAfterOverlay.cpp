/*
 * Draws the divider from split_ alone and turns the pointer's x into a new split. Press and drag
 * both go through follow(), which moves the divider at once and then tells the host; setSplit() is
 * also the host's way in, and it emits nothing, so a host may hand the reported place straight
 * back.
 */
#include "Inspectors/Views/BeforeAfterOverlay.h"

#include "Inspectors/BeforeAfterSplit.h"
#include "Support/Views/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quarrow::app {
namespace {

// `origin` is the tag's top left corner, or its top right one with `fromRight`. A label 40 wide
// gets a plate 54 wide, 7 of it on each side.
void drawTag(QPainter& painter, const QString& label, QPointF origin, bool fromRight) {
    const QFontMetricsF metrics(painter.font());
    const QSizeF size(metrics.horizontalAdvance(label) + 14, metrics.height() + 4);
    const QRectF tag(fromRight ? origin.x() - size.width() : origin.x(), origin.y(), size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(tag, 5, 5);
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, label);
}

}  // namespace

BeforeAfterOverlay::BeforeAfterOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BeforeAfterOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SplitHCursor);
}

void BeforeAfterOverlay::setSplit(double fraction) {
    // NaN passes through std::clamp unchanged and equals nothing, itself included, so it would get
    // past the check below and repaint on each call; it becomes the middle instead.
    const double f = std::isnan(fraction) ? 0.5 : std::clamp(fraction, 0.0, 1.0);
    if (f == split_) return;
    split_ = f;
    update();
}

void BeforeAfterOverlay::follow(double x) {
    const double f = splitAt(x, width());
    // Set before the signal, so a host that answers with the same place meets the early return in
    // setSplit.
    setSplit(f);
    Q_EMIT splitChanged(f);
}

void BeforeAfterOverlay::mousePressEvent(QMouseEvent* event) {
    // The base class ignores the press, which lets Qt offer it to the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    follow(event->position().x());
}

void BeforeAfterOverlay::mouseMoveEvent(QMouseEvent* event) {
    // For a move button() is always NoButton; the buttons held down are in buttons().
    if (event->buttons() & Qt::LeftButton) follow(event->position().x());
}

void BeforeAfterOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 0 or 1 the bar is centred on the widget's edge, so half of it and of the handle is cut
    // off.
    const double x = width() * split_;
    painter.fillRect(QRectF(x - 2, 0, 4, height()), QColor(0, 0, 0, 102));  // the shadow, 40 %
    painter.fillRect(QRectF(x - 1, 0, 2, height()), Qt::white);
    const QRectF handle(x - 13, height() / 2.0 - 13, 26, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(handle);
    // A bold double arrow across the handle.
    const QPointF c = handle.center();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({c + QPointF(-7, 0), c + QPointF(-3.5, -3.5), c + QPointF(-3.5, 3.5)}));
    painter.drawPolygon(QPolygonF({c + QPointF(7, 0), c + QPointF(3.5, -3.5), c + QPointF(3.5, 3.5)}));

    QFont font = styledFont(TextStyle::caption);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    drawTag(painter, tr("Before"), QPointF(8, 8), false);
    drawTag(painter, tr("After"), QPointF(width() - 8, 8), true);
}

}  // namespace quarrow::app
