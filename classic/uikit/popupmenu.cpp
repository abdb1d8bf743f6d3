#include "classic/uikit/popupmenu.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"
#include "classic/platform/uitext.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

CPopupMenu::CPopupMenu() : m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("popupMenu"));
}

CPopupMenu::~CPopupMenu()
{
    m_destroyedEvent.Fire(this);
}

int CPopupMenu::AddItem(const std::string &text)
{
    const int id = m_nextId++;
    QAction *action = m_menu->addAction(ui::Ui(text));
    action->setData(id);
    return id;
}

void CPopupMenu::AddSeparator()
{
    m_menu->addSeparator();
}

void CPopupMenu::Track(int x, int y, QWidget *from)
{
    {
        ui::ModalScope inUse(from, ui::ModalScope::kCode);
        const int id = ui::TrackMenu(m_menu.get(), QPoint(x, y));
        if (id != 0)
            OnItemCommand(id);
    }
    // The providers stay alive for the whole of the item's command; the
    // menu and they go once the window thread is back in its loop.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new delete_call<CPopupMenu>(this));
    else
        delete this;
}

void CPopupMenu::OnItemCommand(int id)
{
    if (id >= kFirstId && id <= kLastId)
        m_itemEvent.Fire(id, id);
}
