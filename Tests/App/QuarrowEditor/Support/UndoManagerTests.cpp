#include "Support/UndoManager.h"

#include "QuarrowKit/Project/UndoHistory.h"
#include "Support/ManualScheduler.h"
#include "Support/Scheduler.h"
#include "Support/SchedulerSettleTimer.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using namespace std::chrono_literals;
using Event = UndoManaging::Event;
using ::testing::ElementsAre;

// A value whose setter registers its own inverse, the way an undo manager is used without a history: run
// during an undo, the inverse's registration is the redo step, and during a redo the undo step.
struct Counter {
    explicit Counter(UndoManager& manager) : manager(manager) {}

    UndoManager& manager;
    int value = 0;
    std::vector<int> seen;  // every value set, undo and redo included

    void set(int next, const std::string& name = "Count") {
        const int old = value;
        value = next;
        seen.push_back(next);
        manager.registerUndo(this, [this, old, name] { set(old, name); });
        manager.setActionName(name);
    }
};

struct Titles {
    std::string undo;
    std::string redo;
    bool operator==(const Titles&) const = default;
};

Titles titles(const UndoManager& manager) { return {manager.undoMenuItemTitle(), manager.redoMenuItemTitle()}; }

TEST(UndoManager, UndoRunsTheTopGroupLastToFirstAndItsRegistrationsBecomeTheRedoStep) {
    UndoManager manager;
    Counter counter{manager};
    std::vector<std::string> ran;
    manager.beginUndoGrouping();
    manager.registerUndo(&ran, [&] { ran.push_back("first"); });
    manager.beginUndoGrouping();  // nested groups join the outermost
    manager.registerUndo(&ran, [&] { ran.push_back("second"); });
    manager.endUndoGrouping();
    EXPECT_EQ(manager.undoCount(), 0u);
    manager.setActionName("Pair");
    manager.endUndoGrouping();
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.groupingLevel(), 0);

    manager.undo();
    EXPECT_THAT(ran, ElementsAre("second", "first"));
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());  // its actions registered nothing: no redo step

    counter.set(1);
    counter.set(2);
    manager.undo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.redoCount(), 1u);
    EXPECT_EQ(manager.redoActionName(), "Count");
    EXPECT_FALSE(manager.isUndoing());
    manager.redo();
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(manager.undoCount(), 2u);
    EXPECT_EQ(manager.redoCount(), 0u);
    EXPECT_THAT(counter.seen, ElementsAre(1, 2, 1, 2));
}

TEST(UndoManager, RedoKeepsTheRedoStackAndANewStepEmptiesIt) {
    UndoManager manager;
    Counter counter{manager};
    counter.set(1, "One");
    counter.set(2, "Two");
    counter.set(3, "Three");
    manager.undo();
    manager.undo();
    manager.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(manager.redoCount(), 3u);

    manager.redo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(manager.redoCount(), 2u);  // the rest stays redoable
    EXPECT_EQ(titles(manager), (Titles{"Undo One", "Redo Two"}));

    counter.set(7, "Seven");  // a new step outside undo and redo
    EXPECT_FALSE(manager.canRedo());
    EXPECT_EQ(manager.undoCount(), 2u);

    // A closed group empties it the same way; an empty group is no step and leaves it alone.
    manager.undo();
    EXPECT_TRUE(manager.canRedo());
    manager.beginUndoGrouping();
    manager.endUndoGrouping();
    EXPECT_TRUE(manager.canRedo());
    manager.beginUndoGrouping();
    counter.set(8);
    manager.endUndoGrouping();
    EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManager, EachStackKeepsItsLevelsAndDropsTheOldestSteps) {
    UndoManager manager;
    EXPECT_EQ(manager.levelsOfUndo(), UndoManager::kDefaultLevels);
    Counter counter{manager};
    for (int i = 1; i <= static_cast<int>(UndoManager::kDefaultLevels) + 5; ++i) counter.set(i);
    EXPECT_EQ(manager.undoCount(), UndoManager::kDefaultLevels);

    manager.setLevelsOfUndo(3);  // lowered: the oldest go at once
    EXPECT_EQ(manager.undoCount(), 3u);
    while (manager.canUndo()) manager.undo();
    EXPECT_EQ(counter.value, static_cast<int>(UndoManager::kDefaultLevels) + 2) << "the last three steps undone";
    EXPECT_EQ(manager.redoCount(), 3u);

    // Redo stacks its steps back within the levels; a redo stack over them keeps the next ones to redo.
    manager.setLevelsOfUndo(2);
    EXPECT_EQ(manager.redoCount(), 2u);
    manager.redo();
    manager.redo();
    EXPECT_EQ(counter.value, static_cast<int>(UndoManager::kDefaultLevels) + 4);
    EXPECT_FALSE(manager.canRedo());
    EXPECT_EQ(manager.undoCount(), 2u);
    counter.set(-1);
    EXPECT_EQ(manager.undoCount(), 2u);
    EXPECT_EQ(manager.undoActionName(), "Count");

    // 0 keeps every step.
    manager.setLevelsOfUndo(0);
    for (int i = 0; i < 300; ++i) counter.set(i);
    EXPECT_EQ(manager.undoCount(), 302u);
}

