/*
 * Sizes a popup frame to its contents, places it in global coordinates against an anchor
 * rectangle, and turns each hide event into the closed signal.
 */
#include "Support/Views/Popover.h"

#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace quarrow::app {

Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_WindowPropagation);
}

void Popover::popup(QWidget* anchor) { popup(anchor, anchor->rect()); }

void Popover::popup(QWidget* owner, const QRect& anchorRect) {
    adjustSize();
    const QPoint below = owner->mapToGlobal(QPoint(anchorRect.center().x(), anchorRect.bottom() + 1));
    QPoint at(below.x() - width() / 2, below.y() + 4);
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a panel 300
        // wide stops at 1620. The inner max keeps the bounds in order when the panel is wider than
        // the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        // No room below: above the anchor instead.
        if (at.y() + height() > area.bottom() + 1) at.setY(owner->mapToGlobal(anchorRect.topLeft()).y() - height() - 4);
        // Comes last, so a panel that fits on neither side keeps its top edge on screen.
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    show();
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

}  // namespace quarrow::app
