/*
 * Checks actions that click a button when their keys are pressed anywhere in the window.
 * ShortcutAction::clicking() adds an action to the window and ties it to the button: it is enabled
 * while the button is visible and enabled, and it is deleted with the button. The tests change the
 * button or the focus, send real key events and count the button's clicked signals. Each needs the
 * window shown and active before the first key, which ActiveWindow::show() waits for.
 */
#include "Support/Views/ShortcutAction.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quarrow::app {
namespace {

// A shown, active window: window shortcuts answer only in the active window.
struct ActiveWindow {
    ActiveWindow() : layout(new QVBoxLayout(&window)) { window.resize(320, 240); }
    void show() {
        window.show();
        // Activation is granted by the window system some time after it is asked for, hence the
        // wait before any key is sent.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QVBoxLayout* layout;
};

TEST(ShortcutAction, FiresOnlyWhileItsControlIsVisibleAndEnabled) {
    ActiveWindow active;
    auto* panel = new QWidget(&active.window);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* button = new QPushButton("Cut", panel);
    panelLayout->addWidget(button);
    active.layout->addWidget(panel);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Made before the window is shown, so the action has to begin disabled and follow the button's
    // appearance later.
    auto* action = ShortcutAction::clicking(QKeySequence(Qt::Key_C), button, &active.window);
    EXPECT_FALSE(action->isEnabled()) << "not on screen before the window shows";
    active.show();

    struct Step {
        const char* what;
        std::function<void()> change;
        bool fires;
    };
    // The steps build on one another: each starts from the state the one before left. Every change
    // that silences the key is undone by the next step, so a false result can be blamed on a
    // single cause. The panel steps leave the button's own settings alone and reach it only
    // through its parent.
    const Step steps[] = {
        {"shown", [] {}, true},
        {"control hidden", [&] { button->hide(); }, false},
        {"control shown again", [&] { button->show(); }, true},
        {"its panel hidden", [&] { panel->hide(); }, false},
        {"its panel shown again", [&] { panel->show(); }, true},
        {"control disabled", [&] { button->setEnabled(false); }, false},
        {"control enabled again", [&] { button->setEnabled(true); }, true},
        {"its panel disabled", [&] { panel->setEnabled(false); }, false},
        {"its panel enabled again", [&] { panel->setEnabled(true); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(action->isEnabled(), step.fires);
        // The difference counts this step's clicks alone, whatever the earlier steps added.
        const int before = clicks;
        // The key goes to the window and not to the button, so a click can come only from the
        // shortcut.
        QTest::keyClick(&active.window, Qt::Key_C);
        EXPECT_EQ(clicks - before, step.fires ? 1 : 0);
    }
}

TEST(ShortcutAction, OnlyTheVariantOnScreenAnswersItsKeys) {
    // Two layout variants carry the same command with the same keys; one is hidden at a time. Two enabled
    // actions on one key would be ambiguous and neither would fire.
    ActiveWindow active;
    auto* wide = new QPushButton("Play", &active.window);
    auto* narrow = new QPushButton("▶", &active.window);
    active.layout->addWidget(wide);
    active.layout->addWidget(narrow);
    int wideClicks = 0;
    int narrowClicks = 0;
    QObject::connect(wide, &QPushButton::clicked, [&] { ++wideClicks; });
    QObject::connect(narrow, &QPushButton::clicked, [&] { ++narrowClicks; });
    ShortcutAction::clicking(QKeySequence(Qt::Key_Space), wide, &active.window);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Space), narrow, &active.window);
    // Hidden explicitly before the window is shown, the narrow button stays hidden when the window
    // shows its other children.
    narrow->hide();
    active.show();
    // A focused button answers Space by itself. Moving the focus to the window leaves the shortcut
    // as the only way to a click.
    active.window.setFocus();

    QTest::keyClick(&active.window, Qt::Key_Space);
    EXPECT_EQ(wideClicks, 1);
    EXPECT_EQ(narrowClicks, 0);
    // Hiding one before showing the other keeps the two from being on screen together, even for a
    // moment.
    wide->hide();
    narrow->show();
    QTest::keyClick(&active.window, Qt::Key_Space);
    EXPECT_EQ(wideClicks, 1);
    EXPECT_EQ(narrowClicks, 1);
}

TEST(ShortcutAction, ActionGoesWithItsControl) {
    ActiveWindow active;
    auto* button = new QPushButton("Cut", &active.window);
    QPointer<QAction> action = ShortcutAction::clicking(QKeySequence(Qt::Key_C), button, &active.window);
    EXPECT_TRUE(active.window.actions().contains(action.data()));
    delete button;
    // The action must be deleted and not just disabled. A leftover would stay in the window's
    // list, bound to a button that no longer exists.
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(active.window.actions().isEmpty());
}

TEST(ShortcutAction, TypingInATextFieldFiresNothing) {
    struct Editor {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
    };
    const Editor editors[] = {
        {"line edit", [](QWidget* parent) { return new QLineEdit(parent); }},
        {"plain text edit", [](QWidget* parent) { return new QPlainTextEdit(parent); }},
        {"text edit", [](QWidget* parent) { return new QTextEdit(parent); }},
        {"spin box", [](QWidget* parent) { return new QSpinBox(parent); }},
        {"decimal spin box", [](QWidget* parent) { return new QDoubleSpinBox(parent); }},
    };
    // Keys a text field needs for itself: a letter, a blank, the caret moves, a selection with
    // Shift and the two deletions.
    const QKeyCombination keys[] = {
        Qt::Key_C,         Qt::Key_Space,  Qt::Key_Left, Qt::Key_Right, Qt::ShiftModifier | Qt::Key_Left,
        Qt::Key_Backspace, Qt::Key_Delete,
    };
    for (const Editor& editor : editors) {
        SCOPED_TRACE(editor.what);
        ActiveWindow active;
        auto* button = new QPushButton("Command", &active.window);
        QWidget* field = editor.make(&active.window);
        active.layout->addWidget(button);
        active.layout->addWidget(field);
        int fired = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++fired; });
        // All the actions click the same button, so one counter serves for every key. The keys
        // differ, so no two actions compete.
        for (const QKeyCombination key : keys) ShortcutAction::clicking(QKeySequence(key), button, &active.window);
        active.show();

        for (const QKeyCombination key : keys) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            // The commands answer while the focus is elsewhere, so the test below is not vacuous.
            button->setFocus();
            QTest::keyClick(button, key.key(), key.keyboardModifiers());
            // Space would also press the focused button directly, so exactly 1 rules out a double
            // click through both routes as well.
            EXPECT_EQ(fired, 1);
            // Back to zero, so that the count after typing in the field belongs to the field
            // alone.
            fired = 0;

            field->setFocus();
            // A compound field such as a spin box may leave the focus to a widget inside it, so
            // the key is sent to whichever holds it.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == field || field->isAncestorOf(focus));
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            EXPECT_EQ(fired, 0);
        }
    }
}

TEST(ShortcutAction, TypedLettersReachTheField) {
    ActiveWindow active;
    auto* button = new QPushButton("Cut", &active.window);
    auto* field = new QLineEdit(&active.window);
    active.layout->addWidget(button);
    active.layout->addWidget(field);
    int fired = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++fired; });
    ShortcutAction::clicking(QKeySequence(Qt::Key_C), button, &active.window);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Space), button, &active.window);
    active.show();
    field->setFocus();
    // Three letters and a blank, each bound to the button: were the shortcuts to win, the text
    // would come out short and the count would rise.
    QTest::keyClicks(field, "cc c");
    EXPECT_EQ(field->text(), "cc c");
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace quarrow::app
