#pragma once

#include "Platform/Foundation/Uuid.h"

#include <optional>
#include <string>
#include <vector>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace quarrow::app {

class AppModel;

/// The texts of a drop on the clip strip: the plain text, when there is one.
std::vector<std::string> droppedTexts(const QMimeData& data);
/// Offers a move for any drag that carries text; whether it is taken is decided on the drop.
void acceptStripDrag(QDragMoveEvent& event);
/// A drop on the card of `target`, or on the add tile when none: accepted as a move when the strip takes
/// it, ignored when refused.
void takeStripDrop(AppModel& model, QDropEvent& event, const std::optional<base::Uuid>& target);

}  // namespace quarrow::app
