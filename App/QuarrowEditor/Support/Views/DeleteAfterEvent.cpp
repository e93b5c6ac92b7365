/*
 * Hides a widget at once and leaves its deletion to Qt's event loop.
 */
#include "Support/Views/DeleteAfterEvent.h"

#include <QWidget>

namespace quarrow::app {

void deleteAfterEvent(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace quarrow::app
