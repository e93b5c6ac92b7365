#pragma once

#include "Support/MenuEntry.h"

#include <QMenu>

#include <vector>

namespace quarrow::app {

/// `text` as a menu entry, button or buddied label shows it: every "&" doubled, so that Qt draws it rather
/// than reading it as the mark of a mnemonic. For names and texts from the model, which carry no mnemonics.
QString literalTitle(const QString& text);
QString literalTitle(const std::string& text);

/// Fills `menu` with the entries: commands as actions (with their help as tooltip and status tip),
/// submenus as submenus (left out when empty), dividers as separators, checkable choices checked as
/// given; a destructive command carries the property "destructive". The actions keep their own copies of
/// the entries' actions, so the list may go once the menu is filled.
void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries);

}  // namespace quarrow::app
