/*
 * Both functions walk a tree of menu entries depth first, calling themselves for each submenu.
 * Neither looks at `enabled` or `available`, so a command shown disabled is listed and found like
 * any other.
 */
#include "Support/MenuEntry.h"

namespace quarrow::app {

std::vector<std::string> menuTitles(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> titles;
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            titles.push_back("—");
            break;
        case MenuEntry::Kind::command:
            titles.push_back(entry.title);
            break;
        case MenuEntry::Kind::submenu: {
            std::string text = entry.title + " ▸ [";
            bool first = true;
            for (const auto& inner : menuTitles(entry.entries)) {
                text += (first ? "" : ", ") + inner;
                first = false;
            }
            titles.push_back(text + "]");
            break;
        }
        }
    }
    return titles;
}

const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, const std::string& title) {
    for (const auto& entry : entries) {
        // A submenu's own title never matches, and of several commands with one title the first in
        // menu order wins. The pointer leads into the caller's vector and is good only while that
        // stays unchanged.
        if (entry.kind == MenuEntry::Kind::command && entry.title == title) return &entry;
        if (entry.kind == MenuEntry::Kind::submenu) {
            if (const auto* inner = findEntry(entry.entries, title)) return inner;
        }
    }
    return nullptr;
}

}  // namespace quarrow::app
