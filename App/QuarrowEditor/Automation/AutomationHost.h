#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

class UndoManager;

/// What the launch chain and the undo self-test need of the main window, which implements it. Everything
/// else they do goes through `AppModel`. GUI thread only.
class AutomationHost {
public:
    virtual ~AutomationHost() = default;

    /// The window's open operation (no unsaved-changes question); `done` once it has finished, whatever
    /// the outcome.
    virtual void openProject(const std::filesystem::path& path, std::function<void()> done) = 0;
    /// Opens the settings window, or raises it.
    virtual void openSettings() = 0;
    /// Writes the front window's picture as PNG to `path` and gives the "snapshot: …" line to print, or
    /// none when there was nothing to draw.
    virtual std::optional<std::string> writeSnapshot(const std::filesystem::path& path) = 0;
    /// The application's ordinary quit request, which the quit decision answers.
    virtual void requestQuit() = 0;
    /// Brings the ride editor's inspector column into view, so that the tab the model names is seen, as
    /// the editor's own actions that pick a tab do; nothing while no editor is shown. The before/after
    /// divider and the selected text need no call: the editor follows the model's fields for them.
    virtual void showEditorInspector() = 0;

    // The undo self-test's view of the window.
    struct MenuItem {
        std::string title;     // without mnemonic "&"
        std::string shortcut;  // "Ctrl+Z"
    };
    /// Whether there is a main window at all.
    virtual bool hasWindow() const = 0;
    /// The undo manager that the window's Edit menu acts on; none without a window.
    virtual const UndoManager* windowUndoManager() const = 0;
    /// The Edit menu's Undo item, searched as the menus hold it.
    virtual std::optional<MenuItem> undoMenuItem() const = 0;
    /// Whether a text field has keyboard focus and is being edited.
    virtual bool editingTextField() const = 0;
    /// Typing into that field: the text replaces its selection, as a key press would.
    virtual void insertText(std::string_view text) = 0;
    virtual void deleteBackward() = 0;
    /// Takes the focus away from the field, which ends its editing.
    virtual void endEditing() = 0;
};

}  // namespace quarrow::app
