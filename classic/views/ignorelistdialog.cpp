/*
 * Builds the ignore list window and keeps its rows in step with the manager's ignore and unignore
 * signals. m_users mirrors the rows so each name has at most one row. Unignore only posts calls to
 * the pump, and a row is removed only when the manager's unignore signal comes back.
 */
#include "classic/views/ignorelistdialog.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/ignoremanager.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>

namespace {
CIgnoreListDialog *g_theIgnoreListDialog = nullptr;
// The exact name is kept as bytes in this role so removal compares the manager's string, not the
// display text made by ui::Ui.
constexpr int kIgnoredNameRole = Qt::UserRole;

std::string NameOf(const QTreeWidgetItem *item)
{
    return item->data(0, kIgnoredNameRole).toByteArray().toStdString();
}

// An unignore run later by the pump, skipped when the manager is gone.
class UnignoreCall : public func_call {
public:
    UnignoreCall(IgnoreManager *manager, std::string user) : m_manager(manager), m_user(std::move(user))
    {
        // The manager is tracked as a Weakable so Invoke can tell whether it still exists when the
        // pump runs the call.
        m_target = static_cast<Weakable *>(manager);
    }
    void Invoke() override
    {
        if (IsTargetAlive())
            m_manager->Unignore(m_user);
    }
    size_t Size() const override { return sizeof(*this); }

private:
    IgnoreManager *m_manager;
    std::string m_user;
};
} // namespace

CIgnoreListDialog::CIgnoreListDialog(QWidget *parent) : QDialog(parent), m_list(new CListCtrlBase(this))
{
    setObjectName(QStringLiteral("ignoreListDialog"));
    setWindowTitle(QStringLiteral("Ignore List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_list->setObjectName(QStringLiteral("ignoreList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    // Connected only if the manager exists now; otherwise the rows never change after Initialize.
    if (IgnoreManager *ignores = IgnoreManager::GetInstance()) {
        ignores->UserIgnored.Connect(this, &CIgnoreListDialog::OnUserIgnored);
        ignores->UserUnignored.Connect(this, &CIgnoreListDialog::OnUserUnignored);
    }
    g_theIgnoreListDialog = this;
}

CIgnoreListDialog::~CIgnoreListDialog()
{
    if (g_theIgnoreListDialog == this)
        g_theIgnoreListDialog = nullptr;
}

CIgnoreListDialog *CIgnoreListDialog::GetInstance()
{
    return g_theIgnoreListDialog;
}

void CIgnoreListDialog::Initialize()
{
    m_list->setHeaderLabels({QStringLiteral("Name")});
    m_list->header()->resizeSection(0, 150);
    FitListToWindow();
    if (IgnoreManager *ignores = IgnoreManager::GetInstance()) {
        for (const std::string &user : ignores->GetIgnoredUsers())
            OnUserIgnored(user);
    }
}

void CIgnoreListDialog::OnUserIgnored(std::string user)
{
    // A name already shown is dropped, so Initialize and a signal for the same user do not make
    // two rows.
    if (!m_users.insert(user).second)
        return;
    auto *item = new QTreeWidgetItem;
    item->setText(0, ui::Ui(user));
    item->setData(0, kIgnoredNameRole, QByteArray::fromStdString(user));
    m_list->addTopLevelItem(item);
}

void CIgnoreListDialog::OnUserUnignored(std::string user)
{
    // A name not shown returns at once; the set ensures the scan below finds at most one row.
    if (!m_users.erase(user))
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (NameOf(m_list->topLevelItem(i)) == user) {
            delete m_list->takeTopLevelItem(i);
            return;
        }
    }
}

void CIgnoreListDialog::ShowContextMenu(const QPoint &screenPoint)
{
    QMenu menu(QStringLiteral("Ignore List"), this);
    QAction *unignore = menu.addAction(QStringLiteral("&Unignore"));
    unignore->setData(ID_UNIGNORE);
    unignore->setEnabled(!m_list->selectedItems().isEmpty());
    // The value returned is the chosen action's data, compared here with the id stored above.
    if (ui::TrackMenu(&menu, screenPoint) == ID_UNIGNORE)
        OnUnignore();
}

void CIgnoreListDialog::OnUnignore()
{
    IgnoreManager *ignores = IgnoreManager::GetInstance();
    ThreadPump *pump = GetApplicationPump();
    if (!ignores || !pump)
        return;
    // The rows do not change during this walk: each selected name gets its own posted call, and
    // rows go only on the later signal.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            pump->Post(new UnignoreCall(ignores, NameOf(m_list->topLevelItem(i))));
    }
}

void CIgnoreListDialog::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the main frame; closing only hides it.
    event->ignore();
    hide();
}

void CIgnoreListDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitListToWindow();
}

void CIgnoreListDialog::FitListToWindow()
{
    // The list is the whole window: no margins, no buttons.
    m_list->setGeometry(0, 0, width(), height());
}
