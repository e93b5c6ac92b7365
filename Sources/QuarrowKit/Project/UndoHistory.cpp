#include "QuarrowKit/Project/UndoHistory.h"

namespace quarrow::detail {

UndoHistoryCore::UndoHistoryCore(SettleTimer& timer, std::chrono::duration<double> settle)
    : timer_(timer), settle_(settle) {}

UndoHistoryCore::~UndoHistoryCore() {
    // The manager's actions and observer call into this object; none may outlive it.
    if (manager_) {
        manager_->removeAllActions(this);
        if (observer_) manager_->removeObserver(*observer_);
    }
}

void UndoHistoryCore::attach(UndoManaging* manager) {
    if (manager == manager_) return;
    if (manager_) {
        manager_->removeAllActions(this);
        if (observer_) manager_->removeObserver(*observer_);
    }
    observer_.reset();
    manager_ = manager;
    if (manager_) observer_ = manager_->addObserver([this](UndoManaging::Event) { refresh(); });
    reset();
}

template <class T>
void UndoHistoryCore::assign(T& stored, T value, Field field) {
    if (stored == value) return;
    stored = std::move(value);
    if (onChange_) onChange_(field);
}

void UndoHistoryCore::refresh() {
    const bool canUndo = manager_ && manager_->canUndo();
    const bool canRedo = manager_ && manager_->canRedo();
    assign(canUndo_, canUndo, Field::canUndo);
    assign(canRedo_, canRedo, Field::canRedo);
    assign(undoActionName_, canUndo ? manager_->undoActionName() : std::string(), Field::undoActionName);
    assign(redoActionName_, canRedo ? manager_->redoActionName() : std::string(), Field::redoActionName);
}

void UndoHistoryCore::reset() {
    cancelCommit();
    holds_.erase(Hold::typing);
    // Work still open goes on holding: what it changes after the reset is one step when it ends.
    workHolds_ = workDepth_ > 0;
    if (manager_) manager_->removeAllActions(this);
    takeBase();
    watching_ = true;
    refresh();
}

void UndoHistoryCore::release(Hold reason) {
    if (holds_.erase(reason) > 0) scheduleCommit();
}

void UndoHistoryCore::flush() {
    holds_.erase(Hold::typing);
    workHolds_ = false;
    if (holds_.empty()) record();
}

void UndoHistoryCore::beginWork() {
    workHolds_ = true;
    ++workDepth_;
}

void UndoHistoryCore::endWork() {
    if (workDepth_ <= 0) return;
    if (--workDepth_ == 0) {
        workHolds_ = false;
        scheduleCommit();
    }
}

void UndoHistoryCore::undo() {
    if (!manager_) return;
    record();
    if (manager_->canUndo() && manager_->groupingLevel() <= 1) manager_->undo();
}

void UndoHistoryCore::redo() {
    if (!manager_) return;
    // A pending edit recorded here is a new step, which empties the redo stack.
    record();
    if (manager_->canRedo() && manager_->groupingLevel() == 0) manager_->redo();
}

void UndoHistoryCore::noteChange() {
    if (watching_) scheduleCommit();
}

void UndoHistoryCore::scheduleCommit() {
    cancelCommit();
    // Every change restarts the wait; the pending call dies with this object.
    pending_ = timer_.after(settle_, [this] { commit(); });
}

void UndoHistoryCore::commit() {
    cancelCommit();
    if (holds_.empty() && !workHolds_) record();
}

void UndoHistoryCore::registerStep(std::function<void(UndoManaging&)> putBack, const std::string& name,
                                   UndoManaging& manager) {
    const auto add = [&] {
        manager.registerUndo(this, [putBack = std::move(putBack), &manager] { putBack(manager); });
        manager.setActionName(name);
    };
    if (manager.isUndoing() || manager.isRedoing() || manager.groupingLevel() > 0) {
        // Joins the group in progress: during an undo it lands on the redo stack, during a redo on the undo one.
        add();
    } else {
        // A group of its own, whatever grouping the event loop would make.
        const bool groupsByEvent = manager.groupsByEvent();
        manager.setGroupsByEvent(false);
        manager.beginUndoGrouping();
        add();
        manager.endUndoGrouping();
        manager.setGroupsByEvent(groupsByEvent);
    }
    refresh();
}

}  // namespace quarrow::detail
