#pragma once

#include "ApplicationModel/ModelPart.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>

namespace quarrow::app {

class AppModel;
class RideItem;
struct FieldRole;

/// Watches the model and each of its rides, photos and activities for edits, as the field table
/// (`fieldRole`) sorts them: counts the changes the project file would hold, so that the unsaved test
/// encodes the project again only after one, and tells the undo tracker of changes an undo step records.
/// A ride that leaves the project stops making thumbnails (undo keeps the item, and its cache, alive).
///
/// Made with the model, before anything else connects to it, and kept for the model's life.
class EditWatch final : public QObject, public ModelPart {
    Q_OBJECT
public:
    explicit EditWatch(AppModel& model);
    ~EditWatch() override;
    static EditWatch& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Changes the project file would hold, counted since the model was made: equal counts, equal file.
    std::uint64_t documentChanges() const { return documentChanges_; }

Q_SIGNALS:
    /// Something an undo step records changed, in the model or in one of its items.
    void undoableChanged();
    /// Something the project file holds changed, in the model or in one of its items.
    void documentChanged();
    /// Such changes came to rest: none for a whole wait of an undo step's (`kUndoSettle`), so from 0.3 to 0.6 s
    /// after the last. What is costly to look at again after each (a rendered video's fingerprint) waits for it.
    void documentSettled();

private:
    void watchItems();
    void note(FieldRole role);
    void settleLater();

    AppModel& model_;
    std::map<const QObject*, QMetaObject::Connection> itemWatches_;
    // The watched rides, to stop the thumbnails of one that leaves; by weak pointer, since an item that
    // leaves may already be gone, and its key then names freed memory.
    std::map<const QObject*, std::weak_ptr<RideItem>> watchedRides_;
    std::uint64_t documentChanges_ = 0;
    bool settling_ = false;  // a wait for the changes to rest is under way
};

}  // namespace quarrow::app
