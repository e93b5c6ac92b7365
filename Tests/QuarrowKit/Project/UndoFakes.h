#pragma once

// Stand-ins for what the application binds an undo history to: an undo manager of two stacks of named
// groups, and a timer on a clock that moves only when the test says so.

#include "QuarrowKit/Project/SettleTimer.h"
#include "QuarrowKit/Project/UndoManaging.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::testing {

/// A timer whose clock stands still until `advance`.
class ManualTimer final : public SettleTimer {
public:
    std::unique_ptr<Pending> after(std::chrono::duration<double> delay, std::function<void()> action) override {
        const std::uint64_t id = nextID_++;
        calls_->emplace(id, Call{now_ + delay.count(), std::move(action)});
        return std::make_unique<Handle>(calls_, id);
    }

    /// Moves the clock on, running each call that comes due in order of its time.
    void advance(double seconds) {
        const double until = now_ + seconds;
        while (true) {
            const auto next = std::min_element(calls_->begin(), calls_->end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
            if (next == calls_->end() || next->second.due > until) break;
            now_ = next->second.due;
            auto action = std::move(next->second.action);
            calls_->erase(next);
            action();
        }
        now_ = until;
    }

    double now() const { return now_; }
    size_t waiting() const { return calls_->size(); }

private:
    struct Call {
        double due;
        std::function<void()> action;
    };
    using Calls = std::map<std::uint64_t, Call>;

    class Handle final : public Pending {
    public:
        Handle(std::weak_ptr<Calls> calls, std::uint64_t id) : calls_(std::move(calls)), id_(id) {}
        ~Handle() override {
            if (auto calls = calls_.lock()) calls->erase(id_);
        }

    private:
        std::weak_ptr<Calls> calls_;
        std::uint64_t id_;
    };

    double now_ = 0;
    std::uint64_t nextID_ = 1;
    std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

/// Two stacks of named groups of actions, as a window's undo manager keeps them: closing the outermost
/// group pushes it and empties the redo stack; a registration outside any group is a group of its own;
/// undoing runs the top group's actions last to first, and what they register fills a group on the redo
/// stack (redoing mirrors that, keeping the redo stack).
class FakeUndoManager final : public UndoManaging {
public:
    void registerUndo(const void* target, std::function<void()> action) override {
        if (Group* filling = fillingGroup()) {
            filling->actions.push_back({target, std::move(action)});
            return;
        }
        undoStack_.push_back({"", {{target, std::move(action)}}});
        redoStack_.clear();
    }
    void setActionName(const std::string& name) override {
        if (Group* filling = fillingGroup()) {
            filling->name = name;
        } else if (!undoStack_.empty()) {
            undoStack_.back().name = name;
        }
    }
    void beginUndoGrouping() override {
        if (level_++ == 0) open_ = Group{};
    }
    void endUndoGrouping() override {
        if (level_ == 0) return;
        if (--level_ == 0) {
            if (!open_->actions.empty()) {
                undoStack_.push_back(std::move(*open_));
                redoStack_.clear();
            }
            open_.reset();
            notify(Event::didCloseGroup);
        }
    }
    int groupingLevel() const override { return level_; }
    bool groupsByEvent() const override { return groupsByEvent_; }
    void setGroupsByEvent(bool groups) override { groupsByEvent_ = groups; }
    bool isUndoing() const override { return undoing_.has_value(); }
    bool isRedoing() const override { return redoing_.has_value(); }
    bool canUndo() const override { return !undoStack_.empty(); }
    bool canRedo() const override { return !redoStack_.empty(); }
    std::string undoActionName() const override { return undoStack_.empty() ? "" : undoStack_.back().name; }
    std::string redoActionName() const override { return redoStack_.empty() ? "" : redoStack_.back().name; }

    void undo() override {
        if (level_ == 1) endUndoGrouping();
        if (undoStack_.empty() || level_ != 0) return;
        Group group = std::move(undoStack_.back());
        undoStack_.pop_back();
        undoing_ = Group{group.name, {}};
        for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) action->run();
        if (!undoing_->actions.empty()) redoStack_.push_back(std::move(*undoing_));
        undoing_.reset();
        notify(Event::didUndo);
    }
    void redo() override {
        if (redoStack_.empty() || level_ != 0) return;
        Group group = std::move(redoStack_.back());
        redoStack_.pop_back();
        redoing_ = Group{group.name, {}};
        for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) action->run();
        if (!redoing_->actions.empty()) undoStack_.push_back(std::move(*redoing_));
        redoing_.reset();
        notify(Event::didRedo);
    }
    void removeAllActions(const void* target) override {
        for (auto* stack : {&undoStack_, &redoStack_}) {
            for (Group& group : *stack)
                std::erase_if(group.actions, [&](const Action& a) { return a.target == target; });
            std::erase_if(*stack, [](const Group& g) { return g.actions.empty(); });
        }
    }
    ObserverID addObserver(std::function<void(Event)> observer) override {
        observers_.emplace(nextObserver_, std::move(observer));
        return nextObserver_++;
    }
    void removeObserver(ObserverID id) override { observers_.erase(id); }

    size_t undoCount() const { return undoStack_.size(); }
    size_t redoCount() const { return redoStack_.size(); }
    size_t observerCount() const { return observers_.size(); }

private:
    struct Action {
        const void* target;
        std::function<void()> run;
    };
    struct Group {
        std::string name;
        std::vector<Action> actions;
    };

    Group* fillingGroup() {
        if (undoing_) return &*undoing_;
        if (redoing_) return &*redoing_;
        if (open_) return &*open_;
        return nullptr;
    }
    void notify(Event event) {
        const auto observers = observers_;  // an observer may remove itself
        for (const auto& [id, observer] : observers) observer(event);
    }

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::optional<Group> open_;
    std::optional<Group> undoing_;
    std::optional<Group> redoing_;
    int level_ = 0;
    bool groupsByEvent_ = true;
    std::map<ObserverID, std::function<void(Event)>> observers_;
    ObserverID nextObserver_ = 1;
};

}  // namespace quarrow::testing
