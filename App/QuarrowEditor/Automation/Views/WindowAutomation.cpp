#include "Automation/Views/WindowAutomation.h"

#include "Automation/Views/DevSnapshot.h"
#include "RideEditor/Views/EditorView.h"
#include "Shell/Views/ContentView.h"
#include "Support/Views/InspectorVisibility.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace quarrow::app {

namespace {

// A menu title as printed: "&&" is a literal ampersand, a single "&" marks the mnemonic and goes.
QString withoutMnemonic(const QString& title) {
    QString plain;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size()) ++i;
        plain += title[i];
    }
    return plain;
}

// The main window's focused line edit, while the keyboard is the window's: a field of a sheet or of the
// settings window is not the window's.
QLineEdit* editedField(const QWidget& window) {
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!field || field->window() != &window) return nullptr;
    return field->isVisible() && field->isEnabled() && !field->isReadOnly() ? field : nullptr;
}

// A key pressed and released over the field's window, delivered as the window system's keys are: through
// the window, to its focus widget, past the application's event filters.
void typeKey(QLineEdit* field, int key, const QString& text) {
    QObject* receiver = field->window()->windowHandle();
    if (!receiver) receiver = field;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &release);
}

}  // namespace

void WindowAutomation::openProject(const std::filesystem::path& path, std::function<void()> done) {
    window_.openProject(path, [done = std::move(done)](bool) {
        if (done) done();
    });
}

void WindowAutomation::openSettings() { window_.openSettings(); }

std::optional<std::string> WindowAutomation::writeSnapshot(const std::filesystem::path& path) {
    return DevSnapshot::write({&window_, window_.settingsWindow()}, path);
}

void WindowAutomation::requestQuit() { window_.requestQuit(); }

void WindowAutomation::showEditorInspector() {
    // The tab follows the model's `editorInspectorTab`; only the column's visibility is the editor's own.
    if (auto* editor = qobject_cast<EditorView*>(window_.workspace())) editor->inspectorAction()->setChecked(true);
}

const UndoManager* WindowAutomation::windowUndoManager() const { return &window_.undoManager(); }

std::optional<AutomationHost::MenuItem> WindowAutomation::undoMenuItem() const {
    // Searched as the menus hold it, one level deep, so that an Undo item that left the Edit menu is missed.
    for (QAction* top : window_.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            if (item != window_.undoAction()) continue;
            return MenuItem{withoutMnemonic(item->text()).toStdString(),
                            item->shortcut().toString(QKeySequence::PortableText).toStdString()};
        }
    }
    return std::nullopt;
}

bool WindowAutomation::editingTextField() const { return editedField(window_) != nullptr; }

void WindowAutomation::insertText(std::string_view text) {
    QLineEdit* field = editedField(window_);
    if (!field || text.empty()) return;
    const QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // One key per character, as typing gives them; a letter's key is its capital, as Qt names keys.
    for (const char32_t character : typed.toUcs4()) {
        const QString one = QString::fromUcs4(&character, 1);
        typeKey(field, static_cast<int>(one.toUpper().toUcs4().value(0, character)), one);
    }
}

void WindowAutomation::deleteBackward() {
    if (QLineEdit* field = editedField(window_)) typeKey(field, Qt::Key_Backspace, {});
}

void WindowAutomation::endEditing() {
    if (QWidget* focus = window_.focusWidget()) focus->clearFocus();
}

}  // namespace quarrow::app
