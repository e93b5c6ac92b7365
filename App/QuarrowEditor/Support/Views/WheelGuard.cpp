#include "Support/Views/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>

namespace quarrow::app {

namespace {

// The guarded control `widget` is part of (a number field's own line, say), or null.
QWidget* guardedControl(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (WheelGuard::guards(*at)) return at;
        if (at->isWindow()) break;
    }
    return nullptr;
}

}  // namespace

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool WheelGuard::guards(const QWidget& widget) {
    if (qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)) return true;
    return qobject_cast<const QAbstractSlider*>(&widget) && !qobject_cast<const QScrollBar*>(&widget);
}

QWidget* WheelGuard::chosen() const { return chosen_ && chosen_->hasFocus() ? chosen_.data() : nullptr; }

void WheelGuard::focusMoved(QWidget* focused, Qt::FocusReason reason) {
    // A drop-down's list, a menu: the focus comes back to where it was when it closes.
    if (focused->window()->windowType() == Qt::Popup) return;
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        chosen_ = guardedControl(focused);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // The focus given back to where it was (the window active again, a drop-down's list closed).
        break;
    default:
        // Handed by the program (a window's first control, a sheet's default): not the rider's choice.
        if (guardedControl(focused) != chosen_) chosen_ = nullptr;
        break;
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // Qt gives the focus by the wheel before any filter sees the wheel: a drop-down would take the focus,
        // and with it the next notch, from the pointer passing over it.
        if (guards(*widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::MouseButtonPress:
        // A click into a control the program had already handed the focus chooses it too.
        if (QWidget* control = guardedControl(widget)) chosen_ = control;
        break;
    case QEvent::FocusIn:
        if (widget == QApplication::focusWidget()) focusMoved(widget, static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::Wheel:
        if (guards(*widget) && chosen() != widget) {
            // Not taken: Qt offers the notch to the control's parents, the scrolling column among them.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace quarrow::app
