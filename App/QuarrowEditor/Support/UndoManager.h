#pragma once

#include "QuarrowKit/Project/UndoManaging.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// The window's undo stack, which the project's `UndoHistory` registers its steps with: two stacks of named
/// groups of (target, action) pairs. Registering inside an open group adds to it; closing the outermost
/// group pushes it and empties the redo stack; a registration outside any group is a group of its own.
/// Undoing pops the top group and runs its actions last to first, and what they register meanwhile fills a
/// group on the redo stack; redoing mirrors that onto the undo stack and keeps the rest of the redo stack.
/// Qt's QUndoStack cannot take a registration made while it undoes, which the history relies on.
///
/// Each stack keeps at most `levelsOfUndo` steps, dropping its oldest beyond them, as desktop editors bound
/// their history by a count of steps: a step holds a whole-project snapshot (every timeline, the comparison's
/// marks and framings, the posts), so the count bounds the memory by the project's size, and what the user
/// can reach with Undo stays a number they can tell.
///
/// GUI thread only. Actions may register, remove actions and open groups while they run; an undo or redo
/// asked for from inside one is ignored.
class UndoManager final : public UndoManaging {
public:
    /// The steps each stack keeps unless told otherwise: a step of the large project bench-app-undo makes holds
    /// about half a megabyte, so the history stays near 50 MB there.
    static constexpr std::size_t kDefaultLevels = 100;

    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(const void* target, std::function<void()> action) override;
    void setActionName(const std::string& name) override;
    void beginUndoGrouping() override;
    /// Ignored without an open group.
    void endUndoGrouping() override;
    int groupingLevel() const override { return level_; }
    /// Stored for the history, which switches it off around its own groups; this manager never groups by
    /// event, since nothing here closes a group at the end of an event.
    bool groupsByEvent() const override { return groupsByEvent_; }
    void setGroupsByEvent(bool groups) override { groupsByEvent_ = groups; }
    bool isUndoing() const override { return running_ == Running::undo; }
    bool isRedoing() const override { return running_ == Running::redo; }
    bool canUndo() const override { return !undoStack_.empty(); }
    bool canRedo() const override { return !redoStack_.empty(); }
    std::string undoActionName() const override;
    std::string redoActionName() const override;
    /// At grouping level 1 the open group is closed first; deeper than that, nothing happens.
    void undo() override;
    /// Only at grouping level 0.
    void redo() override;
    void removeAllActions(const void* target) override;
    ObserverID addObserver(std::function<void(Event)> observer) override;
    void removeObserver(ObserverID id) override;

    /// "Undo", or "Undo " + the step's name: the Edit menu's text.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;
    /// Steps on each stack.
    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }
    /// The steps each stack keeps; 0 keeps every step. Lowering it drops the oldest steps at once.
    std::size_t levelsOfUndo() const { return levels_; }
    void setLevelsOfUndo(std::size_t levels);

private:
    struct Action {
        const void* target;
        std::function<void()> run;  // empty once removed while its group runs
    };
    struct Group {
        std::string name;
        std::vector<Action> actions;
    };
    enum class Running { none, undo, redo };

    Group* fillingGroup();
    void pushUndo(Group group);
    /// Drops the oldest steps of `stack` beyond the levels kept.
    void trim(std::vector<Group>& stack) const;
    void run(std::vector<Group>& from, std::vector<Group>& to, Running running, Event event);
    void notify(Event event);

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::optional<Group> open_;  // the group being filled outside an undo or redo
    int level_ = 0;
    bool groupsByEvent_ = true;
    std::size_t levels_ = kDefaultLevels;
    Running running_ = Running::none;
    Group runningGroup_;  // the group being undone or redone: its actions run from here
    Group collecting_;    // what the running actions register, for the opposite stack
    std::map<ObserverID, std::function<void(Event)>> observers_;
    ObserverID nextObserver_ = 1;
};

}  // namespace quarrow::app
