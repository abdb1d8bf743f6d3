#pragma once

// A context menu with a life of its own: several providers add their items
// and subscribe to them, the menu reports the chosen item through a keyed
// event and deletes itself once it has closed, telling its providers
// through its destroyed event. Whoever opens it never waits and never
// frees anything.

#include "classic/core/event.h"
#include "classic/core/weakref.h"

#include <memory>
#include <string>

class QMenu;
class QWidget;

class CPopupMenu : public Weakable {
public:
    static constexpr int kFirstId = 10000;
    static constexpr int kLastId = 20000;

    CPopupMenu();
    ~CPopupMenu() override;

    int AddItem(const std::string &text);
    void AddSeparator();
    int GetItemCount() const { return m_nextId - kFirstId; }

    // Shows the menu at the screen point. The choice is reported before
    // the menu deletes itself, which it does on the window thread's pump
    // after the menu has closed. from: the window the menu was asked for in
    // (null: none), which the menu and what its items open belong to.
    void Track(int x, int y, QWidget *from);

    QMenu *Menu() const { return m_menu.get(); }

    keyed_event1<int, int> m_itemEvent;
    event1<CPopupMenu *> m_destroyedEvent;

private:
    void OnItemCommand(int id);

    std::unique_ptr<QMenu> m_menu;
    int m_nextId = kFirstId;
};
