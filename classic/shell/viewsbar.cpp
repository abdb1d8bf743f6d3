/*
 * Keeps a tab bar in step with the form views. Once Attach has run, each view announced by
 * CFormViewBase's created event gets a tab whose data is the view's address. The view's focus,
 * title, attention and destroyed events then keep that tab's text, tool tip, colour and selection
 * current. Clicking a tab brings its view forward, and the tab's context menu closes the view
 * unless it was added as permanent. m_selecting marks the tab changes the bar makes itself, so
 * OnSelChange ignores them.
 */
#include "classic/shell/viewsbar.h"

#include "classic/platform/menutable.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/uikit/formviewbase.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>

#include <memory>

// Set by the latest bar constructed; a destructor clears it only while it still points at that
// bar.
CViewsBar *CViewsBar::s_instance = nullptr;

namespace {
// Titles hold names from the network: an "&" is shown, never a shortcut.
QString TabText(const std::string &title)
{
    // Example: the title "R&B" becomes "R&&B", which the tab shows as "R&B"; TabTitles undoes the
    // doubling.
    return ui::Ui(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// What kind of window a tab stands for, in its tool tip: a private chat
// and the shared files of one user carry the same title.
QString TabToolTip(const CFormViewBase *view, const std::string &title)
{
    QString kind;
    // Any kind not listed here gives the bare title with no prefix.
    switch (view->Kind()) {
    case 109: kind = QStringLiteral("Private chat"); break;
    case 111: kind = QStringLiteral("Shared files"); break;
    case 113: kind = QStringLiteral("Search"); break;
    case 117: kind = QStringLiteral("Web"); break;
    case 128: kind = QStringLiteral("Chat room"); break;
    case 233: kind = QStringLiteral("Transfers"); break;
    case 259: kind = QStringLiteral("Wish list results"); break;
    case 262: kind = QStringLiteral("Recommendations"); break;
    case 305: kind = QStringLiteral("Global user list"); break;
    case 335: kind = QStringLiteral("Send files"); break;
    default: return ui::Ui(title);
    }
    // An empty title gives the kind alone, as "Transfers"; otherwise the result reads like "Chat
    // room: name".
    return title.empty() ? kind : kind + QStringLiteral(": ") + ui::Ui(title);
}

QColor FromColorRef(uint32_t value)
{
    // Red is in the low byte, green in the next and blue in the third; the top byte is ignored.
    // Example: 0x0000FF gives (255, 0, 0).
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
} // namespace

CCustomTabCtrl::CCustomTabCtrl(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("viewsTabs"));
    setFocusPolicy(Qt::NoFocus);
    setShape(QTabBar::RoundedNorth);
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setIconSize(QSize(16, 16));
}

void CCustomTabCtrl::SetItemColor(quintptr data, uint32_t color)
{
    // The colour is stored even when no tab holds the data yet; ApplyColor then changes nothing.
    m_colors[data] = color;
    ApplyColor(data);
}

uint32_t CCustomTabCtrl::GetItemColor(quintptr data) const
{
    auto it = m_colors.find(data);
    // A view with no entry reads as 0, the same value the bar sets when it clears a colour.
    return it == m_colors.end() ? 0 : it->second;
}

void CCustomTabCtrl::RemoveItemColor(quintptr data)
{
    m_colors.erase(data);
}

int CCustomTabCtrl::FindTab(quintptr data) const
{
    // Linear search by the stored address; -1 when no tab holds it.
    for (int i = 0; i < count(); ++i) {
        if (tabData(i).value<quintptr>() == data)
            return i;
    }
    return -1;
}

void CCustomTabCtrl::ApplyColor(quintptr data)
{
    const int index = FindTab(data);
    if (index >= 0)
        setTabTextColor(index, FromColorRef(GetItemColor(data)));
}

CViewsBar::CViewsBar(QWidget *parent) : QWidget(parent), m_tabs(new CCustomTabCtrl(this))
{
    setObjectName(QStringLiteral("viewsBar"));
    s_instance = this;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_tabs);
    layout->addStretch(1);
    // tabBarClicked also fires for the current tab, so clicking it still brings its view forward.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { OnSelChange(index); });
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { OnContextMenu(m_tabs->mapToGlobal(at)); });
}

CViewsBar::~CViewsBar()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void CViewsBar::Attach()
{
    CFormViewBase::CreatedEvent().Connect(this, &CViewsBar::OnViewCreated);
}

void CViewsBar::AddPermanentView(CFormViewBase *view)
{
    m_permanent.insert(view);
}

QStringList CViewsBar::TabTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_tabs->count(); ++i)
        titles << m_tabs->tabText(i).replace(QLatin1String("&&"), QLatin1String("&"));
    return titles;
}

void CViewsBar::OnViewCreated(CFormViewBase *view)
{
    view->m_focusEvent.Connect(this, &CViewsBar::OnViewFocused);
    view->m_titleEvent.Connect(this, &CViewsBar::OnViewTitle);
    view->m_attentionEvent.Connect(this, &CViewsBar::OnViewAttention);
    AddView(view);
}

