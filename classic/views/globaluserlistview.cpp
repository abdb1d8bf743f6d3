/*
 * Shows one server-sent user list in a list control with a five-pixel margin. Each new window
 * becomes the one GetNewest returns; a window's destructor clears that pointer only if it still
 * points to that window, so closing an older window does not hide a newer one.
 */
#include "classic/views/globaluserlistview.h"

#include "classic/views/userlistctrl.h"

namespace {
CGlobalUserListView *g_newestGlobalUserListView = nullptr;
}

CGlobalUserListView::CGlobalUserListView(QWidget *parent)
    : CFormViewBase(kKind, parent), m_list(new CUserListCtrl(this))
{
    setObjectName(QStringLiteral("globalUserListView"));
    m_list->setObjectName(QStringLiteral("globalUserList"));
    resize(420, 320);
    g_newestGlobalUserListView = this;
}

CGlobalUserListView::~CGlobalUserListView()
{
    if (g_newestGlobalUserListView == this)
        g_newestGlobalUserListView = nullptr;
}

CGlobalUserListView *CGlobalUserListView::GetNewest()
{
    return g_newestGlobalUserListView;
}

void CGlobalUserListView::ShowUsers(const std::list<std::string> &users)
{
    SetTitle("Global User List");
    m_list->AddUsers(users);
    m_list->SetSortColumn(CUserListCtrl::kUserColumn);
    FitList();
}

void CGlobalUserListView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    FitList();
}

void CGlobalUserListView::FitList()
{
    // qMax keeps the size at zero for a window narrower or lower than ten pixels.
    m_list->setGeometry(5, 5, qMax(0, width() - 10), qMax(0, height() - 10));
}
