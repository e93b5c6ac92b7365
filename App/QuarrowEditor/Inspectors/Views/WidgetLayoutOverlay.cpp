/*
 * Draws the drop targets and a box for each placed widget over a preview, and turns drags and menu
 * choices into changed settings sent through `configChanged`. Box positions are not stored:
 * painting and hit testing both work them out from `widgets_`, the current scale and the offset in
 * `drop_`. A press notes the box and the point, moves feed the distance into `drop_`, and the
 * release ends the drag and sends the result. The overlay does not change `config_` or `widgets_`
 * itself; the host answers with `setConfig` and `setWidgets`. A drop is settled by new widgets or
 * by a timer, whichever comes first.
 */
#include "Inspectors/Views/WidgetLayoutOverlay.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace quarrow::app {
namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QRectF qRect(const base::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// A size used as a distance, so either part may be negative: from (10, 20) to (13, 16) gives 3 and
// -4.
base::Size translation(QPointF from, QPointF to) { return {to.x() - from.x(), to.y() - from.y()}; }

QColor white(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor black(double opacity) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// A rounded rectangle whose border lies inside it.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QPen& pen) {
    // A pen is centred on its path, so the path moves in by half its width. With a pen of 2 the
    // rectangle shrinks by 1 on each side, and a radius of 8 becomes 7 so that the outer edge of
    // the line keeps the radius 8.
    const double half = pen.widthF() / 2;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
}

// A text on a capsule, `padX` and `padY` around it; its size when drawn at `origin`.
QSizeF capsuleSize(const QFontMetricsF& metrics, const QString& label, double padX, double padY) {
    return {metrics.horizontalAdvance(label) + 2 * padX, metrics.height() + 2 * padY};
}

void drawCapsule(QPainter& painter, const QRectF& rect, const QString& label, const QColor& fill, const QColor& ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height as radius makes both ends full half circles.
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.setPen(ink);
    painter.drawText(rect, Qt::AlignCenter, label);
}

// Positions something of `size` along one axis and returns where it begins. For a start of 10, a
// length of 100 and a size of 40 the results are 10, 40 and 70. A size larger than the length
// overhangs equally on both sides when centred.
double place(widgetlayout::Edge edge, double start, double length, double size) {
    switch (edge) {
    case widgetlayout::Edge::start:
        return start;
    case widgetlayout::Edge::centre:
        return start + (length - size) / 2;
    case widgetlayout::Edge::end:
        return start + length - size;
    }
    return start;
}

}  // namespace

WidgetLayoutOverlay::WidgetLayoutOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WidgetLayoutOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

WidgetLayoutOverlay::~WidgetLayoutOverlay() = default;

void WidgetLayoutOverlay::setRenderSize(base::Size size) {
    renderSize_ = size;
    update();
}

void WidgetLayoutOverlay::setArea(const base::Rect& area) {
    area_ = area;
    update();
}

void WidgetLayoutOverlay::setWidgets(std::vector<PlacedWidget> widgets) {
    // An unchanged list must not disturb anything: going on would cancel a drag in progress.
    if (widgets == widgets_) return;
    widgets_ = std::move(widgets);
    // The host rebuilt the preview: the boxes stand at their new places now.
    drop_.clear();
    // Ends a press still held as well. Until the next press, further moves only update the hover
    // and the release goes to the base class.
    pressed_.reset();
    // The hover survives the new list if its widget is still there.
    if (hovered_ && !find(*hovered_)) hovered_.reset();
    update();
}

// Needs no repaint, because painting does not read the settings; they are used for the menu and
// for the result of a drop.
void WidgetLayoutOverlay::setConfig(OverlayConfig config) { config_ = std::move(config); }

double WidgetLayoutOverlay::scale() const { return widgetlayout::scale(width(), renderSize_.width); }

// Null if the widget is not placed. The pointer leads into `widgets_`, so it must not be kept
// beyond the next `setWidgets`.
const PlacedWidget* WidgetLayoutOverlay::find(WidgetKind kind) const {
    const auto found = std::ranges::find_if(widgets_, [kind](const PlacedWidget& w) { return w.first == kind; });
    return found == widgets_.end() ? nullptr : &*found;
}

