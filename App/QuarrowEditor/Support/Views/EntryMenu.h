#pragma once

#include "Support/MenuEntry.h"

#include <QMenu>

#include <vector>

namespace quarrow::app {

/// Fills `menu` with the entries: commands as actions (with their help as tooltip and status tip),
/// submenus as submenus (left out when empty), dividers as separators, checkable choices checked as
/// given; a destructive command carries the property "destructive". The actions keep their own copies of
/// the entries' actions, so the list may go once the menu is filled.
void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries);

}  // namespace quarrow::app
