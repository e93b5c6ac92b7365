#include "ApplicationModel/EditWatch.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/DocumentFields.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Support/Scheduler.h"

#include <QMetaMethod>

#include <set>

namespace quarrow::app {

EditWatch::EditWatch(AppModel& model) : model_(model) {
    // The count lets the unsaved test encode the project again on its next read after a change the file
    // holds, not on every redraw that asks whether the project is edited.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::rides || field == AppModel::Field::photos || field == AppModel::Field::activities)
            watchItems();
        note(fieldRole(field));
    });
}

EditWatch::~EditWatch() = default;

void EditWatch::projectReplaced() {
    // The count only ever rises, so a signature taken for the old project never matches the new one's.
}

void EditWatch::projectMoved(const ProjectMove&) {}

void EditWatch::note(FieldRole role) {
    if (role.inFile) {
        ++documentChanges_;
        Q_EMIT documentChanged();
        settleLater();
    }
    if (role.undone) Q_EMIT undoableChanged();
}

void EditWatch::settleLater() {
    // One wait at a time, and none while nobody listens (a model without windows).
    if (settling_ || !isSignalConnected(QMetaMethod::fromSignal(&EditWatch::documentSettled))) return;
    settling_ = true;
    model_.scheduler().after(kUndoSettle, this, [this, at = documentChanges_] {
        settling_ = false;
        if (at == documentChanges_) {
            Q_EMIT documentSettled();
        } else {
            settleLater();
        }
    });
}

EditWatch& EditWatch::of(const AppModel& model) { return model.part<EditWatch>(); }

void EditWatch::watchItems() {
    std::set<const QObject*> present;
    const auto watch = [&](const QObject* item, auto connectItem) {
        present.insert(item);
        if (!itemWatches_.contains(item)) itemWatches_.emplace(item, connectItem());
    };
    for (const auto& ride : model_.rides()) {
        watchedRides_[ride.get()] = ride;
        watch(ride.get(), [&] {
            return connect(ride.get(), &RideItem::changed, this,
                           [this](RideItem::Field field) { note(fieldRole(field)); });
        });
    }
    for (const auto& photo : model_.photos())
        watch(photo.get(), [&] {
            return connect(photo.get(), &PhotoItem::changed, this,
                           [this](PhotoItem::Field field) { note(fieldRole(field)); });
        });
    for (const auto& activity : model_.activities())
        watch(activity.get(), [&] {
            return connect(activity.get(), &ActivityItem::changed, this,
                           [this](ActivityItem::Field field) { note(fieldRole(field)); });
        });
    // An item out of the project changes only by a restore, which puts it back first.
    for (auto watched = itemWatches_.begin(); watched != itemWatches_.end();) {
        if (present.contains(watched->first)) {
            ++watched;
        } else {
            // A ride out of the project stops making thumbnails; undo keeps the item, and its cache, alive.
            if (const auto found = watchedRides_.find(watched->first); found != watchedRides_.end()) {
                if (const auto ride = found->second.lock()) ride->filmstrip().stop();
                watchedRides_.erase(found);
            }
            disconnect(watched->second);
            watched = itemWatches_.erase(watched);
        }
    }
}

}  // namespace quarrow::app
