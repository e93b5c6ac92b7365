#pragma once

class QWidget;
class QWidgetAction;

namespace quarrow::app {

class AppModel;

/// The toolbar's before/after switch (`BeforeAfterToggle`, with its backslash key) bound to the model's
/// before/after flag both ways, as an action of `owner`. GUI thread only.
QWidgetAction* makeBeforeAfterAction(AppModel& model, QWidget* owner);

}  // namespace quarrow::app
