#include "Support/Views/EntryMenu.h"

#include "Support/MenuEntry.h"
#include "Support/Views/Alert.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

QAction* titled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// A command whose workspace is not in yet is shown, disabled, with a help that says so: a disabled entry
// shows its tooltip only in a menu whose tooltips are visible.
TEST(EntryMenu, AnUnavailableCommandIsDisabledAndSaysItIsNotAvailableYet) {
    auto ready = MenuEntry::command("Compare as A", [] {});
    ready.help = "Plays it on the left";
    auto busy = MenuEntry::command("Analyze Engine Sound…", [] {});
    busy.enabled = false;
    auto later = MenuEntry::command("Align Data…", [] {});
    later.help = "Lines the clip up with an activity";
    auto laterAndBusy = MenuEntry::command("New Post…", [] {});
    laterAndBusy.enabled = false;
    later.available = laterAndBusy.available = false;

    QMenu menu;
    fillMenu(menu, {ready, busy, later, laterAndBusy});
    EXPECT_TRUE(menu.toolTipsVisible());
    const struct {
        const char* title;
        bool enabled;
        const char* help;
    } rows[] = {
        {"Compare as A", true, "Plays it on the left"},
        {"Analyze Engine Sound…", false, ""},
        {"Align Data…", false, "Not available yet"},
        {"New Post…", false, "Not available yet"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const QAction* action = titled(menu, QString::fromUtf8(row.title));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), row.enabled);
        // An action without a tooltip of its own shows its text.
        EXPECT_EQ(action->toolTip(), *row.help ? QString::fromUtf8(row.help) : action->text());
    }
}

// The entries' titles are the model's texts and names, with no mnemonics: an "&" in them ("Hills & Dales")
// was read as a mark and dropped, or underlined the letter after it.
TEST(EntryMenu, TitlesShowTheirAmpersandsAsWritten) {
    const std::vector<std::string> titles = {"Add to Hills & Dales", "Rock&Roll", "&", "Salt && Pepper", "Plain"};
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        QMenu menu;
        fillMenu(menu, {MenuEntry::command(title, [] {}),
                        MenuEntry::submenu(title, {MenuEntry::command("Inside " + title, [] {})})});
        ASSERT_EQ(menu.actions().size(), 2);
        EXPECT_EQ(Alert::withoutMnemonic(menu.actions()[0]->text()).toStdString(), title);
        QMenu* inner = menu.actions()[1]->menu();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(Alert::withoutMnemonic(inner->title()).toStdString(), title);
        EXPECT_EQ(Alert::withoutMnemonic(inner->actions()[0]->text()).toStdString(), "Inside " + title);
        EXPECT_EQ(Alert::withoutMnemonic(literalTitle(title)).toStdString(), title);
    }
}

}  // namespace
}  // namespace quarrow::app