TEST(UndoManager, UndoClosesAGroupOpenAtLevelOneAndRefusesDeeperOnes) {
    UndoManager manager;
    Counter counter{manager};
    counter.set(1);
    counter.set(5);
    manager.undo();
    manager.beginUndoGrouping();
    manager.redo();  // only at level 0
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(manager.redoCount(), 1u);
    counter.set(2);
    manager.beginUndoGrouping();
    manager.undo();  // level 2: nothing
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(manager.groupingLevel(), 2);
    manager.endUndoGrouping();

    manager.undo();  // closes the open group, which empties the redo stack, then undoes it
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.redoCount(), 1u);
    manager.redo();
    EXPECT_EQ(counter.value, 2);

    manager.endUndoGrouping();  // without an open group: ignored
    EXPECT_EQ(manager.groupingLevel(), 0);
}

TEST(UndoManager, MenuTitlesNameTheStepOrStandAlone) {
    UndoManager manager;
    Counter counter{manager};
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo"}));
    counter.set(1, "Trim Clip");
    EXPECT_EQ(titles(manager), (Titles{"Undo Trim Clip", "Redo"}));
    counter.set(2, "");
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo"}));
    manager.undo();
    EXPECT_EQ(titles(manager), (Titles{"Undo Trim Clip", "Redo"}));
    manager.undo();
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo Trim Clip"}));

    // The opposite step keeps the undone step's name unless its actions give one.
    const auto step = [&](const std::string& name, const std::optional<std::string>& opposite) {
        manager.beginUndoGrouping();
        manager.registerUndo(&counter, [&manager, &counter, opposite] {
            manager.registerUndo(&counter, [] {});
            if (opposite) manager.setActionName(*opposite);
        });
        manager.setActionName(name);
        manager.endUndoGrouping();
        manager.undo();
        return manager.redoActionName();
    };
    EXPECT_EQ(step("Quiet", std::nullopt), "Quiet");
    EXPECT_EQ(step("Mine", "Other"), "Other");
}

TEST(UndoManager, RemovingATargetsActionsDropsTheGroupsLeftEmpty) {
    UndoManager manager;
    Counter mine{manager};
    Counter other{manager};
    mine.set(1, "Mine");
    manager.beginUndoGrouping();
    mine.set(2, "Both");
    other.set(1, "Both");
    manager.endUndoGrouping();
    mine.set(3, "Mine again");
    manager.undo();  // "Mine again" on the redo stack
    ASSERT_EQ(manager.undoCount(), 2u);
    ASSERT_EQ(manager.redoCount(), 1u);

    manager.removeAllActions(&mine);
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.redoCount(), 0u);
    EXPECT_EQ(manager.undoActionName(), "Both");
    manager.undo();
    EXPECT_EQ(other.value, 0);
    EXPECT_EQ(mine.value, 2);  // the shared group lost only this target's action
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, AnActionThatRemovesTheRestOfItsGroupStopsThem) {
    UndoManager manager;
    int ranAfter = 0;
    int stays = 0;
    manager.beginUndoGrouping();
    manager.registerUndo(&ranAfter, [&] { ++ranAfter; });  // runs last
    manager.registerUndo(&stays, [&] { ++stays; });
    manager.registerUndo(&stays, [&] { manager.removeAllActions(&ranAfter); });
    manager.endUndoGrouping();
    manager.undo();
    EXPECT_EQ(ranAfter, 0);
    EXPECT_EQ(stays, 1);
}

