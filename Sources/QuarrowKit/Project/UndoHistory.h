#pragma once

#include "QuarrowKit/Project/SettleTimer.h"
#include "QuarrowKit/Project/UndoManaging.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace quarrow {

namespace detail {

/// Everything of `UndoHistory` that does not touch snapshots: holds, work, the settle wait, the attached
/// manager and the observable state.
class UndoHistoryCore {
public:
    /// Reasons to hold back a commit.
    enum class Hold { pointer, typing };
    /// The observable state, for `setOnChange`.
    enum class Field { canUndo, canRedo, undoActionName, redoActionName };

    UndoHistoryCore(const UndoHistoryCore&) = delete;
    UndoHistoryCore& operator=(const UndoHistoryCore&) = delete;

    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    const std::string& undoActionName() const { return undoActionName_; }
    const std::string& redoActionName() const { return redoActionName_; }
    /// Called once per observable value that changed, after it changed; equal values notify nothing.
    void setOnChange(std::function<void(Field)> onChange) { onChange_ = std::move(onChange); }

    UndoManaging* undoManager() const { return manager_; }

    /// Binds the history to `manager` (or to none): takes this history's actions and observer off the manager
    /// attached before and starts over from the current snapshot. Attaching the attached manager again does
    /// nothing. The manager must stay alive while it is attached.
    void attach(UndoManaging* manager);
    /// Copies the manager's state into the observable values.
    void refresh();
    /// Forgets pending edits and the typing hold, drops this history's steps from the manager, and takes the
    /// current snapshot as the base. Work still open holds on until its outermost `endWork`.
    void reset();

    /// While a hold is in place, a commit that comes due records nothing.
    void hold(Hold reason) { holds_.insert(reason); }
    /// Ends a hold; when it was in place, the edits made meanwhile are recorded after the settle time.
    void release(Hold reason);
    /// Ends typing and work's hold, and records at once unless a pointer hold remains.
    void flush();
    /// Long work: everything it changes becomes one step when the outermost `endWork` is reached. Each
    /// `beginWork` holds again, also after a `flush` or `reset` ended the hold.
    void beginWork();
    void endWork();

    /// Records pending edits, then undoes one step (when the manager can and no group is open deeper than
    /// the event's own).
    void undo();
    /// Records pending edits, then redoes one step (when the manager can and no group is open).
    void redo();

    /// Something the snapshot reads has changed: the edit is recorded once edits rest for the settle time.
    /// Changes before the first `attach` or `reset` are not watched.
    void noteChange();

protected:
    UndoHistoryCore(SettleTimer& timer, std::chrono::duration<double> settle);
    ~UndoHistoryCore();

    /// base = read().
    virtual void takeBase() = 0;
    /// Compares the current snapshot with the base and, when they differ, registers the base as a step.
    virtual void record() = 0;

    void cancelCommit() { pending_.reset(); }
    /// Adds `putBack` as one step named `name` to `manager`: into the group in progress during an undo, a redo
    /// or an open group, else as a group of its own.
    void registerStep(std::function<void(UndoManaging&)> putBack, const std::string& name, UndoManaging& manager);

private:
    void scheduleCommit();
    void commit();
    template <class T>
    void assign(T& stored, T value, Field field);

    SettleTimer& timer_;
    std::chrono::duration<double> settle_;
    UndoManaging* manager_ = nullptr;
    std::optional<UndoManaging::ObserverID> observer_;
    std::set<Hold> holds_;
    int workDepth_ = 0;
    bool workHolds_ = false;
    std::unique_ptr<SettleTimer::Pending> pending_;
    bool watching_ = false;
    bool canUndo_ = false;
    bool canRedo_ = false;
    std::string undoActionName_;
    std::string redoActionName_;
    std::function<void(Field)> onChange_;
};

}  // namespace detail

/// Undo and redo of a whole model by snapshots, without any edit registering itself. The owner gives five
/// functions: `read` the current snapshot, `write` one back into the model, `same` (equal for undo purposes),
/// `describe` (the step's name from old to new) and `carry` (copy what undo must not restore from the new
/// snapshot into the old). Whenever the model changes (`noteChange`), the history waits for edits to rest for
/// `settle`, compares the snapshot with the last recorded one and, when they differ, registers the previous
/// snapshot as one step on the attached undo manager; undoing writes it back and registers the replaced
/// snapshot as the redo step under the same name. Holds keep a drag or typing in one step; work keeps long
/// operations in one step.
///
/// GUI thread only: the functions, the timer's calls and the manager's actions all run there. Destroying the
/// history takes its steps and observer off the attached manager and cancels the pending wait.
template <class Value>
class UndoHistory final : public detail::UndoHistoryCore {
public:
    UndoHistory(SettleTimer& timer, std::chrono::duration<double> settle, std::function<Value()> read,
                std::function<void(const Value&)> write, std::function<bool(const Value&, const Value&)> same,
                std::function<std::string(const Value&, const Value&)> describe,
                std::function<void(Value& old, const Value& now)> carry)
        : UndoHistoryCore(timer, settle),
          read_(std::move(read)),
          write_(std::move(write)),
          same_(std::move(same)),
          describe_(std::move(describe)),
          carry_(std::move(carry)) {}

private:
    void takeBase() override { base_ = read_(); }

    void record() override {
        cancelCommit();
        Value now = read_();
        if (!base_) {
            base_ = std::move(now);  // the first snapshot is only remembered
            return;
        }
        Value old = std::move(*base_);
        carry_(old, now);
        base_ = now;
        if (same_(old, now) || !undoManager()) return;
        const std::string name = describe_(old, now);
        add(std::move(old), name, *undoManager());
    }

    void add(Value snapshot, const std::string& name, UndoManaging& manager) {
        registerStep([this, snapshot = std::move(snapshot), name](UndoManaging& m) { putBack(snapshot, name, m); },
                     name, manager);
    }

    // Called by the manager while it undoes or redoes: the replaced snapshot becomes the opposite step.
    void putBack(const Value& snapshot, const std::string& name, UndoManaging& manager) {
        cancelCommit();
        Value replaced = read_();
        write_(snapshot);
        // The model as it reads after the write, so that the write itself is never recorded as a step.
        base_ = read_();
        add(std::move(replaced), name, manager);
    }

    std::function<Value()> read_;
    std::function<void(const Value&)> write_;
    std::function<bool(const Value&, const Value&)> same_;
    std::function<std::string(const Value&, const Value&)> describe_;
    std::function<void(Value&, const Value&)> carry_;
    std::optional<Value> base_;
};

}  // namespace quarrow
