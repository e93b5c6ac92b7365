/*
 * Checks the edits of a title list: adding, changing, retiming, deleting and selecting. The editor
 * under test holds no titles itself. It reads and writes them through a pair of callbacks, asks
 * another for the clip, the playhead and the footage length, and takes the selection from the
 * model. Undo steps are recorded only once the scheduler has moved on, so a test has to settle
 * before it counts them. Changes reach only the title that is selected and belongs to the editor's
 * own list.
 */
#include "Inspectors/TextTitleEdits.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// Each call takes a new random id, so two titles with the same words are still different titles.
TextOverlay title(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement::topCenter, start, end);
}

/// A 60 s ride cut to 10…50 s with two titles, its list editing the ride's titles, and the history bound
/// to a real undo manager. `other` is a second ride whose titles this list must leave alone.
struct TextList : testing::ModelFixture {
    UndoManager manager;
    std::shared_ptr<RideItem> item = addRide(60);
    std::shared_ptr<RideItem> other = addRide(60);
    // The clip, the playhead and the length of the footage. The editor asks for it through a
    // callback, so a test can move or clear the playhead after construction.
    TextFootage footage{{10, 50}, 20, 60};
    std::vector<TextOverlay> shown;
    TextTitleEdits edits{model,
                         {[this] { return item->texts(); }, [this](auto texts) { item->setTexts(std::move(texts)); }},
                         [this] { return footage; },
                         [this](const TextOverlay& t) { shown.push_back(t); }};

    // The set-up changes settle before the manager is attached. In the other order they would
    // appear as undo steps and the counts below would not start at zero.
    TextList() {
        item->setClipStart(10);
        item->setClipEnd(50);
        item->setTexts({title("Pass", 12, 17), title("Lake", 30, 35)});
        other->setTexts({title("Elsewhere", 1, 2)});
        settle();
        UndoTracker::of(model).history().attach(&manager);
    }
    // The model sits in the base class and outlives the manager, a member of this class. The
    // history has to let go of the manager before it is destroyed.
    ~TextList() { UndoTracker::of(model).history().attach(nullptr); }
    // Lets the scheduled end of an undo step come due, so that the writes made so far are
    // recorded.
    void settle() { scheduler.advance(0.3); }
    const TextOverlay& at(std::size_t i) const { return item->texts().at(i); }
};

// The model after an edit, after its undo and after its redo: the titles as the snapshot holds them and
// the selection, which the model repairs when its title goes.
struct State {
    std::vector<TextOverlay> texts;
    std::optional<base::Uuid> selected;
};

State stateOf(const TextList& list) { return {list.item->texts(), list.model.selectedTextID()}; }

void expectState(const TextList& list, const State& expected) {
    EXPECT_EQ(list.item->texts(), expected.texts);
    EXPECT_EQ(list.model.selectedTextID(), expected.selected);
}

// One edit and its expected outcome. The expectation is a function and not a fixed state because
// an added title gets its id during the edit, so the list has to be read afterwards.
struct EditRow {
    const char* name;
    std::function<void(TextList&)> before;  // sets up the case (selection, playhead), not recorded
    std::function<void(TextList&)> edit;
    std::function<void(const TextList&, State&)> expect;  // changes the state before into the state after
    const char* step;
};