TEST(UndoManager, ObserversHearClosedGroupsUndoAndRedoUntilRemoved) {
    UndoManager manager;
    Counter counter{manager};
    std::vector<Event> heard;
    const auto id = manager.addObserver([&](Event event) { heard.push_back(event); });
    // One that leaves at its first call does not stop the others.
    UndoManaging::ObserverID once = 0;
    once = manager.addObserver([&](Event) { manager.removeObserver(once); });

    counter.set(1);  // a group of its own
    manager.beginUndoGrouping();
    manager.beginUndoGrouping();
    counter.set(2);
    manager.endUndoGrouping();  // not the outermost
    manager.endUndoGrouping();
    manager.undo();
    manager.redo();
    EXPECT_THAT(heard, ElementsAre(Event::didCloseGroup, Event::didCloseGroup, Event::didUndo, Event::didRedo));

    manager.removeObserver(id);
    manager.undo();
    EXPECT_EQ(heard.size(), 4u);

    EXPECT_TRUE(manager.groupsByEvent());
    manager.setGroupsByEvent(false);
    EXPECT_FALSE(manager.groupsByEvent());
}

TEST(UndoManager, AnActionThatThrowsEndsTheUndoAndKeepsWhatItRegistered) {
    UndoManager manager;
    Counter counter{manager};
    manager.beginUndoGrouping();
    manager.registerUndo(&counter, [] { throw std::runtime_error("broken"); });
    counter.set(5);  // runs first and registers its redo
    manager.endUndoGrouping();
    EXPECT_THROW(manager.undo(), std::runtime_error);
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(manager.redoCount(), 1u);
    manager.redo();
    EXPECT_EQ(counter.value, 5);
}

// The library's history over this manager, settling on the application's scheduler.
struct Model {
    int value = 0;
    std::string title;
    int selection = 0;  // carried, never restored
    bool operator==(const Model&) const = default;
};

class HistoryOverUndoManager : public ::testing::Test {
protected:
    explicit HistoryOverUndoManager(Scheduler& scheduler) : timer(scheduler) {
        history = std::make_unique<UndoHistory<Model>>(
            timer, 300ms, [this] { return model; },
            [this](const Model& snapshot) {
                model = snapshot;
                history->noteChange();  // a restore is announced like any change, and must record nothing
            },
            [](const Model& a, const Model& b) { return a.value == b.value && a.title == b.title; },
            [](const Model& old, const Model& now) { return old.title != now.title ? "Rename" : ""; },
            [](Model& old, const Model& now) { old.selection = now.selection; });
    }
    HistoryOverUndoManager() : HistoryOverUndoManager(manualScheduler) {}

    void edit(const std::function<void(Model&)>& change) {
        change(model);
        history->noteChange();
    }
    std::vector<int> undoAll() {
        std::vector<int> values;
        while (history->canUndo()) {
            history->undo();
            values.push_back(model.value);
        }
        return values;
    }

    testing::ManualScheduler manualScheduler;
    SchedulerSettleTimer timer;
    UndoManager manager;
    Model model;
    std::unique_ptr<UndoHistory<Model>> history;
};

