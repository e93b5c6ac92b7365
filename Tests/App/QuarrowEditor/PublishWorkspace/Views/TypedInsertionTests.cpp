/*
 * Puts texts into fields of a real, shown Qt window through TypedInsertion::atCursor and checks
 * where they land. The call takes the new text and the text a field is expected to show; it acts
 * on the widget that has the focus, and its result tells whether something went in. Focus is state
 * of the whole application, so the tests build a window, move the focus, wait for it to arrive and
 * then call. The first test covers successful insertions with undo, the second a table of
 * situations that must leave both fields untouched.
 */
#include "PublishWorkspace/Views/TypedInsertion.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

struct Window {
    Window() {
        // The layout hands the widgets to the window as children, so the window deletes them; the
        // raw pointers below own nothing.
        auto* layout = new QVBoxLayout(&window);
        line = new QLineEdit(QStringLiteral("Ride at {place}"));
        layout->addWidget(line);
        editor = new QPlainTextEdit(QStringLiteral("Line one\nLine two"));
        layout->addWidget(editor);
        button = new QPushButton(QStringLiteral("Button"));
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        // A widget reports hasFocus() only inside the active window, so nothing may be focused
        // before this wait ends.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void focus(QWidget* widget) {
        widget->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }
    QWidget window;
    QLineEdit* line;
    QPlainTextEdit* editor;
    QPushButton* button;
};

TEST(TypedInsertion, TypesAtTheCaretOrOverTheSelectionOfTheFieldThatShowsTheText) {
    Window w;
    w.focus(w.line);
    w.line->setCursorPosition(5);
    // textEdited stays silent on setText(), so one signal here rules out an insertion that simply
    // replaces the whole text.
    QSignalSpy edited(w.line, &QLineEdit::textEdited);
    EXPECT_TRUE(TypedInsertion::atCursor("{distance} ", "Ride at {place}"));
    EXPECT_EQ(w.line->text(), "Ride {distance} at {place}");
    EXPECT_EQ(edited.count(), 1) << "the field reports it as typed, so its binding follows";
    w.line->undo();
    EXPECT_EQ(w.line->text(), "Ride at {place}") << "one undo takes it out";

    // The arguments are start and length: 0 and 4 select "Ride", which the insertion must replace.
    w.line->setSelection(0, 4);
    EXPECT_TRUE(TypedInsertion::atCursor("{sport}", "Ride at {place}"));
    EXPECT_EQ(w.line->text(), "{sport} at {place}");

    w.focus(w.editor);
    QTextCursor cursor = w.editor->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(8, QTextCursor::KeepAnchor);  // "one"
    // textCursor() returned a copy; the selection exists in the editor only once it is set back.
    w.editor->setTextCursor(cursor);
    QSignalSpy changed(w.editor, &QPlainTextEdit::textChanged);
    EXPECT_TRUE(TypedInsertion::atCursor("{date}", "Line one\nLine two"));
    EXPECT_EQ(w.editor->toPlainText(), "Line {date}\nLine two");
    EXPECT_GE(changed.count(), 1);
    w.editor->undo();
    EXPECT_EQ(w.editor->toPlainText(), "Line one\nLine two");
}

TEST(TypedInsertion, ChangesNothingWithoutAMatchingFocusedField) {
    struct Case {
        const char* name;
        std::function<void(Window&)> arrange;
        std::string where;
    };
    const std::vector<Case> cases = {
        {"another field with another text has the focus", [](Window& w) { w.focus(w.editor); }, "Ride at {place}"},
        {"the text differs by a trailing space", [](Window& w) { w.focus(w.line); }, "Ride at {place} "},
        {"a button has the focus", [](Window& w) { w.focus(w.button); }, "Ride at {place}"},
        {"nothing has the focus",
         [](Window& w) {
             w.focus(w.line);
             // The window stays active here, which separates this case from the one without an
             // active window.
             w.line->clearFocus();
         },
         "Ride at {place}"},
        {"read-only field",
         [](Window& w) {
             w.focus(w.line);
             // Text and focus both match, so the read-only state alone must cause the refusal.
             w.line->setReadOnly(true);
         },
         "Ride at {place}"},
        {"no active window",
         [](Window& w) {
             w.focus(w.line);
             w.window.hide();
             EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }));
         },
         "Ride at {place}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case keeps a read-only field or a hidden window from leaking into the
        // next one.
        Window w;
        c.arrange(w);
        EXPECT_FALSE(TypedInsertion::atCursor("{distance}", c.where));
        EXPECT_EQ(w.line->text(), "Ride at {place}");
        EXPECT_EQ(w.editor->toPlainText(), "Line one\nLine two");
    }
}

}  // namespace
}  // namespace quarrow::app