TEST(TextTitleEdits, EachEditIsOneStepThatUndoTakesBackAndRedoMakesAgain) {
    const auto selectFirst = [](TextList& l) { l.model.setSelectedTextID(l.at(0).id); };
    // The timing rows start from a title at 12 to 17 s. A start of 17 is held to 16.5, half a
    // second before the end, and so is "start here" with the playhead at 20. An end of 61 is held
    // to the footage length of 60 and not to the clip's end at 50.
    const std::vector<EditRow> rows = {
        {"add at the playhead", [](TextList&) {}, [](TextList& l) { l.edits.add(); },
         [](const TextList& l, State& s) {
             ASSERT_EQ(l.item->texts().size(), 3u);
             const TextOverlay& added = l.item->texts().back();
             // A new title lasts 5 s from the playhead, so 20 gives 20 to 25. The id is taken from
             // the result, as it is random.
             s.texts.push_back(newText({20, 25}, added.id));
             s.selected = added.id;
         },
         "Add Text"},
        {"add at the Out point: it ends there and shows", [](TextList& l) { l.footage.playhead = 50; },
         [](TextList& l) { l.edits.add(); },
         [](const TextList& l, State& s) {
             const TextOverlay& added = l.item->texts().back();
             // At the Out point of 50 there is no room after the playhead, so the 5 s are moved
             // back to 45 to 50 and the title stays within the clip.
             s.texts.push_back(newText({45, 50}, added.id));
             s.selected = added.id;
             EXPECT_FALSE(textOutside(added, l.footage.clip));
         },
         "Add Text"},
        {"add without a playhead", [](TextList& l) { l.footage.playhead.reset(); }, [](TextList& l) { l.edits.add(); },
         [](const TextList& l, State& s) {
             const TextOverlay& added = l.item->texts().back();
             // Without a playhead the title starts where the clip does, at 10.
             s.texts.push_back(newText({10, 15}, added.id));
             s.selected = added.id;
         },
         "Add Text"},
        {"text", selectFirst, [](TextList& l) { l.edits.setText("Stelvio"); },
         [](const TextList&, State& s) { s.texts[0].text = "Stelvio"; }, "Edit Text"},
        {"second line", selectFirst, [](TextList& l) { l.edits.setSubtitle("2757 m"); },
         [](const TextList&, State& s) { s.texts[0].subtitle = "2757 m"; }, "Edit Text"},
        {"style", selectFirst, [](TextList& l) { l.edits.setStyle(TextOverlay::Style::tag); },
         [](const TextList&, State& s) { s.texts[0].style = TextOverlay::Style::tag; }, "Change Text Style"},
        {"colour", selectFirst, [](TextList& l) { l.edits.setTint(TextOverlay::Tint::accent); },
         [](const TextList&, State& s) { s.texts[0].tint = TextOverlay::Tint::accent; }, "Change Text Style"},
        {"size", selectFirst, [](TextList& l) { l.edits.setSize(1.75); },
         [](const TextList&, State& s) { s.texts[0].size = 1.75; }, "Change Text Style"},
        {"position preset", selectFirst, [](TextList& l) { l.edits.setPreset(TextPlacement::Preset::lowerThird); },
         [](const TextList&, State& s) {
             s.texts[0].placement = TextPlacement{0, 1, 0, -0.33};
         },
         "Move Text"},
        {"starts stepper, clamped before the end", selectFirst, [](TextList& l) { l.edits.setStart(17); },
         [](const TextList&, State& s) { s.texts[0].start = 16.5; }, "Change Text Timing"},
        {"ends stepper, clamped to the footage", selectFirst, [](TextList& l) { l.edits.setEnd(61); },
         [](const TextList&, State& s) { s.texts[0].end = 60; }, "Change Text Timing"},
        {"start here", selectFirst, [](TextList& l) { l.edits.startHere(); },
         [](const TextList&, State& s) { s.texts[0].start = 16.5; }, "Change Text Timing"},
        {"end here", selectFirst, [](TextList& l) { l.edits.endHere(); },
         [](const TextList&, State& s) { s.texts[0].end = 20; }, "Change Text Timing"},
        {"whole clip", selectFirst, [](TextList& l) { l.edits.whole(); },
         [](const TextList&, State& s) {
             // The span is that of the clip, 10 to 50, and not the full 60 s of footage.
             s.texts[0].start = 10;
             s.texts[0].end = 50;
         },
         "Change Text Timing"},
        {"delete", selectFirst, [](TextList& l) { l.edits.remove(); },
         [](const TextList&, State& s) {
             s.texts.erase(s.texts.begin());
             s.selected.reset();
         },
         "Delete Text"},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        TextList list;
        row.before(list);
        // Taken after the row's own set-up, so that its selection counts as part of the state to
        // return to.
        const State before = stateOf(list);
        const std::vector<TextOverlay> otherTexts = list.other->texts();
        row.edit(list);
        // The expected state starts as a copy of the one before, so whatever a row does not
        // mention must have stayed the same.
        State after = before;
        row.expect(list, after);
        expectState(list, after);
        list.settle();
        // One step even when an edit writes more than once, as the whole-clip button does.
        ASSERT_EQ(list.manager.undoCount(), 1u);
        EXPECT_EQ(list.manager.undoActionName(), row.step);

        // Undo and redo leave the selection alone but for clearing it when its title goes.
        const auto kept = [](std::optional<base::Uuid> selected, const std::vector<TextOverlay>& texts) {
            // A selection survives only while its title is in the list.
            return selectedTextIndex(texts, selected) ? selected : std::nullopt;
        };
        UndoTracker::of(list.model).history().undo();
        // Undoing an add removes the selected title, so the selection becomes empty, and the redo
        // brings the title back without selecting it. After a delete the selection is already
        // empty and stays so when the title returns.
        const auto undone = kept(after.selected, before.texts);
        expectState(list, {before.texts, undone});
        UndoTracker::of(list.model).history().redo();
        expectState(list, {after.texts, kept(undone, after.texts)});
        EXPECT_EQ(list.other->texts(), otherTexts);
        // Adding or changing a title never asks the host to show it; that belongs to click().
        EXPECT_TRUE(list.shown.empty());
    }
}

