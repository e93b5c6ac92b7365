#pragma once

#include "Automation/AutomationHost.h"

namespace quarrow::app {

class ContentView;

/// The main window as the launch chain's host: opens, settings, snapshots and quitting go to `ContentView`,
/// and the undo self-test reads the window's own Edit menu and undo stack and types into the focused line
/// edit with key events, so that the field's edit signals and the undo input's typing hold are the ones a
/// person's typing gives. GUI thread only; the window must outlive it.
class WindowAutomation final : public AutomationHost {
public:
    explicit WindowAutomation(ContentView& window) : window_(window) {}

    void openProject(const std::filesystem::path& path, std::function<void()> done) override;
    void openSettings() override;
    std::optional<std::string> writeSnapshot(const std::filesystem::path& path) override;
    void requestQuit() override;
    void showEditorInspector() override;

    bool hasWindow() const override { return true; }
    const UndoManager* windowUndoManager() const override;
    std::optional<MenuItem> undoMenuItem() const override;
    bool editingTextField() const override;
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void endEditing() override;

private:
    ContentView& window_;
};

}  // namespace quarrow::app
