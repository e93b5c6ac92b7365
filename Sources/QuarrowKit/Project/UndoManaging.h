#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quarrow {

/// What `UndoHistory` needs of the window's undo stack; the application's undo manager implements it. Two
/// stacks of named groups of actions: registering inside an open group adds to it, undoing runs the top
/// group's actions (and what they register meanwhile lands on the redo stack), redoing mirrors that. Used on
/// the GUI thread only.
class UndoManaging {
public:
    enum class Event { didUndo, didRedo, didCloseGroup };
    using ObserverID = std::uint64_t;

    virtual ~UndoManaging() = default;

    /// Adds an action to the group being filled; `target` names its owner for `removeAllActions`.
    virtual void registerUndo(const void* target, std::function<void()> action) = 0;
    /// Names the group being filled.
    virtual void setActionName(const std::string& name) = 0;
    virtual void beginUndoGrouping() = 0;
    virtual void endUndoGrouping() = 0;
    virtual int groupingLevel() const = 0;
    virtual bool groupsByEvent() const = 0;
    virtual void setGroupsByEvent(bool groups) = 0;
    virtual bool isUndoing() const = 0;
    virtual bool isRedoing() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual std::string undoActionName() const = 0;
    virtual std::string redoActionName() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    /// Drops every action of `target` from both stacks, and the groups left empty.
    virtual void removeAllActions(const void* target) = 0;
    /// Calls `observer` after each undo, redo and closed group, until `removeObserver`.
    virtual ObserverID addObserver(std::function<void(Event)> observer) = 0;
    virtual void removeObserver(ObserverID id) = 0;
};

}  // namespace quarrow
