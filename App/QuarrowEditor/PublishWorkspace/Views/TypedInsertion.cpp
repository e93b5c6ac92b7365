#include "PublishWorkspace/Views/TypedInsertion.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quarrow::app::TypedInsertion {

bool atCursor(const std::string& text, const std::string& whereTextIs) {
    QWidget* window = QApplication::activeWindow();
    if (!window) return false;
    // The window's focus child, not the application's: while the insert menu is still closing, the
    // application's focus may be on the popup, but the field the user was typing in keeps the window's.
    QWidget* focus = window->focusWidget();
    if (!focus) return false;
    const QString typed = QString::fromStdString(text);
    const QString expected = QString::fromStdString(whereTextIs);
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (line->isReadOnly() || line->text() != expected) return false;
        line->insert(typed);
        return true;
    }
    if (auto* editor = qobject_cast<QPlainTextEdit*>(focus)) {
        if (editor->isReadOnly() || editor->toPlainText() != expected) return false;
        editor->insertPlainText(typed);
        return true;
    }
    return false;
}

}  // namespace quarrow::app::TypedInsertion
