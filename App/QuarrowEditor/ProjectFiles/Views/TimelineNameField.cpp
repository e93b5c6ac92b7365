/*
 * Keeps a line edit in step with a timeline name held by the model. Typed text goes into the draft
 * of `edit_`, and model changes may rewrite that draft, which showDraft() then copies into the
 * field. Gaining focus opens an edit; finish() or Escape closes it, and `editing_` lets only the
 * first of them act.
 */
#include "ProjectFiles/Views/TimelineNameField.h"

#include "ApplicationModel/AppModel.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace quarrow::app {

TimelineNameField::TimelineNameField(AppModel& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setPlaceholderText("Name");
    setAccessibleName("Name");
    // textEdited comes from the user's typing alone, not from setText(), so showDraft() cannot
    // write back into the draft.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { edit_.draft = text.toStdString(); });
    // Return commits indirectly: losing the focus runs focusOutEvent(), which calls finish().
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
    observe(&model_, {AppModel::Field::timelines}, this, [this] {
        edit_.nameChanged(model_, hasFocus());
        showDraft();
    });
    edit_.appear(model_);
    showDraft();
}

void TimelineNameField::showDraft() {
    const QString text = QString::fromStdString(edit_.draft);
    // setText() would move the cursor to the end and drop the undo history, so equal text is left
    // alone.
    if (this->text() == text) return;
    const QSignalBlocker blocker(this);
    setText(text);
}

void TimelineNameField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (event->spontaneous()) return;
    edit_.appear(model_);
    showDraft();
}

void TimelineNameField::hideEvent(QHideEvent* event) {
    if (!event->spontaneous() && hasFocus()) finish();
    QLineEdit::hideEvent(event);
}

void TimelineNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    edit_.focusGained(model_);
    editing_ = true;
}

void TimelineNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the keys for a moment does not end the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    finish();
}

void TimelineNameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && editing_) {
        // Cleared before clearFocus(), whose focus-out event would otherwise reach finish() and
        // commit.
        editing_ = false;
        edit_.cancel(model_);
        showDraft();
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TimelineNameField::finish() {
    if (!editing_) return;
    editing_ = false;
    edit_.commit(model_);
    // After a rename the new name arrives through the model; anything else shows the name back now.
    edit_.nameChanged(model_, false);
    showDraft();
}

}  // namespace quarrow::app
