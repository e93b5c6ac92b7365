/*
 * Holds the drag and drop steps that the strip's drop targets share: a drag is accepted for merely
 * carrying text, and clipstrip::drop settles at the release whether that text is taken.
 */
#include "TimelineWorkspace/Views/TimelineStripDrops.h"

#include "TimelineWorkspace/TimelineStripRules.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quarrow::app {

std::vector<std::string> droppedTexts(const QMimeData& data) {
    if (!data.hasText()) return {};
    return {data.text().toStdString()};
}

void acceptStripDrag(QDragMoveEvent& event) {
    if (event.mimeData() && event.mimeData()->hasText()) {
        event.setDropAction(Qt::MoveAction);
        event.accept();
    } else {
        event.ignore();
    }
}

void takeStripDrop(AppModel& model, QDropEvent& event, const std::optional<base::Uuid>& target) {
    // The null check has to come first, since droppedTexts gets the mime data by reference.
    const bool taken = event.mimeData() && clipstrip::drop(model, droppedTexts(*event.mimeData()), target);
    if (taken) {
        event.setDropAction(Qt::MoveAction);
        event.accept();
    } else {
        event.ignore();
    }
}

}  // namespace quarrow::app