void CViewsBar::AddView(CFormViewBase *view)
{
    const auto data = reinterpret_cast<quintptr>(view);
    // Raised so that a selection change caused by adding the tab is ignored by OnSelChange.
    m_selecting = true;
    const int index = m_tabs->addTab(view->windowIcon(), TabText(view->GetTitle()));
    m_tabs->setTabData(index, QVariant::fromValue(data));
    m_tabs->setTabToolTip(index, TabToolTip(view, view->GetTitle()));
    m_selecting = false;
    // Every new tab starts with an entry of 0 in the colour map.
    m_tabs->SetItemColor(data, 0);
    m_views.insert(view);
    view->m_destroyedEvent.Connect(this, &CViewsBar::OnViewDestroyed);
    ActivateView(view);
}

void CViewsBar::ActivateView(CFormViewBase *view)
{
    // A null view, or one with no tab, leaves the tab bar's current tab as it is but still becomes
    // m_current.
    const int index = view ? m_tabs->FindTab(reinterpret_cast<quintptr>(view)) : -1;
    if (index >= 0) {
        m_tabs->SetItemColor(reinterpret_cast<quintptr>(view), 0);
        m_selecting = true;
        m_tabs->setCurrentIndex(index);
        m_selecting = false;
    }
    SetCurrentView(view);
}

void CViewsBar::SetCurrentView(CFormViewBase *view)
{
    m_current = view;
    if (!view)
        return;
    const auto data = reinterpret_cast<quintptr>(view);
    // The colour is rewritten only when an attention colour is set.
    if (m_tabs->GetItemColor(data) != 0)
        m_tabs->SetItemColor(data, 0);
    if (ui::ChildFrame *frame = view->Frame()) {
        if (frame->isMinimized())
            frame->showNormal();
    }
}

void CViewsBar::OnSelChange(int index)
{
    if (m_selecting || index < 0)
        return;
    // The address is turned back into a pointer, but the view is used only if m_views still holds
    // it.
    auto *view = reinterpret_cast<CFormViewBase *>(m_tabs->tabData(index).value<quintptr>());
    if (!m_views.count(view))
        return;
    view->BringForward();
    SetCurrentView(view);
}

void CViewsBar::ClearSelection()
{
    // A tab bar always has a current tab: without a view no tab counts.
    ActivateView(nullptr);
}

void CViewsBar::OnViewFocused(CFormViewBase *view, bool &)
{
    ActivateView(view);
}

void CViewsBar::OnViewTitle(CFormViewBase *view, std::string title)
{
    const int index = m_tabs->FindTab(reinterpret_cast<quintptr>(view));
    if (index < 0)
        return;
    m_tabs->setTabText(index, TabText(title));
    m_tabs->setTabToolTip(index, TabToolTip(view, title));
}

void CViewsBar::OnViewAttention(CFormViewBase *view)
{
    // The current view never takes the attention colour; update repaints the bar with the new
    // colour.
    if (view == m_current)
        return;
    m_tabs->SetItemColor(reinterpret_cast<quintptr>(view), kAttentionColor);
    m_tabs->update();
}

void CViewsBar::OnViewDestroyed(CFormViewBase *view)
{
    m_views.erase(view);
    m_permanent.erase(view);
    const auto data = reinterpret_cast<quintptr>(view);
    const int index = m_tabs->FindTab(data);
    // The colour entry goes even when no tab is found, so the map keeps nothing for a view that is
    // gone.
    m_tabs->RemoveItemColor(data);
    if (index >= 0) {
        m_selecting = true;
        m_tabs->removeTab(index);
        m_selecting = false;
    }
    // A view that is gone is never the current one: a new view at the same
    // address would otherwise count as current.
    if (m_current == view)
        m_current = nullptr;
    if (m_context == view)
        m_context = nullptr;
}

void CViewsBar::OnContextMenu(const QPoint &global)
{
    const int index = m_tabs->tabAt(m_tabs->mapFromGlobal(global));
    if (index < 0)
        return;
    // Held in a member so OnViewDestroyed can clear it. The checks after TrackMenu then skip a
    // view that was destroyed meanwhile.
    m_context = reinterpret_cast<CFormViewBase *>(m_tabs->tabData(index).value<quintptr>());
    std::unique_ptr<QMenu> menu(ui::BuildPopup({{kCloseCommand, "&Close", {}}}));
    menu->setObjectName(QStringLiteral("viewsMenu"));
    // A permanent view's Close item is disabled, and the same test is made again before CloseView.
    ui::EnableItem(menu.get(), kCloseCommand, !m_permanent.count(m_context));
    const int id = ui::TrackMenu(menu.get(), global, this);
    if (id == kCloseCommand && m_context && !m_permanent.count(m_context) && m_views.count(m_context))
        m_context->CloseView();
}
