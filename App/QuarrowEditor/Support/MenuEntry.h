#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {

/// The help of a control whose work a later version of the editor does: it is shown, disabled, with this.
inline constexpr const char* kNotAvailableYet = "Not available yet";

/// One entry of a context or toolbar menu as the model decides it: a command, a submenu or a divider, with
/// its title, help text, whether it is enabled and whether it destroys something. The views turn a list of
/// them into a menu; tests read the list and run its actions without a window.
struct MenuEntry {
    enum class Kind { command, submenu, divider };

    Kind kind = Kind::command;
    std::string title;
    std::string help;
    bool enabled = true;
    /// False while the workspace that does the command's work is not in the editor: the menu shows it
    /// disabled, with `kNotAvailableYet` as its help, whatever `enabled` says.
    bool available = true;
    bool destructive = false;
    bool checkable = false;  // a picker's choice, shown with a check mark when `checked`
    bool checked = false;
    std::function<void()> action;    // a command's
    std::vector<MenuEntry> entries;  // a submenu's

    static MenuEntry command(std::string title, std::function<void()> action) {
        MenuEntry entry;
        entry.title = std::move(title);
        entry.action = std::move(action);
        return entry;
    }
    static MenuEntry submenu(std::string title, std::vector<MenuEntry> entries) {
        MenuEntry entry;
        entry.kind = Kind::submenu;
        entry.title = std::move(title);
        entry.entries = std::move(entries);
        return entry;
    }
    static MenuEntry divider() {
        MenuEntry entry;
        entry.kind = Kind::divider;
        return entry;
    }
};

/// The titles of the entries, dividers as "—", submenus as their title with " ▸" and their titles in
/// brackets: what a test compares.
std::vector<std::string> menuTitles(const std::vector<MenuEntry>& entries);

/// The command with that title, searched in submenus too; null when none has it.
const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, const std::string& title);

}  // namespace quarrow::app
