#pragma once

#include "ApplicationModel/ProjectSnapshot.h"
#include "QuarrowKit/Project/UndoHistory.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

class QWidget;

namespace quarrow::app {

class Scheduler;

/// Keeps the project's undo history from committing a step while the user types into a text field or
/// holds a mouse button down, and lets it commit when the typing or the press ends, so that a typed title
/// or a slider drag is one undo step however long it takes.
///
/// An event filter on the application. A key acts on its ShortcutOverride, which the focused widget gets
/// before any shortcut can take the key, or on its KeyPress to the window when no override came first; a
/// mouse button acts on its press to the window (QWindow receivers get each press once, before any
/// widget). Typing is a focused line edit, text edit, plain text edit or spin box: a key there holds
/// commits (Ctrl with Z, X or V too); any other key, or Ctrl with another key, commits what waits at once.
/// A user edit of such a field holds; its editing finishing, or the focus leaving it, releases. A press
/// commits what waits and holds until the last button is up (its release, or a 40 ms poll of the buttons
/// as a safety). Qt's text widgets keep their own undo, so nothing of theirs sits on the window's stack to
/// be taken off.
///
/// Events are never consumed or changed. GUI thread only; the history and scheduler must outlive it, or be
/// replaced through `setHistory`.
class UndoInput final : public QObject {
    Q_OBJECT
public:
    using History = UndoHistory<ProjectSnapshot>;
    static constexpr double kButtonsPoll = 0.04;  // seconds

    UndoInput(Scheduler& scheduler, QObject* parent = nullptr);
    ~UndoInput() override;

    /// The history to hold and release; none stops acting.
    void setHistory(History* history) { history_ = history; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void key(int key, Qt::KeyboardModifiers modifiers);
    void pointerDown();
    void buttonsUp();
    void pollButtons(std::uint64_t press);
    void endTyping();
    void focusChanged(QWidget* old, QWidget* now);
    void edited();

    Scheduler& scheduler_;
    History* history_ = nullptr;
    std::uint64_t press_ = 0;  // counts presses; a poll of an older press ends quietly
    bool pointerHeld_ = false;
    // The key event whose ShortcutOverride was handled, so that its KeyPress is not handled again.
    int overrideKey_ = 0;
    quint64 overrideTime_ = 0;
    bool overridePending_ = false;
    QPointer<QWidget> editor_;  // the text field whose edits and end of editing are followed
    QMetaObject::Connection editedConnection_;
    QMetaObject::Connection finishedConnection_;
};

/// Whether the widget edits text as the undo input counts it: a line edit, text edit, plain text edit or
/// spin box.
bool isTextEditor(const QWidget* widget);

}  // namespace quarrow::app
