#include "Support/Views/Popover.h"

#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace quarrow::app {

Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_WindowPropagation);
}

void Popover::popup(QWidget* anchor) {
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QPoint at(below.x() - width() / 2, below.y() + 4);
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        // No room below: above the anchor instead.
        if (at.y() + height() > area.bottom() + 1) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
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
