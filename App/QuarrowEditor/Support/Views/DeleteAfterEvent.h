#pragma once

class QWidget;

namespace quarrow::app {

/// Takes `widget` off screen now (its layout gives its place away) and deletes it once the event being
/// handled has returned. For every widget a change may delete: the change can come from inside the widget
/// itself (a click on its own button, a choice in its own menu, a field's commit as it loses the focus), and
/// deleting it there pulls the event's own widget from under it. It keeps its parent until then, so that it
/// goes with the parent if the parent goes first. Null does nothing. GUI thread only.
void deleteAfterEvent(QWidget* widget);

}  // namespace quarrow::app
