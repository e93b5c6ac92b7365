/*
 * Stands in for the main window: calls that ask it to act are logged with the scheduler's time,
 * while queries answer from public fields a test sets beforehand. Text editing is passed on to the
 * test's callbacks, which play the part of the field's owner.
 */
#pragma once

#include "Automation/AutomationHost.h"
#include "Support/Scheduler.h"

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// A main window for the automation's tests: it records what was asked of it with the scheduler's time, and
/// holds an open until the test finishes it when `holdOpens` is set.
class FakeAutomationHost final : public AutomationHost {
public:
    // The scheduler is kept by reference and must outlive the host.
    explicit FakeAutomationHost(const Scheduler& scheduler) : scheduler_(scheduler) {}

    struct Event {
        std::string what;
        double at;
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::vector<Event> events;
    bool holdOpens = false;
    // The completions of held opens, in the order asked; the test calls them itself to finish an
    // open.
    std::vector<std::function<void()>> heldOpens;

    // The window's parts the self-test reads; a test sets them.
    bool window = true;
    const UndoManager* manager = nullptr;
    std::optional<MenuItem> undoItem = MenuItem{"Undo", "Ctrl+Z"};
    bool fieldFocused = false;
    // Receives only the piece just typed, not the field's whole text, and an empty string for a
    // deletion.
    std::function<void(const std::string&)> onTyping;  // each change of the field's text
    std::function<void()> onEndEditing;

    void openProject(const std::filesystem::path& path, std::function<void()> done) override {
        // Logged before `done` runs, so whatever the completion asks of the host comes later in
        // `events`.
        note("open " + path.string());
        if (holdOpens)
            heldOpens.push_back(std::move(done));
        else
            done();
    }
    void openSettings() override { note("settings"); }
    std::optional<std::string> writeSnapshot(const std::filesystem::path& path) override {
        // No file is written; the returned line reports success with a fixed size.
        note("snapshot " + path.string());
        return "snapshot: wrote " + path.string() + " 1280x760";
    }
    void requestQuit() override { note("quit"); }
    void showEditorInspector() override { note("show inspector"); }

    bool hasWindow() const override { return window; }
    // Without a window there is no undo manager either, even if a test has set one.
    const UndoManager* windowUndoManager() const override { return window ? manager : nullptr; }
    std::optional<MenuItem> undoMenuItem() const override { return undoItem; }
    bool editingTextField() const override { return fieldFocused; }
    void insertText(std::string_view text) override {
        note("type " + std::string(text));
        if (onTyping) onTyping(std::string(text));
    }
    void deleteBackward() override {
        note("delete");
        if (onTyping) onTyping("");
    }
    void endEditing() override {
        note("end editing");
        // The focus goes before the callback, so a callback that asks finds the field no longer
        // being edited.
        fieldFocused = false;
        if (onEndEditing) onEndEditing();
    }

    std::vector<std::string> whats() const {
        std::vector<std::string> list;
        for (const auto& event : events) list.push_back(event.what);
        return list;
    }

private:
    void note(std::string what) { events.push_back({std::move(what), scheduler_.now()}); }
    const Scheduler& scheduler_;
};

}  // namespace quarrow::app::testing
