/*
 * Draws a trim strip's effect bars in stacked lanes and turns mouse input on them into calls on
 * the strip. The widget keeps only the press under way; marks, rows, window, selection and the
 * current drag are read from the strip anew at each paint or event. Painting and hit testing share
 * band coordinates, whose origin lies kHandleWidth in and kHeadroom down, so what is drawn and
 * what is hit line up. A press stores the bar's id, part and point, moves past a small distance
 * send the travel to the strip, and the release ends that drag or counts as a click.
 */
#include "RideEditor/Views/TrimStripEffectLanes.h"

#include "Inspectors/Views/EffectStyle.h"
#include "RideEditor/TrimStripEffects.h"
#include "RideEditor/TrimStripMath.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

using strip::kHandleWidth;

/// How far the pointer travels on a bar before a press becomes a drag.
constexpr double kDragDistance = 2;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Works in layers: fill, grips, outline, then symbol and label clipped to the bar. The outline's
// pen stays set on the painter afterwards, since only the clipped part is saved and restored.
void paintBar(QPainter& painter, const EffectMark& mark, const QRectF& bar, bool selected, const QFont& base) {
    QPainterPath shape;
    shape.addRoundedRect(bar, 5, 5);
    QColor fill = selected ? Colors::accent() : effectColor(mark.color);
    if (!selected) fill.setAlphaF(0.9f);
    painter.fillPath(shape, fill);
    if (mark.resizable) {
        const QColor grip(255, 255, 255, 217);
        // Each grip is 3 points wide and 3 in from its edge: the left one covers left + 3 to left
        // + 6, the right one right - 6 to right - 3.
        for (const double x : {bar.left() + 3, bar.right() - 6}) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(x, bar.center().y() - 6, 3, 12), 1.5, 1.5);
            painter.fillPath(capsule, grip);
        }
    }
    painter.setPen(selected ? QPen(QColor(255, 255, 255, 242), 1.5) : QPen(QColor(255, 255, 255, 89), 1));
    // A stroke is centred on its path, so the outline moves in by half the pen, 0.75 when selected
    // and 0.5 otherwise, and stays inside the bar.
    const double inset = painter.pen().widthF() / 2;
    painter.drawRoundedRect(bar.adjusted(inset, inset, -inset, -inset), 5, 5);

    constexpr double kSymbol = 10;
    QFont label = base;
    label.setPointSizeF(10);
    label.setWeight(QFont::DemiBold);
    const QString text = strip::effectLabelShown(mark, bar.width()) ? qs(mark.label) : QString();
    const double textWidth = text.isEmpty() ? 0 : QFontMetricsF(label).horizontalAdvance(text) + 3;
    // A resizable bar starts its symbol 3 points past the left grip; a fixed one centres symbol
    // and label together. A label 40 wide makes textWidth 43, so the symbol starts 26.5 left of
    // the centre.
    const double left = mark.resizable ? bar.left() + 9 : bar.center().x() - (kSymbol + textWidth) / 2;
    painter.save();
    // Keeps the symbol inside a bar narrower than itself. This clip replaces the one from
    // paintEvent until restore() brings that back.
    painter.setClipRect(bar);
    Symbols::tinted(mark.symbol, Qt::white)
        .paint(&painter, QRect(static_cast<int>(std::lround(left)),
                               static_cast<int>(std::lround(bar.center().y() - kSymbol / 2)), kSymbol, kSymbol));
    if (!text.isEmpty()) {
        painter.setFont(label);
        painter.setPen(Qt::white);
        // The room ends 9 points before the bar's right edge, clear of the right grip, and a
        // longer label is elided to it.
        const QRectF room(left + kSymbol + 3, bar.top(), bar.right() - 9 - (left + kSymbol + 3), bar.height());
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(label).elidedText(text, Qt::ElideRight, room.width()));
    }
    painter.restore();
}

}  // namespace

// The strip is both parent and data source. Mouse tracking delivers moves without a button held,
// which the hover cursor depends on.
TrimStripEffectLanes::TrimStripEffectLanes(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
    setObjectName(QStringLiteral("EffectLanes"));
    setMouseTracking(true);
}

double TrimStripEffectLanes::bandWidth() const { return std::max(width() - 2 * kHandleWidth, 0.0); }

// Marks the line at one time only, so a moved playhead needs one call for its old time and one for
// its new.
void TrimStripEffectLanes::updateAround(std::optional<double> seconds) {
    const ClosedRange window = strip_.window();
    const double w = bandWidth();
    if (!seconds || !window.contains(*seconds) || w <= 0) return;
    const double x = kHandleWidth + strip::xOf(*seconds, window, w);
    const double h = strip::effectLanesHeight(strip_.effectRows().count);
    // update() takes widget coordinates, so x includes the side margin here. The area is 4 wide
    // for a line of 1.5, which leaves room for its antialiased edges.
    update(QRectF(x - 2, kHeadroom - 1, 4, h + 2).toAlignedRect());
}

// Undoes the translation made in paintEvent; points in the left margin or the headroom come out
// negative.
QPointF TrimStripEffectLanes::inBand(const QPointF& position) const {
    return position - QPointF(kHandleWidth, kHeadroom);
}

