/*
 * Ties a key sequence to one control by watching that control's events and recomputing the
 * action's enabled state from scratch each time.
 */
#include "Support/Views/ShortcutAction.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace quarrow::app {

ShortcutAction::ShortcutAction(const QKeySequence& keys, QWidget* control, QWidget* window)
    : QAction(control), control_(control) {
    setShortcut(keys);
    setShortcutContext(Qt::WindowShortcut);
    window->addAction(this);
    control->installEventFilter(this);
    // Events report only changes, so the state the control is already in has to be read once here.
    follow();
}

ShortcutAction* ShortcutAction::clicking(const QKeySequence& keys, QAbstractButton* button, QWidget* window) {
    auto* action = new ShortcutAction(keys, button, window);
    connect(action, &QAction::triggered, button, &QAbstractButton::click);
    return action;
}

bool ShortcutAction::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
            follow();
            break;
        default:
            break;
        }
    }
    // The event is observed, not consumed, so the control still handles it.
    return QAction::eventFilter(watched, event);
}

// Once the control is gone the pointer reads null and the action is disabled.
void ShortcutAction::follow() { setEnabled(control_ && control_->isVisible() && control_->isEnabled()); }

}  // namespace quarrow::app
