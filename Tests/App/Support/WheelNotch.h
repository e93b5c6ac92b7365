#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace quarrow::app::testing {

/// One notch of the scroll wheel (`direction` 1 away from the rider, -1 towards) over the middle of `widget`, as
/// the window system delivers it: to the widget under the pointer there, spontaneous, so that Qt gives the focus
/// by that widget's policy and offers the notch to its parents while nobody takes it. False when nothing of the
/// window is under that point.
inline bool wheelNotch(QWidget* widget, int direction) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget* under = window->childAt(at);
    if (!under) return false;
    const QPointF local = under->mapFrom(window, at);
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Not sendEvent, which makes every event it sends one of the program's own.
    QApplication::instance()->notify(under, &wheel);
    return true;
}

}  // namespace quarrow::app::testing
