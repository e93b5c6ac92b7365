/*
 * Outlines placed texts, draws guide lines during a drag, and turns mouse input into select and
 * move requests. items_ holds the layer's texts at time_, and boxes() scales them to widget
 * coordinates; hit testing, painting and the mask all start from it. A press hands the text to
 * gesture_, moves emit moveRequested, and the release may emit selectRequested. Whatever changes
 * the items, the scale or the gesture must be followed by updateMask(), or clicks and painting are
 * held to the old region.
 */
#include "Inspectors/Views/TextLayoutOverlay.h"

#include "Support/Views/Colors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

QRectF qRect(const base::Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

const QString kHelp = QStringLiteral("Drag to place this text; click to edit it");

}  // namespace

TextLayoutOverlay::TextLayoutOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TextLayoutOverlay"));
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    updateMask();
}

TextLayoutOverlay::~TextLayoutOverlay() = default;

void TextLayoutOverlay::setLayer(std::shared_ptr<const TextLayer> layer) {
    layer_ = std::move(layer);
    reload();
}

void TextLayoutOverlay::setTime(double seconds) {
    if (seconds == time_) return;
    time_ = seconds;
    reload();
}

// For a layer whose contents changed in place: setTime with the same time returns early and would
// keep the old items.
void TextLayoutOverlay::refresh() { reload(); }

void TextLayoutOverlay::setSelected(std::optional<base::Uuid> id) {
    if (id == selected_) return;
    selected_ = id;
    update();
}

void TextLayoutOverlay::reload() {
    items_ = layer_ ? layer_->items(time_) : std::vector<PlacedText>{};
    // A hovered text that is gone at this time is forgotten; otherwise its outline would come back
    // with it, wherever the pointer was by then.
    if (hovered_ && std::ranges::none_of(items_, [&](const PlacedText& item) { return item.id == *hovered_; })) {
        hovered_.reset();
    }
    updateMask();
    update();
}

double TextLayoutOverlay::scale() const {
    return textlayout::scale(width(), layer_ ? layer_->renderSize().width : 0.0);
}

std::vector<TextLayoutOverlay::Box> TextLayoutOverlay::boxes() const {
    const double k = scale();
    const auto dragged = gesture_.dragging();
    std::vector<Box> result;
    result.reserve(items_.size());
    for (const auto& item : items_) {
        // The dragged text takes its rectangle from the gesture, so its box follows the pointer
        // even while items_ still holds the old place.
        const base::Rect& rect = dragged == item.id && gesture_.dragRect() ? *gesture_.dragRect() : item.rect;
        result.push_back({item.id, qRect(textlayout::boxFrame(rect, k))});
    }
    return result;
}

// The index is valid for items_ too, since boxes() makes one box per item in the same order. Three
// boxes are tried as 2, 1, 0.
std::optional<std::size_t> TextLayoutOverlay::boxAt(QPointF point) const {
    const auto shown = boxes();
    // Later titles are drawn on top, so their boxes come first.
    for (std::size_t i = shown.size(); i-- > 0;) {
        if (shown[i].frame.contains(point)) return i;
    }
    return std::nullopt;
}

void TextLayoutOverlay::updateMask() {
    QRegion region;
    // Rounds outward so no edge of an outline is masked off: a box from 10.4 to 50.2 covers 10 to
    // 51.
    for (const auto& box : boxes()) region += box.frame.toAlignedRect();
    const double k = scale();
    for (const auto& guide : gesture_.guides()) {
        const double at = k * guide.position;
        // Wider than the painted line: a guide at 200 opens 199 to 201, while paintEvent fills
        // 199.5 to 200.5.
        region += guide.vertical ? QRectF(at - 1, 0, 2, height()).toAlignedRect()
                                 : QRectF(0, at - 1, width(), 2).toAlignedRect();
    }
    // An empty mask would mean none at all: with no boxes the whole overlay lets the pointer through.
    setAttribute(Qt::WA_TransparentForMouseEvents, region.isEmpty() && !gesture_.pressed());
    if (region.isEmpty()) {
        clearMask();
    } else {
        setMask(region);
    }
}

void TextLayoutOverlay::setHovered(std::optional<base::Uuid> id) {
    if (id == hovered_) return;
    hovered_ = id;
    update();
}

void TextLayoutOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Colors::accent(palette());
    const double k = scale();
    for (const auto& guide : gesture_.guides()) {
        const double at = k * guide.position;
        painter.fillRect(guide.vertical ? QRectF(at - 0.5, 0, 1, height()) : QRectF(0, at - 0.5, width(), 1), accent);
    }
    const auto dragged = gesture_.dragging();
    for (const auto& box : boxes()) {
        const bool active = dragged == box.id || selected_ == box.id;
        // A text that is neither active nor hovered gets no outline, yet its box stays in the mask
        // and can be clicked.
        if (!active && hovered_ != box.id) continue;
        const double line = active ? 2 : 1;
        QPen pen(active ? accent : QColor(255, 255, 255, 204), line);
        // Qt measures dashes in pen widths, so dividing by the width keeps them 4 long with gaps
        // of 3.
        if (!active) pen.setDashPattern({4 / line, 3 / line});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Stroked inside the border.
        painter.drawRoundedRect(box.frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 4 - line / 2,
                                4 - line / 2);
    }
}

void TextLayoutOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scale comes from the width, so every box moves on a resize.
    updateMask();
}

void TextLayoutOverlay::mousePressEvent(QMouseEvent* event) {
    const auto index = event->button() == Qt::LeftButton ? boxAt(event->position()) : std::nullopt;
    if (!index) {
        // An ignored press goes on to the parent widget, as do other buttons than the left.
        event->ignore();
        return;
    }
    const PlacedText& item = items_[*index];
    // The rectangle is in the layer's units and the pointer in widget pixels; the scale is handed
    // over with each move.
    gesture_.press(item.id, item.rect, {event->position().x(), event->position().y()});
    event->accept();
}

void TextLayoutOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_.pressed() && (event->buttons() & Qt::LeftButton)) {
        // The layer can be set to null while the button is held, and the move needs its area.
        if (!layer_) return;
        const auto id = *gesture_.pressed();
        const auto step = gesture_.move({event->position().x(), event->position().y()}, scale(), layer_->area());
        if (!step) return;
        // The step may have changed the box and the guides, so the mask has to open for them
        // before they are painted.
        updateMask();
        update();
        // Selection is requested before the move, so the host hears which text is meant before its
        // placement changes.
        if (step->select) Q_EMIT selectRequested(id);
        Q_EMIT moveRequested(id, step->step.placement);
        return;
    }
    const auto index = boxAt(event->position());
    setHovered(index ? std::optional(items_[*index].id) : std::nullopt);
}

void TextLayoutOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !gesture_.pressed()) {
        event->ignore();
        return;
    }
    const auto click = gesture_.release();
    // The mask depends on the guides and on whether a press is active, so it is rebuilt once the
    // gesture ends.
    updateMask();
    update();
    if (click) Q_EMIT selectRequested(*click);
}

void TextLayoutOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer is outside, so the hover outline would otherwise stay.
    setHovered(std::nullopt);
}

bool TextLayoutOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The mask also opens for guides, so being inside the widget does not yet mean being over
        // a text.
        if (boxAt(help->pos())) {
            QToolTip::showText(help->globalPos(), kHelp, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