void TrimStripEffectLanes::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kHandleWidth, kHeadroom);
    const double w = bandWidth();
    const auto rows = strip_.effectRows();
    const double h = strip::effectLanesHeight(rows.count);
    const ClosedRange window = strip_.window();
    const ClosedRange clip = strip_.range();
    // Readouts may reach 10 points past each side and up into the headroom; nothing shows below the lanes.
    painter.setClipRect(QRectF(-10, -kHeadroom, w + 20, h + kHeadroom));

    // Clip ends beyond the window are cut to the band, and with no overlap left is not below
    // right, so nothing is filled. On a band 400 wide, ends at -50 and 120 give 0 to 120.
    const double left = std::max(strip::xOf(clip.lower, window, w), 0.0);
    const double right = std::min(strip::xOf(clip.upper, window, w), w);
    if (left < right) {
        QColor band = Colors::secondary(palette());
        band.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(left, 0, right - left, h), 4, 4);
        painter.fillPath(path, band);
    }
    if (const auto playhead = strip_.playhead_; playhead && window.contains(*playhead)) {
        painter.fillRect(QRectF(strip::xOf(*playhead, window, w) - 0.75, 0, 1.5, h), QColor(255, 255, 255, 217));
    }

    const auto& marks = strip_.effects_;
    const auto& drag = strip_.effectDrag_;
    const EffectMark* dragged = nullptr;
    const auto draw = [&](const EffectMark& mark) {
        const auto span = strip::effectSpan(mark, window, w);
        if (!strip::effectBarShown(span, w)) return;
        const QRectF bar(span.minX, strip::effectRowTop(rows.rowOf(mark.id)), span.maxX - span.minX,
                         strip::kEffectRowHeight);
        paintBar(painter, mark, bar, strip_.selectedEffect_ == mark.id, font());
    };
    // The dragged mark is held back and drawn last, so that it lies over the bars it passes. When
    // no mark has the drag's id, dragged stays null and there is no readout.
    for (const auto& mark : marks) {
        if (drag && drag->id == mark.id) {
            dragged = &mark;
            continue;
        }
        draw(mark);
    }
    if (!dragged) return;
    draw(*dragged);

    QFont font = monospacedDigits(styledFont(TextStyle::caption, this->font()));
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const QString text = qs(strip::effectReadout(*dragged, drag->part));
    const auto frame = strip::effectReadoutFrame(*dragged, drag->part, rows.rowOf(dragged->id), window, w);
    const double capsuleWidth = metrics.horizontalAdvance(text) + 12;
    const double capsuleHeight = metrics.height() + 4;
    // The capsule is as wide as its text, not as the frame. While the end is dragged it keeps to
    // the frame's right side, so a capsule 20 narrower than the frame starts 20 further right.
    const double x =
        drag->part == strip::TextDragPart::end ? frame.x + strip::kEffectReadoutWidth - capsuleWidth : frame.x;
    const QRectF capsule(x, frame.y, capsuleWidth, capsuleHeight);
    QPainterPath path;
    path.addRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
    painter.fillPath(path, effectColor(dragged->color));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, text);
}

// Only records what was hit; the strip hears of it from a later move or release.
void TrimStripEffectLanes::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = inBand(event->position());
    const auto hit =
        strip::effectHit(strip_.effects_, strip_.effectRows(), strip_.window(), bandWidth(), at.x(), at.y(),
                         strip_.effectDrag_ ? std::optional(strip_.effectDrag_->id) : std::nullopt);
    // Clearing first keeps a press beside the bars from leaving an old one for later moves to
    // follow. Such a press is not accepted, so Qt offers it to the parent.
    press_.reset();
    if (hit) press_ = Press{hit->id, hit->part, at, false};
    event->setAccepted(hit.has_value());
}

void TrimStripEffectLanes::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = inBand(event->position());
    if ((event->buttons() & Qt::LeftButton) && press_) {
        // Travel counts from the press, not from the last move, so each call carries the whole
        // offset. A travel of (1, 1), about 1.41, is still a click, while (2, 0) starts a drag;
        // once started, coming back near the press point does not undo it.
        const QPointF travel = at - press_->at;
        if (!press_->dragging && std::hypot(travel.x(), travel.y()) < kDragDistance) return;
        press_->dragging = true;
        strip_.effectDragMoved(press_->id, press_->part, travel.x(), bandWidth());
        return;
    }
    const auto hit =
        strip::effectHit(strip_.effects_, strip_.effectRows(), strip_.window(), bandWidth(), at.x(), at.y());
    if (!hit) {
        unsetCursor();
    } else {
        setCursor(hit->part == strip::TextDragPart::body ? Qt::OpenHandCursor : Qt::SplitHCursor);
    }
}

void TrimStripEffectLanes::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Taken out before the strip is called, so the press is already over if the strip calls back
    // into this widget.
    const auto press = std::exchange(press_, std::nullopt);
    if (!press) return;
    if (press->dragging) {
        strip_.effectDragEnded();
    } else {
        strip_.effectClicked(press->id);
    }
}

bool TrimStripEffectLanes::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = inBand(help->pos());
        const auto hit =
            strip::effectHit(strip_.effects_, strip_.effectRows(), strip_.window(), bandWidth(), at.x(), at.y());
        // No hit and an id without a mark both end up at end(), which hides the tip.
        const auto mark = hit ? std::ranges::find(strip_.effects_, hit->id, &EffectMark::id) : strip_.effects_.end();
        if (mark == strip_.effects_.end()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), qs(strip::effectHelp(*mark)), this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
