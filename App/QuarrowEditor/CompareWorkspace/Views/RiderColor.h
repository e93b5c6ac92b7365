#pragma once

#include <QColor>

namespace quarrow::app {

class AppModel;

/// The overlay's colour of rider `side` (0 for A, 1 for B), the default colour when the overlay has none.
QColor riderColor(const AppModel& model, int side);

}  // namespace quarrow::app
