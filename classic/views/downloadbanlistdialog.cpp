/*
 * Keeps a window's list of names in step with the download ban manager. The constructor subscribes
 * OnBanned and OnUnbanned to the manager's events, and Populate replays the manager's current
 * names through OnBanned. m_users holds each name once, so a repeated ban event adds no second
 * row. Each row keeps the raw name in its item data, and the unban paths read that name back
 * instead of the displayed text. "&Unban" posts one UnbanCall per selected row to the application
 * pump, and rows are removed in OnUnbanned.
 */
#include "classic/views/downloadbanlistdialog.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/downloadbanmanager.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>

namespace {
// The most recently constructed dialog. The destructor clears it only while it still points at
// that dialog.
CDownloadBanListDialog *s_instance = nullptr;
constexpr int kBannedNameRole = Qt::UserRole;

// Returns the name as the manager gave it. The row text went through ui::Ui and may not compare
// equal to it.
std::string BannedNameOf(const QTreeWidgetItem *item)
{
    return item->data(0, kBannedNameRole).toByteArray().toStdString();
}

// An unban run later by the pump, skipped when the manager is gone.
class UnbanCall : public func_call {
public:
    // The manager is recorded as the call's target, so Invoke can check IsTargetAlive before
    // calling Unban.
    UnbanCall(DownloadBanManager *manager, std::string user) : m_manager(manager), m_user(std::move(user))
    {
        m_target = static_cast<Weakable *>(manager);
    }
    void Invoke() override
    {
        // When the manager was destroyed between posting and running, the call does nothing.
        if (IsTargetAlive())
            m_manager->Unban(m_user);
    }
    size_t Size() const override { return sizeof(*this); }

private:
    DownloadBanManager *m_manager;
    // The call keeps its own copy of the name, so it does not depend on the row it came from.
    std::string m_user;
};
} // namespace

CDownloadBanListDialog::CDownloadBanListDialog(QWidget *parent) : QDialog(parent), m_list(new CListCtrlBase(this))
{
    setObjectName(QStringLiteral("downloadBanListDialog"));
    setWindowTitle(QStringLiteral("Download Ban List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_list->setObjectName(QStringLiteral("banList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport-relative click is turned into screen coordinates, which ShowContextMenu
    // expects.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    // Without a manager, no events are connected and Populate adds no rows.
    if (DownloadBanManager *bans = DownloadBanManager::GetInstance()) {
        bans->BannedEvent.Connect(this, &CDownloadBanListDialog::OnBanned);
        bans->UnbannedEvent.Connect(this, &CDownloadBanListDialog::OnUnbanned);
    }
    s_instance = this;
}

CDownloadBanListDialog::~CDownloadBanListDialog()
{
    if (s_instance == this)
        s_instance = nullptr;
}

CDownloadBanListDialog *CDownloadBanListDialog::GetInstance()
{
    return s_instance;
}

void CDownloadBanListDialog::Populate()
{
    m_list->setHeaderLabels({QStringLiteral("Name")});
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->resizeSection(0, 150);
    FitListToWindow();
    if (DownloadBanManager *bans = DownloadBanManager::GetInstance()) {
        for (const std::string &user : bans->GetBannedUsers())
            OnBanned(user);
    }
}

void CDownloadBanListDialog::OnBanned(std::string user)
{
    // insert().second is false when the name is already listed, which happens for a repeated event
    // or for a name seen by both Populate and an event.
    if (!m_users.insert(user).second)
        return;
    auto *item = new QTreeWidgetItem;
    item->setText(0, ui::Ui(user));
    item->setData(0, kBannedNameRole, QByteArray::fromStdString(user));
    m_list->addTopLevelItem(item);
}

void CDownloadBanListDialog::OnUnbanned(std::string user)
{
    // erase returns 0 for a name that was never listed, so the scan is skipped.
    if (!m_users.erase(user))
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (BannedNameOf(m_list->topLevelItem(i)) == user) {
            // takeTopLevelItem only detaches the item and leaves its ownership to the caller,
            // hence the delete.
            delete m_list->takeTopLevelItem(i);
            return;
        }
    }
}

void CDownloadBanListDialog::ShowContextMenu(const QPoint &screenPoint)
{
    QMenu menu(QStringLiteral("Download Ban List"), this);
    menu.setObjectName(QStringLiteral("banListMenu"));
    QAction *unban = menu.addAction(QStringLiteral("&Unban"));
    unban->setData(ID_UNBAN);
    unban->setEnabled(!m_list->selectedItems().isEmpty());
    if (ui::TrackMenu(&menu, screenPoint) == ID_UNBAN)
        OnUnban();
}

void CDownloadBanListDialog::OnUnban()
{
    DownloadBanManager *bans = DownloadBanManager::GetInstance();
    ThreadPump *pump = GetApplicationPump();
    // Without a manager or a pump, nothing is posted and the selection stays as it is.
    if (!bans || !pump)
        return;
    // Each selected row gets its own call. This walk only reads rows, and nothing is removed until
    // the pump runs the calls.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            pump->Post(new UnbanCall(bans, BannedNameOf(m_list->topLevelItem(i))));
    }
}

void CDownloadBanListDialog::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the main frame; closing only hides it.
    event->ignore();
    hide();
}

void CDownloadBanListDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The list is resized on every window resize so it keeps filling the window.
    FitListToWindow();
}

void CDownloadBanListDialog::FitListToWindow()
{
    // The list is the whole window: no margins, no buttons.
    m_list->setGeometry(0, 0, width(), height());
}
