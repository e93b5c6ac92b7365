#include "PublishWorkspace/Views/CommitField.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <cmath>

namespace quarrow::app {

CommitField::CommitField(const QString& prompt, Commit commit, QWidget* parent)
    : QPlainTextEdit(parent), commit_(std::move(commit)) {
    setPlaceholderText(prompt);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &CommitField::fitHeight);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) edited_ = true;
    });
    fitHeight();
}

CommitField::~CommitField() {
    // Going away (another post shown, the workspace left) must not drop what was typed.
    if (commit_ && draft() != text_) commit_(draft());
}

void CommitField::setText(const std::string& text) {
    text_ = text;
    // With the focus but nothing typed yet (a saved set applied from a menu), the draft still follows:
    // keeping the old one would put the old list back when the field loses the focus.
    if (!hasFocus() || !edited_) showDraft(text);
}

std::string CommitField::draft() const { return toPlainText().toStdString(); }

void CommitField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commitDraft();
        // The commit tidied the list ("#a #b"); show that, not what was typed.
        showDraft(text_);
        moveCursor(QTextCursor::End);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommitField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    commitDraft();
    showDraft(text_);
}

void CommitField::commitDraft() {
    if (commit_) commit_(draft());
}

void CommitField::showDraft(const std::string& text) {
    edited_ = false;
    if (draft() == text) return;
    showing_ = true;
    setPlainText(QString::fromStdString(text));
    showing_ = false;
}

void CommitField::fitHeight() {
    // One line when empty; grows a line at a time as the text wraps.
    const int lines = std::max(1, static_cast<int>(std::lround(document()->size().height())));
    const int height = lines * fontMetrics().lineSpacing() +
                       static_cast<int>(std::ceil(document()->documentMargin() * 2)) + frameWidth() * 2;
    if (height != this->height()) setFixedHeight(height);
}

}  // namespace quarrow::app
