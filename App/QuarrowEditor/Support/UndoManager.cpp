#include "Support/UndoManager.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quarrow::app {

UndoManager::Group* UndoManager::fillingGroup() {
    if (running_ != Running::none) return &collecting_;
    if (open_) return &*open_;
    return nullptr;
}

void UndoManager::registerUndo(const void* target, std::function<void()> action) {
    if (Group* group = fillingGroup()) {
        group->actions.push_back({target, std::move(action)});
        return;
    }
    Group own;
    own.actions.push_back({target, std::move(action)});
    pushUndo(std::move(own));
    notify(Event::didCloseGroup);
}

void UndoManager::setActionName(const std::string& name) {
    if (Group* group = fillingGroup()) {
        group->name = name;
    } else if (!undoStack_.empty()) {
        // A registration outside any group closed its group at once: the name belongs to it.
        undoStack_.back().name = name;
    }
}

void UndoManager::beginUndoGrouping() {
    // Groups opened by running actions only nest: what they register joins the opposite stack's group.
    if (level_++ == 0 && running_ == Running::none) open_ = Group{};
}

void UndoManager::endUndoGrouping() {
    if (level_ == 0) return;
    if (--level_ > 0) return;
    if (open_) {
        if (!open_->actions.empty()) pushUndo(std::move(*open_));
        open_.reset();
    }
    notify(Event::didCloseGroup);
}

std::string UndoManager::undoActionName() const { return undoStack_.empty() ? std::string() : undoStack_.back().name; }

std::string UndoManager::redoActionName() const { return redoStack_.empty() ? std::string() : redoStack_.back().name; }

std::string UndoManager::undoMenuItemTitle() const {
    const std::string name = undoActionName();
    return name.empty() ? "Undo" : "Undo " + name;
}

std::string UndoManager::redoMenuItemTitle() const {
    const std::string name = redoActionName();
    return name.empty() ? "Redo" : "Redo " + name;
}

void UndoManager::undo() {
    if (running_ != Running::none) return;
    if (level_ == 1) endUndoGrouping();
    if (level_ != 0 || undoStack_.empty()) return;
    run(undoStack_, redoStack_, Running::undo, Event::didUndo);
}

void UndoManager::redo() {
    if (running_ != Running::none || level_ != 0 || redoStack_.empty()) return;
    run(redoStack_, undoStack_, Running::redo, Event::didRedo);
}

void UndoManager::run(std::vector<Group>& from, std::vector<Group>& to, Running running, Event event) {
    runningGroup_ = std::move(from.back());
    from.pop_back();
    // The opposite step keeps the name unless its actions give another.
    collecting_ = Group{runningGroup_.name, {}};
    running_ = running;
    // An action that throws ends the run; what was registered up to then still makes the opposite step.
    struct Finish {
        UndoManager& manager;
        std::vector<Group>& to;
        ~Finish() {
            manager.running_ = Running::none;
            if (!manager.collecting_.actions.empty()) {
                to.push_back(std::move(manager.collecting_));
                manager.trim(to);
            }
            manager.collecting_ = Group{};
            manager.runningGroup_ = Group{};
        }
    };
    {
        Finish finish{*this, to};
        // By index: an action may remove actions of this group (they are emptied, not erased) while it runs.
        for (std::size_t i = runningGroup_.actions.size(); i-- > 0;) {
            const std::function<void()> action = std::move(runningGroup_.actions[i].run);
            runningGroup_.actions[i].run = nullptr;
            if (action) action();
        }
    }
    notify(event);
}

void UndoManager::pushUndo(Group group) {
    undoStack_.push_back(std::move(group));
    trim(undoStack_);
    redoStack_.clear();
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levels_ = levels;
    trim(undoStack_);
    trim(redoStack_);
}

void UndoManager::trim(std::vector<Group>& stack) const {
    // The oldest step lies at the bottom of either stack.
    if (levels_ == 0 || stack.size() <= levels_) return;
    stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(stack.size() - levels_));
}

void UndoManager::removeAllActions(const void* target) {
    const auto ofTarget = [target](const Action& action) { return action.target == target; };
    for (std::vector<Group>* stack : {&undoStack_, &redoStack_}) {
        for (Group& group : *stack) std::erase_if(group.actions, ofTarget);
        std::erase_if(*stack, [](const Group& group) { return group.actions.empty(); });
    }
    if (open_) std::erase_if(open_->actions, ofTarget);
    std::erase_if(collecting_.actions, ofTarget);
    for (Action& action : runningGroup_.actions) {
        if (ofTarget(action)) action.run = nullptr;
    }
}

UndoManaging::ObserverID UndoManager::addObserver(std::function<void(Event)> observer) {
    observers_.emplace(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void UndoManager::removeObserver(ObserverID id) { observers_.erase(id); }

void UndoManager::notify(Event event) {
    // An observer may add or remove observers, itself included: each is looked up again before its call.
    std::vector<ObserverID> ids;
    ids.reserve(observers_.size());
    for (const auto& entry : observers_) ids.push_back(entry.first);
    for (const ObserverID id : ids) {
        const auto found = observers_.find(id);
        if (found == observers_.end()) continue;
        const std::function<void(Event)> observer = found->second;
        observer(event);
    }
}

}  // namespace quarrow::app
