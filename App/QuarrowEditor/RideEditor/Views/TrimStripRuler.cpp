/*
 * Draws the time labels and overview bar for the window the strip holds, and turns horizontal
 * drags into a new window start. The pan's anchor lives in the strip as `panStart_`, while the
 * press point and the drag threshold are kept in this widget. A press records the point, the first
 * move past the threshold takes the anchor, later moves measure from both, and the release clears
 * them.
 */
#include "RideEditor/Views/TrimStripRuler.h"

#include "QuarrowKit/Core/TimeFormat.h"
#include "RideEditor/TrimStripMath.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

TrimStripRuler::TrimStripRuler(TrimStrip& strip) : QWidget(&strip), strip_(strip) { followCursor(); }

bool TrimStripRuler::panning() const { return strip_.panStart_.has_value(); }

// Clamped at zero, so a widget narrower than its two margins gives an empty row instead of a
// negative width.
double TrimStripRuler::rowWidth() const { return std::max(width() - 2 * strip::kHandleWidth, 0.0); }

bool TrimStripRuler::zoomed() const { return strip_.viewport().span().has_value(); }

void TrimStripRuler::followCursor() {
    if (!zoomed()) {
        unsetCursor();
    } else {
        setCursor(panning() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    }
}

void TrimStripRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ruler spans the column with its margins, so that the labels at the row's ends show whole.
    painter.translate(strip::kHandleWidth, 0);
    const double w = rowWidth();
    const ClosedRange window = strip_.window();
    // The step only picks the label format here; the label times themselves come from `ticks`.
    const double step = strip::tickStep(window.upper - window.lower);
    QColor secondary = Colors::secondary(palette());
    painter.setFont(styledFont(TextStyle::caption2, font()));
    painter.setPen(secondary);
    const QFontMetricsF metrics(painter.font());
    for (const double t : strip::ticks(window)) {
        const QString text = QString::fromStdString(TimeFormat::clock(t, step < 1));
        const double textWidth = metrics.horizontalAdvance(text);
        // Centred on the tick: at x = 100, a label 30 wide spans 85 to 115.
        const QRectF box(strip::xOf(t, window, w) - textWidth / 2, 7 - metrics.height() / 2, textWidth,
                         metrics.height());
        painter.drawText(box, Qt::AlignCenter, text);
    }
    const double duration = strip_.duration();
    if (const auto thumb = strip::overviewThumb(window, duration, w, zoomed())) {
        painter.setPen(Qt::NoPen);
        QColor track = secondary;
        track.setAlphaF(0.25f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(0, 15, w, 3), 1.5, 1.5);
        QColor knob = secondary;
        knob.setAlphaF(0.8f);
        painter.setBrush(knob);
        painter.drawRoundedRect(QRectF(thumb->x, 15, thumb->width, 3), 1.5, 1.5);
    }
}

void TrimStripRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    panFrom_ = event->position().x();
    moved_ = false;
}

void TrimStripRuler::mouseMoveEvent(QMouseEvent* event) {
    if (!panFrom_ || !(event->buttons() & Qt::LeftButton)) return;
    // Measured from the press, not from the previous move.
    const double dx = event->position().x() - *panFrom_;
    // A drag begins past 2 points; only a zoomed window pans.
    if (!moved_ && std::abs(dx) < 2) return;
    // Stays set until the release, so a drag that comes back within 2 points of the press keeps
    // panning.
    moved_ = true;
    auto& viewport = strip_.viewport();
    if (!viewport.span()) return;
    // Taken once per drag: `dx` is the whole distance, so adding it to a start that had already
    // moved would count earlier moves again.
    if (!strip_.panStart_) strip_.panStart_ = viewport.start();
    viewport.setStart(strip::pannedStart(*strip_.panStart_, dx, *viewport.span(), strip_.duration(), rowWidth()));
    followCursor();
}

void TrimStripRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    panFrom_.reset();
    moved_ = false;
    strip_.panStart_.reset();
    // Must follow the reset of `panStart_`, which `panning()` reads to choose the hand.
    followCursor();
}

bool TrimStripRuler::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (zoomed()) {
            QToolTip::showText(help->globalPos(), tr("Drag to scroll through the ride"), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
