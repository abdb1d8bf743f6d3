/*
 * Builds Qt menus from MenuItem tables: AddItems turns each entry into a submenu, separator or
 * action carrying its id, and Connect wires every action to the handler and refreshes enabled
 * states from the enabler each time a menu is about to show.
 */
#include "classic/platform/menutable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ui {

namespace {
void AddItems(QMenu *menu, const std::vector<MenuItem> &items)
{
    for (const MenuItem &item : items) {
        if (!item.items.empty()) {
            QMenu *popup = menu->addMenu(QString::fromUtf8(item.text));
            AddItems(popup, item.items);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            QAction *action = menu->addAction(QString::fromUtf8(item.text));
            action->setData(item.id);
        }
    }
}

void Connect(QMenu *menu, const CommandHandler &handler, const CommandEnabler &enabler)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, enabler] {
        for (QAction *action : menu->actions()) {
            // Submenus are skipped here, since each refreshes its own items when it opens; without
            // an enabler every item keeps its state.
            if (!action->isSeparator() && !action->menu() && enabler)
                action->setEnabled(enabler(action->data().toInt()));
        }
    });
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu()) {
            Connect(sub, handler, enabler);
        } else if (!action->isSeparator()) {
            const int id = action->data().toInt();
            QObject::connect(action, &QAction::triggered, menu, [handler, id] { handler(id); });
        }
    }
}
} // namespace

// The actions of this popup are not connected; the caller wires their triggered signals.
QMenu *BuildPopup(const std::vector<MenuItem> &items, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    AddItems(menu, items);
    return menu;
}

void FillMenuBar(QMenuBar *bar, const std::vector<MenuItem> &popups, CommandHandler handler, CommandEnabler enabler)
{
    bar->clear();
    for (const MenuItem &popup : popups) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(popup.text));
        AddItems(menu, popup.items);
        Connect(menu, handler, enabler);
    }
}

void EnableItem(QMenu *menu, int id, bool enabled)
{
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu())
            EnableItem(sub, id, enabled);
        else if (!action->isSeparator() && action->data().toInt() == id)
            action->setEnabled(enabled);
    }
}

} // namespace ui