// The box where it is drawn now, including the drag offset. A widget that is not placed gives an
// empty rectangle, which contains no point.
QRectF WidgetLayoutOverlay::boxRect(WidgetKind kind) const {
    const PlacedWidget* widget = find(kind);
    if (!widget) return {};
    const base::Size offset = drop_.dragging() == kind ? drop_.offset() : base::Size{};
    return qRect(widgetlayout::boxFrame(widget->second, scale(), offset));
}

std::optional<WidgetKind> WidgetLayoutOverlay::boxAt(QPointF point) const {
    // The dragged box lies above the rest, and a later box above an earlier one.
    if (const auto dragged = drop_.dragging(); dragged && boxRect(*dragged).contains(point)) return dragged;
    // Searched from the back because `paintEvent` draws from the front; the two orders must stay
    // opposite so that a click meets the box seen on top.
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
        if (boxRect(it->first).contains(point)) return it->first;
    return std::nullopt;
}

void WidgetLayoutOverlay::setHovered(std::optional<WidgetKind> kind) {
    // Called for every move of the pointer, so it repaints only when the box under it changes.
    if (kind == hovered_) return;
    hovered_ = kind;
    update();
}

// Which entries appear is decided by the settings at the time of the call, but each action works
// out its result from `config_` when it is triggered. Settings that arrive while the menu is open
// are thus not overwritten by older ones.
QMenu* WidgetLayoutOverlay::makeMenu(WidgetKind kind, QWidget* parent) {
    const widgetlayout::BoxMenu entries = widgetlayout::boxMenu(config_, kind);
    auto* menu = new QMenu(parent);
    QMenu* moveTo = menu->addMenu(tr("Move To"));
    for (const widgetlayout::MoveItem& item : entries.moveTo) {
        QAction* action = moveTo->addAction(text(item.title));
        if (item.checked) action->setIcon(Symbols::icon("checkmark"));
        action->setData(static_cast<int>(item.slot));
        connect(action, &QAction::triggered, this,
                [this, kind, slot = item.slot] { Q_EMIT configChanged(widgetlayout::movedTo(config_, kind, slot)); });
    }
    connect(menu->addAction(text(entries.hideTitle)), &QAction::triggered, this,
            [this, kind] { Q_EMIT configChanged(widgetlayout::hidden(config_, kind)); });
    if (entries.offersReset) {
        menu->addSeparator();
        connect(menu->addAction(tr("Reset All Positions")), &QAction::triggered, this,
                [this] { Q_EMIT configChanged(widgetlayout::resetPositions(config_)); });
    }
    return menu;
}

bool WidgetLayoutOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto kind = boxAt(help->pos())) {
            QToolTip::showText(help->globalPos(), text(widgetlayout::boxHelp(*kind)), this);
        } else {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer it to the parent, which may have a tool tip of its
            // own for this spot.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// Only notes what was pressed; nothing moves until the pointer has gone far enough. A press beside
// the boxes leaves `pressed_` empty, so the moves that follow are treated as hovering.
void WidgetLayoutOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = boxAt(event->position());
    pressedAt_ = event->position();
}

void WidgetLayoutOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        // Measured from the press and not from the last move, so missed or merged move events
        // cause no drift.
        const base::Size moved = translation(pressedAt_, event->position());
        const PlacedWidget* widget = find(*pressed_);
        // The distance test applies only until the drag has begun. Were it asked every time, a box
        // brought back near its start would stop following the pointer.
        if (widget && (drop_.dragging() == pressed_ || widgetlayout::startsDrag(moved))) {
            if (drop_.change(*pressed_, moved, widget->second, area_, scale())) update();
        }
        // The hover stays as it was while a box is pressed, even if the pointer crosses other
        // boxes.
        return;
    }
    setHovered(boxAt(event->position()));
}

void WidgetLayoutOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    const WidgetKind kind = *pressed_;
    // Cleared before anything else so that no path out of this function leaves a press behind.
    pressed_.reset();
    const PlacedWidget* widget = find(kind);
    if (!widget) return;
    // A plain click comes this way too. An empty result means there are no settings to send, and
    // the repaint below then shows the state `drop_` was left in.
    const auto dropped =
        drop_.end(kind, translation(pressedAt_, event->position()), widget->second, area_, scale(), config_, widgets_);
    update();
    // Moves did not update the hover during the press, so it is caught up here.
    setHovered(boxAt(event->position()));
    if (!dropped) return;
    // Bound to this drop: should new places and another drop come first, this wait is not the one on.
    QTimer::singleShot(widgetlayout::kWaitMilliseconds, this, [this, wait = dropped->wait] {
        if (drop_.expire(wait)) update();
    });
    // Sent last: a directly connected host may call `setWidgets` from it, which clears `drop_` and
    // replaces the list `widget` points into. The timer is already running by then.
    Q_EMIT configChanged(dropped->config);
}

void WidgetLayoutOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void WidgetLayoutOverlay::contextMenuEvent(QContextMenuEvent* event) {
    const auto kind = boxAt(event->pos());
    // Ignored away from the boxes so that the parent can show its own menu.
    if (!kind) return event->ignore();
    QMenu* menu = makeMenu(*kind, this);
    // `popup` returns at once, so the menu has to outlive this function and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Targets go underneath, then the boxes in list order, and the dragged box last so that it stays
// above the others, as `boxAt` expects.
void WidgetLayoutOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = scale();
    paintTargets(painter, k);
    const auto dragged = drop_.dragging();
    for (const PlacedWidget& widget : widgets_)
        if (widget.first != dragged) paintBox(painter, widget, k);
    if (dragged) {
        if (const PlacedWidget* widget = find(*dragged)) paintBox(painter, *widget, k);
    }
}

// The targets show faintly at rest, more strongly during a drag, and filled in the accent colour
// where the drop would land. Their names appear only during a drag.
void WidgetLayoutOverlay::paintTargets(QPainter& painter, double k) {
    if (area_.isEmpty()) return;
    const QColor accent = Colors::accent(palette());
    const bool dragging = drop_.dragging().has_value();
    QFont font = styledFont(TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& entry : enumCases(WidgetSlot{})) {
        const QRectF frame = qRect(widgetlayout::targetFrame(entry.value, area_, k));
        const bool hot = drop_.target() == entry.value;
        if (hot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(accent, 0.25));
            painter.drawRoundedRect(frame, 8, 8);
            strokeInside(painter, frame, 8, QPen(accent, 2));
        } else {
            QPen dashed(white(dragging ? 0.45 : 0.18), 1);
            // Dash lengths count in pen widths; with a pen of 1 this is 5 on and 4 off.
            dashed.setDashPattern({5, 4});
            strokeInside(painter, frame, 8, dashed);
        }
        if (!dragging) continue;
        const QString label = text(entry.title);
        const QSizeF size = capsuleSize(metrics, label, 6, 3);
        const QRectF inner = frame.adjusted(6, 6, -6, -6);
        const auto align = widgetlayout::labelAlignment(entry.value);
        // Each axis is placed separately within the frame less a margin of 6, so a name can sit in
        // a corner, at the middle of a side or in the centre.
        const QRectF capsule(place(align.horizontal, inner.left(), inner.width(), size.width()),
                             place(align.vertical, inner.top(), inner.height(), size.height()), size.width(),
                             size.height());
        drawCapsule(painter, capsule, label, black(0.4), hot ? white(1) : white(0.7));
    }
}

void WidgetLayoutOverlay::paintBox(QPainter& painter, const PlacedWidget& widget, double k) {
    const QColor accent = Colors::accent(palette());
    const bool dragged = drop_.dragging() == widget.first;
    const bool hover = hovered_ == widget.first;
    // The offset applies to the dragged box alone, by the same rule as in `boxRect`; if the two
    // differed, the box would be drawn where it cannot be grabbed.
    const QRectF frame = qRect(widgetlayout::boxFrame(widget.second, k, dragged ? drop_.offset() : base::Size{}));
    painter.setPen(Qt::NoPen);
    // Strongest while dragged, weaker under the pointer and barely visible otherwise. Being
    // dragged wins over being hovered, here and in the label's colour.
    painter.setBrush(white(dragged ? 0.18 : hover ? 0.10 : 0.03));
    painter.drawRoundedRect(frame, 6, 6);
    strokeInside(painter, frame, 6, dragged ? QPen(accent, 2) : QPen(white(0.85), 1));
    if (!dragged && !hover) return;
    QFont font = styledFont(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QString label = text(base::title(widget.first));
    // The label keeps its own size, overhanging a small box rather than being cut.
    const QSizeF size = capsuleSize(QFontMetricsF(font), label, 7, 3);
    // Centred on the box whatever its size: on a box from 100 to 160 a label 80 wide runs from 90
    // to 170.
    const QRectF capsule(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
                         size.height());
    drawCapsule(painter, capsule, label, dragged ? accent : black(0.75), Qt::white);
}

}  // namespace quarrow::app
