#pragma once

// Menus described by tables, as resources: an item with a command id, a
// separator (id 0, no text) or a popup with items of its own. Built menus
// carry each command id in their action's data.

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

struct MenuItem {
    int id = 0; // 0: a separator or a popup
    const char *text = nullptr;
    std::vector<MenuItem> items; // a popup's items
};

using CommandHandler = std::function<void(int id)>;
// Says whether a command has a handler; items without one are greyed.
using CommandEnabler = std::function<bool(int id)>;

// A popup built from the items (owned by the caller).
QMenu *BuildPopup(const std::vector<MenuItem> &items, QWidget *parent = nullptr);
// Replaces the bar's menus by the table's popups; each item's command goes
// to the handler, and every popup greys the items the enabler refuses
// each time it opens.
void FillMenuBar(QMenuBar *bar, const std::vector<MenuItem> &popups, CommandHandler handler, CommandEnabler enabler);
// Greys (not hides) the item with the id, wherever it is in the menu.
void EnableItem(QMenu *menu, int id, bool enabled);

} // namespace ui
