/*
 * Sets up a toggle action that starts checked, so `shown()` is true from the start.
 */
#include "Support/Views/InspectorVisibility.h"

#include "Support/Views/Symbols.h"

namespace quarrow::app {

InspectorVisibility::InspectorVisibility(QObject* parent, const QString& title) : QAction(title, parent) {
    setCheckable(true);
    setChecked(true);
    setIcon(Symbols::icon("sidebar.right"));
}

}  // namespace quarrow::app