TEST(TextTitleEdits, WithoutASelectionOfThisFootageTheEditorWritesNothing) {
    for (const bool otherFootage : {false, true}) {
        SCOPED_TRACE(otherFootage ? "a title of other footage" : "nothing selected");
        TextList list;
        if (otherFootage) list.model.setSelectedTextID(list.other->texts()[0].id);
        const State before = stateOf(list);
        // A selected title of the other ride counts as no selection here, because the index is
        // looked up in this list's own titles.
        EXPECT_EQ(list.edits.selectedIndex(), std::nullopt);
        list.edits.setText("x");
        list.edits.setStart(0);
        list.edits.whole();
        list.edits.remove();
        expectState(list, before);
        // A step would be recorded only now, so counting without this call could miss a write.
        list.settle();
        EXPECT_EQ(list.manager.undoCount(), 0u);
    }
}

TEST(TextTitleEdits, StartAndEndHereDoNothingWithoutAPlayhead) {
    TextList list;
    // With a title selected, the missing playhead is the only thing left that can hold the two
    // edits back.
    list.model.setSelectedTextID(list.at(0).id);
    list.footage.playhead.reset();
    const State before = stateOf(list);
    list.edits.startHere();
    list.edits.endHere();
    expectState(list, before);
}

// The whole-footage button writes the start first: a host that reacts to each write sees the new start
// with the old end, then both.
TEST(TextTitleEdits, WholeWritesStartThenEnd) {
    TextList list;
    list.model.setSelectedTextID(list.at(1).id);
    std::vector<std::pair<double, double>> writes;
    TextTitleEdits edits(list.model,
                         {[&] { return list.item->texts(); },
                          [&](std::vector<TextOverlay> texts) {
                              // Notes the span before passing the list on, so the order of the
                              // writes shows and not just the final state. Index 1 is "Lake",
                              // which starts as 30 to 35.
                              writes.emplace_back(texts[1].start, texts[1].end);
                              list.item->setTexts(std::move(texts));
                          }},
                         [&] { return list.footage; });
    edits.whole();
    EXPECT_EQ(writes, (std::vector<std::pair<double, double>>{{10, 35}, {10, 50}}));
}

