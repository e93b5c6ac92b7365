/*
 * Drives the timeline naming widgets with real key and focus events and checks both the model and
 * what the widgets show. The name field keeps a draft while it has the focus, and the way the edit
 * ends decides whether the draft reaches the model. The prompts work from requests held in the
 * model: setting a timeline to rename or delete opens a dialog, and closing the dialog clears the
 * request. The switcher is only read, while the active timeline changes beneath it.
 */
#include "ProjectFiles/Views/TimelineNameField.h"

#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/Views/TimelinePrompts.h"
#include "ProjectFiles/Views/TimelineSwitcher.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Alert.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using testing::ModelFixture;

std::vector<std::string> names(const AppModel& model) {
    std::vector<std::string> list;
    for (const auto& timeline : model.timelines()) list.push_back(timeline.name);
    return list;
}

// A window holding the field and a second control that can take the focus from it.
struct FieldFixture : ModelFixture {
    // The window has to be shown and active before a test types, because a widget in an inactive
    // window does not report the focus. The observer comes last, so the count covers only what
    // happens after setup.
    FieldFixture() {
        auto* layout = new QVBoxLayout(&window);
        field = new TimelineNameField(model, &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Counting the writes catches a repeated commit of the same name, which comparing the
        // names alone would miss.
        observe(&model, {AppModel::Field::timelines}, &window, [this] { ++timelineWrites; });
    }
    // Selecting everything first makes the keys replace the old name instead of adding to it. An
    // empty text sends no keys and would leave the old name in place, so clearing the field needs
    // a key of its own.
    void type(const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // The window owns the field and the other control as children, so the raw pointers below are
    // never deleted here. As a member of the derived struct it is destroyed before the
    // ModelFixture base.
    QWidget window;
    TimelineNameField* field = nullptr;
    QLineEdit* other = nullptr;
    int timelineWrites = 0;
};

TEST(TimelineNameField, ReturnAndLeavingCommitOnceEscapeDrops) {
    // Here `end` is the action that finishes the edit, and `after` is the name expected both in
    // the model and in the field.
    struct Row {
        const char* name;
        QString typed;
        std::function<void(FieldFixture&)> end;
        std::string after;
        int writes;
    };
    const Row rows[] = {
        {"Return", "  Coast road ", [](FieldFixture& f) { QTest::keyClick(f.field, Qt::Key_Return); }, "Coast road", 1},
        {"focus leaving", "Hills", [](FieldFixture& f) { f.other->setFocus(Qt::TabFocusReason); }, "Hills", 1},
        {"Return then leaving", "Hills",
         [](FieldFixture& f) {
             // Return has already committed, so taking the focus again and leaving without typing
             // must not write a second time: the row expects one write, not two.
             QTest::keyClick(f.field, Qt::Key_Return);
             f.field->setFocus(Qt::MouseFocusReason);
             f.other->setFocus(Qt::TabFocusReason);
         },
         "Hills", 1},
        {"the field hidden while focused", "Hidden", [](FieldFixture& f) { f.field->hide(); }, "Hidden", 1},
        {"Escape", "Dropped",
         [](FieldFixture& f) {
             // Leaving normally commits, so the focus change after Escape proves that the draft is
             // really gone and not just waiting.
             QTest::keyClick(f.field, Qt::Key_Escape);
             f.other->setFocus(Qt::TabFocusReason);
         },
         "Main", 0},
        {"cleared", "", [](FieldFixture& f) { QTest::keyClick(f.field, Qt::Key_Return); }, "Main", 0},
        {"another project opened meanwhile", "Elsewhere",
         [](FieldFixture& f) {
             // The project changes while a draft is pending. Leaving the field afterwards must not
             // put the old draft into the new project, hence no write and the name "Main".
             f.model.setProjectURL("/p/Other/Other.json");
             f.other->setFocus(Qt::TabFocusReason);
         },
         "Main", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row starts again from "Main" with a count of zero.
        FieldFixture f;
        EXPECT_EQ(f.field->text(), "Main");
        if (row.typed.isEmpty()) {
            f.field->setFocus(Qt::MouseFocusReason);
            f.field->selectAll();
            QTest::keyClick(f.field, Qt::Key_Backspace);
        } else {
            f.type(row.typed);
        }
        row.end(f);
        EXPECT_THAT(names(f.model), ElementsAre(row.after));
        EXPECT_EQ(f.timelineWrites, row.writes);
        // Holds for Return and Escape too, even in the rows where nothing else asks for the focus.
        EXPECT_FALSE(f.field->hasFocus());
        EXPECT_EQ(f.field->text().toStdString(), row.after) << "the field shows the name once the edit ends";
    }
}

TEST(TimelineNameField, KeepsTheDraftWhileFocusedAndShowsRenamesOtherwise) {
    FieldFixture f;
    f.type("Typing");
    // A rename from elsewhere must not overwrite the draft. Escape then shows the model's current
    // name, "From the prompt", rather than the one the field held when typing began.
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "From the prompt");
    EXPECT_EQ(f.field->text(), "Typing");
    QTest::keyClick(f.field, Qt::Key_Escape);
    EXPECT_EQ(f.field->text(), "From the prompt");
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "Undone");
    EXPECT_EQ(f.field->text(), "Undone");
}

TEST(TimelinePrompts, RenamePromptStartsWithTheNameAndRenamesOnReturn) {
    ModelFixture f;
    QWidget window;
    window.show();
    TimelinePrompts prompts(f.model, &window);
    const auto id = f.model.activeTimelineID();
    // The second round shows that the prompt is filled from the model each time it opens. Round 0
    // trims " Coast " to "Coast"; round 1 enters only blanks, which closes the prompt but leaves
    // "Coast".
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.model.setTimelineToRename(id);
        QDialog* prompt = prompts.renamePrompt();
        ASSERT_NE(prompt, nullptr);
        auto* name = prompt->findChild<QLineEdit*>("name");
        EXPECT_EQ(name->text().toStdString(), f.model.timelines()[0].name) << "filled again the second time";
        name->setText(round == 0 ? " Coast " : "   ");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(f.model.timelineToRename(), std::nullopt);
        EXPECT_EQ(prompts.renamePrompt(), nullptr);
        EXPECT_EQ(f.model.timelines()[0].name, "Coast") << "a blank name keeps the old one";
    }
    // Escape has to clear the request as well, not just close the dialog.
    f.model.setTimelineToRename(id);
    QTest::keyClick(prompts.renamePrompt()->findChild<QLineEdit*>("name"), Qt::Key_Escape);
    EXPECT_EQ(f.model.timelineToRename(), std::nullopt);
}

