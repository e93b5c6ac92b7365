/*
 * Turns a list of entry descriptions into Qt menu actions, calling itself for each nested list.
 * Titles pass through the ampersand doubling first, so they show as written.
 */
#include "Support/Views/EntryMenu.h"

#include <QAction>

namespace quarrow::app {

QString literalTitle(const QString& text) {
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString literalTitle(const std::string& text) { return literalTitle(QString::fromStdString(text)); }

void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries) {
    // QMenu keeps its actions' tooltips hidden unless told otherwise; the recursion sets this for
    // each submenu too.
    menu.setToolTipsVisible(true);
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::submenu: {
            // Only a list with no entries at all is left out; one holding just dividers still gets
            // its submenu.
            if (entry.entries.empty()) break;
            QMenu* inner = menu.addMenu(literalTitle(entry.title));
            fillMenu(*inner, entry.entries);
            break;
        }
        case MenuEntry::Kind::command: {
            QAction* action = menu.addAction(literalTitle(entry.title));
            action->setEnabled(entry.enabled && entry.available);
            // An unavailable command is disabled whatever its enabled flag says, and the notice
            // takes the place of its own help.
            const std::string help = entry.available ? entry.help : kNotAvailableYet;
            if (!help.empty()) {
                action->setToolTip(QString::fromStdString(help));
                action->setStatusTip(action->toolTip());
            }
            if (entry.checkable) {
                action->setCheckable(true);
                action->setChecked(entry.checked);
            }
            if (entry.destructive) action->setProperty("destructive", true);
            if (entry.action) QObject::connect(action, &QAction::triggered, action, [run = entry.action] { run(); });
            break;
        }
        }
    }
}

}  // namespace quarrow::app