TEST_F(HistoryOverUndoManager, EditsSettleIntoOneStepAndUndoRedoRestoreInOrder) {
    history->attach(&manager);
    edit([](Model& m) { m.value = 1; });
    manualScheduler.advance(0.1);
    edit([](Model& m) { m.value = 2; });
    manualScheduler.advance(0.1);
    edit([](Model& m) { m.value = 3; });
    EXPECT_EQ(manualScheduler.pending(), 1);  // each edit dropped the wait before it
    manualScheduler.advance(0.29);
    EXPECT_EQ(manager.undoCount(), 0u);
    manualScheduler.advance(0.02);  // 0.3 s after the last edit
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo"}));  // the describer gave no name

    edit([](Model& m) { m.title = "Coast road"; });
    manualScheduler.advance(0.3);
    edit([](Model& m) { m.value = 4; });
    manualScheduler.advance(0.3);
    ASSERT_EQ(manager.undoCount(), 3u);

    history->undo();
    EXPECT_EQ(model, (Model{3, "Coast road", 0}));
    EXPECT_EQ(titles(manager), (Titles{"Undo Rename", "Redo"}));
    history->undo();
    EXPECT_EQ(model, (Model{3, "", 0}));
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo Rename"}));
    EXPECT_EQ(history->redoActionName(), "Rename");
    history->undo();
    EXPECT_EQ(model, Model{});
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(manager.redoCount(), 3u);  // each undo's registration landed on the redo stack

    manualScheduler.advance(5);  // the restores' change notes record nothing
    EXPECT_EQ(manager.redoCount(), 3u);
    history->redo();
    EXPECT_EQ(model.value, 3);
    history->redo();
    EXPECT_EQ(model.title, "Coast road");
    history->redo();
    EXPECT_EQ(model.value, 4);
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(manager.undoCount(), 3u);
}

TEST_F(HistoryOverUndoManager, UndoBeforeTheSettleRecordsTheEditFirst) {
    history->attach(&manager);
    edit([](Model& m) { m.title = "Col"; });
    history->undo();
    EXPECT_EQ(model.title, "");
    EXPECT_EQ(titles(manager), (Titles{"Undo", "Redo Rename"}));
    manualScheduler.advance(1);
    EXPECT_EQ(manager.undoCount(), 0u);
    EXPECT_EQ(manager.redoCount(), 1u);
}

TEST_F(HistoryOverUndoManager, CarriedChangesMakeNoStepAndSurviveUndo) {
    history->attach(&manager);
    edit([](Model& m) { m.selection = 2; });
    manualScheduler.advance(1);
    EXPECT_FALSE(manager.canUndo());
    edit([](Model& m) {
        m.value = 9;
        m.selection = 5;
    });
    manualScheduler.advance(1);
    history->undo();
    EXPECT_EQ(model, (Model{0, "", 5}));
}

TEST_F(HistoryOverUndoManager, AttachingElsewhereOrDestroyingTakesItsStepsOffTheManager) {
    Counter counter{manager};  // another user of the window's stack
    history->attach(&manager);
    counter.set(1, "Count");
    edit([](Model& m) { m.value = 1; });
    manualScheduler.advance(1);
    history->undo();
    edit([](Model& m) { m.title = "Pass"; });
    manualScheduler.advance(1);
    ASSERT_EQ(manager.undoCount(), 2u);

    UndoManager other;
    history->attach(&other);
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.undoActionName(), "Count");
    EXPECT_FALSE(history->canUndo());

    edit([](Model& m) { m.value = 2; });
    manualScheduler.advance(1);
    EXPECT_EQ(other.undoCount(), 1u);
    history.reset();
    EXPECT_FALSE(other.canUndo());
    other.undo();  // nothing of the history is left to call
}

// The program's own timers: the wait ends on the event loop, and the history drops the timer's handle from
// inside the timer's call.
class HistoryOnProgramTimers : public HistoryOverUndoManager {
protected:
    HistoryOnProgramTimers() : HistoryOverUndoManager(programScheduler) {}
    static inline TimerScheduler programScheduler;
};

TEST_F(HistoryOnProgramTimers, AStepIsRecordedWhenTheWaitEnds) {
    history->attach(&manager);
    edit([](Model& m) { m.value = 1; });
    edit([](Model& m) { m.value = 2; });
    ASSERT_TRUE(testing::waitFor([&] { return manager.canUndo(); }));
    EXPECT_EQ(manager.undoCount(), 1u);
    history->undo();
    EXPECT_EQ(model.value, 0);
}

}  // namespace
}  // namespace quarrow::app