TEST(TimelinePrompts, DeleteConfirmationNamesTheTimelineAndDeletesOnlyWhenConfirmed) {
    ModelFixture f;
    QWidget window;
    window.show();
    TimelinePrompts prompts(f.model, &window);
    auto list = f.model.timelines();
    list.push_back(ProjectTimeline::fresh(base::Uuid::random(), "Shorts"));
    f.model.setTimelines(list);
    const auto shorts = list.back().id;

    f.model.setTimelineToDelete(shorts);
    auto* alert = qobject_cast<Alert*>(prompts.deletePrompt());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete “Shorts”?");
    EXPECT_THAT(alert->printedTitles(), ElementsAre("Delete Timeline", "Cancel"));
    // The index follows the order of the printed titles, so 1 is Cancel and 0 is Delete Timeline.
    // Cancel keeps both timelines but still clears the request, which lets the same timeline be
    // asked about again below.
    alert->press(1);
    EXPECT_EQ(f.model.timelines().size(), 2u);
    EXPECT_EQ(f.model.timelineToDelete(), std::nullopt);

    f.model.setTimelineToDelete(shorts);
    qobject_cast<Alert*>(prompts.deletePrompt())->press(0);
    EXPECT_THAT(names(f.model), ElementsAre("Main"));
    EXPECT_EQ(f.model.timelineToDelete(), std::nullopt);
}

TEST(TimelineSwitcher, LabelFollowsTheActiveTimelineAndItsShape) {
    ModelFixture f;
    TimelineSwitcher switcher(f.model);
    EXPECT_EQ(switcher.text(), "Main");
    // The new timeline becomes the active one, so the label changes without the switcher being
    // told directly. The rename after it changes the name while the active timeline stays the
    // same, which the label must follow too.
    TimelineSet::of(f.model).newTimeline();
    EXPECT_EQ(switcher.text(), "Timeline 2");
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "Shorts");
    EXPECT_EQ(switcher.text(), "Shorts");
    EXPECT_FALSE(switcher.icon().isNull());
}

}  // namespace
}  // namespace quarrow::app
