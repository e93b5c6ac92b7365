#include "Shell/Views/UndoInput.h"

#include "Support/Scheduler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace quarrow::app {

namespace {

using Hold = UndoInput::History::Hold;

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// The widget that takes typing: the focused text editor, or the spin box whose own line edit has the focus.
QWidget* typingTarget(QWidget* focus) {
    if (!focus) return nullptr;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus->parentWidget())) return spin;
    return isTextEditor(focus) ? focus : nullptr;
}

}  // namespace

bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

UndoInput::UndoInput(Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &UndoInput::focusChanged);
}

UndoInput::~UndoInput() { qApp->removeEventFilter(this); }

bool UndoInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Sent to the focused widget and on up its parents, before any shortcut may take the key: the first
        // delivery acts, for the key whatever happens to it next.
        const auto* press = static_cast<QKeyEvent*>(event);
        if (overridePending_ && overrideKey_ == press->key() && overrideTime_ == press->timestamp()) break;
        overridePending_ = true;
        overrideKey_ = press->key();
        overrideTime_ = press->timestamp();
        key(press->key(), press->modifiers());
        break;
    }
    case QEvent::KeyPress: {
        if (!watched->isWindowType()) break;
        const auto* press = static_cast<QKeyEvent*>(event);
        const bool handled = overridePending_ && overrideKey_ == press->key() && overrideTime_ == press->timestamp();
        overridePending_ = false;
        if (!handled) key(press->key(), press->modifiers());
        break;
    }
    case QEvent::KeyRelease:
        overridePending_ = false;
        break;
    // A window receives each press once, before the widget under the pointer does.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWindowType()) pointerDown();
        break;
    case QEvent::MouseButtonRelease:
        if (watched->isWindowType() && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) buttonsUp();
        break;
    default:
        break;
    }
    return false;
}

void UndoInput::key(int key, Qt::KeyboardModifiers modifiers) {
    // A modifier pressed on its own is the start of a combination, not a key of its own.
    if (isModifierKey(key) || !history_) return;
    const bool typing = typingTarget(QApplication::focusWidget()) != nullptr;
    if (modifiers & Qt::ControlModifier) {
        if (typing && (key == Qt::Key_Z || key == Qt::Key_X || key == Qt::Key_V)) {
            history_->hold(Hold::typing);
            return;
        }
    } else if (typing) {
        history_->hold(Hold::typing);
        return;
    }
    history_->flush();
    endTyping();
}

void UndoInput::pointerDown() {
    if (history_) history_->flush();
    endTyping();
    if (history_) history_->hold(Hold::pointer);
    pointerHeld_ = true;
    const std::uint64_t press = ++press_;
    scheduler_.after(kButtonsPoll, this, [this, press] { pollButtons(press); });
}

void UndoInput::pollButtons(std::uint64_t press) {
    if (press != press_ || !pointerHeld_) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        scheduler_.after(kButtonsPoll, this, [this, press] { pollButtons(press); });
        return;
    }
    buttonsUp();
}

void UndoInput::buttonsUp() {
    if (!pointerHeld_) return;
    pointerHeld_ = false;
    ++press_;
    if (history_) history_->release(Hold::pointer);
}

void UndoInput::endTyping() {
    // Qt's text widgets keep their undo to themselves: only the history's names need reading again.
    if (history_ && history_->undoManager()) history_->refresh();
}

void UndoInput::edited() {
    if (history_) history_->hold(Hold::typing);
}

void UndoInput::focusChanged(QWidget* old, QWidget* now) {
    QWidget* before = editor_;
    QWidget* after = typingTarget(now);
    if (before == after) return;
    disconnect(editedConnection_);
    disconnect(finishedConnection_);
    editor_ = after;
    if (before && old) {
        // Leaving a text field ends its editing, whether or not it says so itself.
        if (history_) history_->release(Hold::typing);
        endTyping();
    }
    if (auto* line = qobject_cast<QLineEdit*>(after)) {
        editedConnection_ = connect(line, &QLineEdit::textEdited, this, &UndoInput::edited);
        finishedConnection_ = connect(line, &QLineEdit::editingFinished, this, [this] {
            if (history_) history_->release(Hold::typing);
            endTyping();
        });
    } else if (auto* text = qobject_cast<QTextEdit*>(after)) {
        editedConnection_ = connect(text, &QTextEdit::textChanged, this, &UndoInput::edited);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(after)) {
        editedConnection_ = connect(plain, &QPlainTextEdit::textChanged, this, &UndoInput::edited);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(after)) {
        finishedConnection_ = connect(spin, &QAbstractSpinBox::editingFinished, this, [this] {
            if (history_) history_->release(Hold::typing);
            endTyping();
        });
    }
}

}  // namespace quarrow::app
