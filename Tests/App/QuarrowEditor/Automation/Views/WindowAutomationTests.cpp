#include "Automation/Views/WindowAutomation.h"

#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::waitFor;

struct Window : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    WindowAutomation host{window};

    Window() {
        Colors::useDarkLook();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    /// Steps the history has committed: its commit waits 0.3 s on the scheduler after the last change.
    std::size_t steps() {
        scheduler.advance(5);
        return window.undoManager().undoCount();
    }
};

TEST(WindowAutomation, ReadsTheUndoItemWhereTheMenusHoldIt) {
    Window w;
    EXPECT_EQ(w.host.windowUndoManager(), &w.window.undoManager());
    auto item = w.host.undoMenuItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Undo");
    EXPECT_EQ(item->shortcut, "Ctrl+Z");

    edit(w.model, &AppModel::overlay, &AppModel::setOverlay,
         [](OverlayConfig& o) { o.move(WidgetKind::speedometer, WidgetSlot::topLeft, std::nullopt); });
    ASSERT_EQ(w.steps(), 1u);
    item = w.host.undoMenuItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, w.window.undoAction()->text().toStdString());
    EXPECT_NE(item->title, "Undo");

    // Only the menus count: an Undo action that no menu holds is no menu item.
    for (QAction* top : w.window.menuBar()->actions())
        if (top->menu()) top->menu()->removeAction(w.window.undoAction());
    EXPECT_FALSE(w.host.undoMenuItem());
}

// The typing reaches the name field as key presses do, so the field reports user edits and the undo input
// holds the history's commits until the field is left.
TEST(WindowAutomation, TypesIntoTheFocusedFieldAndEndsItsEditing) {
    Window w;
    EXPECT_FALSE(w.host.editingTextField());
    w.model.setRenamingProject(true);
    ASSERT_TRUE(waitFor([&] { return w.host.editingTextField(); }));
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(field);
    QSignalSpy edits(field, &QLineEdit::textEdited);

    w.host.insertText("x");  // in place of the selected name
    w.host.insertText("\u00e9\U0001F3CD");
    EXPECT_EQ(field->text(), QStringLiteral("x\u00e9\U0001F3CD"));
    w.host.deleteBackward();
    EXPECT_EQ(field->text(), QStringLiteral("x\u00e9"));
    EXPECT_EQ(edits.count(), 4);

    const std::size_t before = w.steps();
    edit(w.model, &AppModel::look, &AppModel::setLook, [](ImageAdjustments& a) { a.contrast += 0.2; });
    EXPECT_EQ(w.steps(), before) << "a change made while typing waits for the field to be left";

    w.host.deleteBackward();
    w.host.deleteBackward();
    w.host.endEditing();
    EXPECT_FALSE(w.host.editingTextField());
    EXPECT_EQ(w.steps(), before + 1);
}

// The self-test types into the main window's field only: a focused field of a sheet over it is not one.
TEST(WindowAutomation, AFieldOfASheetIsNotTheWindowsField) {
    Window w;
    w.model.setSaveSheet(SaveSheetRequest::beforeImport(1));
    QDialog* sheet = w.window.findChild<QDialog*>(QStringLiteral("SaveProjectSheet"));
    ASSERT_TRUE(sheet);
    auto* field = sheet->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    QApplication::setActiveWindow(sheet);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }));

    EXPECT_FALSE(w.host.editingTextField());
    const QString before = field->text();
    w.host.insertText("x");
    w.host.endEditing();
    EXPECT_EQ(field->text(), before);
    EXPECT_TRUE(field->hasFocus());
}

}  // namespace
}  // namespace quarrow::app
