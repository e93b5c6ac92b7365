/*
 * Shows the active timeline on a tool button with a menu of timelines behind it. The label follows
 * changes of the timelines, the active id and the preset, while the menu is filled only as it
 * opens.
 */
#include "ProjectFiles/Views/TimelineSwitcher.h"

#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/TimelineTexts.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/Symbols.h"

#include <QMenu>

namespace quarrow::app {

TimelineSwitcher::TimelineSwitcher(AppModel& model, QWidget* parent) : QToolButton(parent), model_(model) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip("The timeline you're working on. Switch to another, or make a new one.");
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The same QMenu serves each opening, so without this the entries would pile up.
        menu->clear();
        fillMenu(*menu, switcherMenu(model_));
    });
    setMenu(menu);
    observe(&model_, {AppModel::Field::timelines, AppModel::Field::activeTimelineID, AppModel::Field::presetID}, this,
            [this] { refresh(); });
    // Sets the first label without waiting for a change in the model.
    refresh();
}

void TimelineSwitcher::refresh() {
    const auto [name, symbol] = switcherLabel(model_);
    setText(literalTitle(name));  // the timeline's name, as written
    setIcon(Symbols::icon(symbol));
}

}  // namespace quarrow::app