TEST(TextTitleEdits, DeleteRemovesEveryCopyOfTheIdAndKeepsTheOthersInOrder) {
    TextList list;
    auto texts = list.item->texts();
    const TextOverlay pass = texts[0];
    texts.push_back(title("Col", 40, 44));
    // The list is now Pass, Lake, Col, Pass, with the same id at both ends. Removing only the
    // first match would leave the last one behind.
    texts.push_back(pass);
    list.item->setTexts(texts);
    list.model.setSelectedTextID(pass.id);
    list.edits.remove();
    ASSERT_EQ(list.item->texts().size(), 2u);
    EXPECT_EQ(list.at(0).text, "Lake");
    EXPECT_EQ(list.at(1).text, "Col");
    EXPECT_EQ(list.model.selectedTextID(), std::nullopt);
}

// A click toggles: on the selected row it clears the selection, on another row it moves it there.
// The show callback follows only a selecting click, and only if the playhead is not within the
// title's span: 14 lies in 12 to 17, 30 does not.
TEST(TextTitleEdits, ClickSelectsDeselectsAndAsksToShowOnlyWhenThePlayheadIsOutside) {
    struct Row {
        const char* name;
        std::optional<double> playhead;
        bool selectedFirst;  // the clicked row (Pass, 12…17 s) was the selected one
        bool selectedAfter;
        bool shown;
    };
    const std::vector<Row> rows = {
        {"the selected row: deselected, never shown", 30, true, false, false},
        {"the playhead in its span: selected only", 14, false, true, false},
        {"the playhead outside: selected and shown", 30, false, true, true},
        {"no playhead: always shown", std::nullopt, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextList list;
        list.footage.playhead = row.playhead;
        const TextOverlay pass = list.at(0);
        // In the other rows "Lake" is selected first, so the click has to move an existing
        // selection and not just fill an empty one.
        list.model.setSelectedTextID(row.selectedFirst ? std::optional(pass.id) : std::optional(list.at(1).id));
        std::vector<TextOverlay> shown;
        TextTitleEdits edits(
            list.model, {[&] { return list.item->texts(); }, [&](auto t) { list.item->setTexts(std::move(t)); }},
            [&] { return list.footage; }, [&](const TextOverlay& t) { shown.push_back(t); });
        edits.click(pass.id);
        EXPECT_EQ(list.model.selectedTextID(), row.selectedAfter ? std::optional(pass.id) : std::nullopt);
        EXPECT_EQ(shown, row.shown ? std::vector<TextOverlay>{pass} : std::vector<TextOverlay>{});
        list.settle();
        EXPECT_EQ(list.manager.undoCount(), 0u) << "a selection is no undo step";
    }
    // A host without a show action: selecting still works.
    TextList list;
    TextTitleEdits edits(list.model,
                         {[&] { return list.item->texts(); }, [&](auto t) { list.item->setTexts(std::move(t)); }}, [&] {
                             return TextFootage{{10, 50}, std::nullopt, 60};
                         });
    // With no playhead this click would ask for the title to be shown, so it reaches the point
    // where the absent callback matters.
    edits.click(list.at(1).id);
    EXPECT_EQ(list.model.selectedTextID(), list.at(1).id);
}

// New titles go to the end of the stored list, and textListOrder() gives the indices sorted by
// start. Equal starts keep their stored order, so at 12 s "Pass" stays ahead of the added "Trail
// name".
TEST(TextTitleEdits, AddedTitlesAppendInTheBindingsOrderAndTheListResortsAfterAnEdit) {
    TextList list;
    list.footage.playhead = 12;  // the same start as "Pass"
    list.edits.add();
    const auto order = [&] {
        std::vector<std::string> names;
        const auto texts = list.item->texts();
        for (const std::size_t i : textListOrder(texts)) names.push_back(texts[i].text);
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"Pass", "Trail name", "Lake"}));
    // The index is the place in the stored list, where the new title is last, and not its second
    // place in the sorted order.
    EXPECT_EQ(list.edits.selectedIndex(), 2u);
    // The end has to move first. With the title still ending at 17, a start of 40 would be held to
    // 16.5 and the order would not change as expected.
    list.edits.setEnd(45);
    list.edits.setStart(40);
    EXPECT_EQ(order(), (std::vector<std::string>{"Pass", "Lake", "Trail name"}));
}

}  // namespace
}  // namespace quarrow::app
