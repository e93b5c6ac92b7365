#pragma once

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"

namespace quarrow::app {

/// How long edits rest before they become one undo step; the project header waits as long before it
/// encodes the project again for its unsaved test.
inline constexpr double kUndoSettle = 0.3;

/// What one observed field is to the document: whether the project file holds it (so that a change may
/// make the project edited) and whether an undo step records it. The one table of both, read by the
/// unsaved test, the undo tracker and the project header; its test checks it against what `makeDocument`
/// and `undoSnapshot` read.
struct FieldRole {
    bool inFile = false;
    bool undone = false;

    friend bool operator==(const FieldRole&, const FieldRole&) = default;
};

FieldRole fieldRole(AppModel::Field field);
FieldRole fieldRole(RideItem::Field field);
FieldRole fieldRole(PhotoItem::Field field);
FieldRole fieldRole(ActivityItem::Field field);

}  // namespace quarrow::app
