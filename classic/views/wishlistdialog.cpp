/*
 * Shows the wish list manager's terms in an editable, sorted list and turns each add, rename and
 * removal into a manager call. Renames and removals are posted through the application pump as
 * WishCall objects, so they run after the current handler returns. They are dropped if the manager
 * is gone by then. Rows change only in OnWishAdded and OnWishRemoved. Each row keeps its term's
 * raw bytes under kTermRole, and matching uses those bytes rather than the shown label.
 */
#include "classic/views/wishlistdialog.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/wishlistmanager.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {
CWishListDialog *g_theWishListDialog = nullptr;
constexpr int kTermRole = Qt::UserRole;

std::string TermOf(const QTreeWidgetItem *item)
{
    // A row without stored bytes yields an empty term.
    return item->data(0, kTermRole).toByteArray().toStdString();
}

// A wish list operation run later by the pump, skipped when the manager
// is gone by then.
class WishCall : public func_call {
public:
    using Method = bool (WishListManager::*)(const std::string &);
    WishCall(WishListManager *manager, Method method, std::string term)
        : m_manager(manager), m_method(method), m_term(std::move(term))
    {
        // The target is the manager's weak base, and Invoke calls through m_manager only while
        // that target is still alive.
        m_target = static_cast<Weakable *>(manager);
    }
    void Invoke() override
    {
        if (IsTargetAlive())
            (m_manager->*m_method)(m_term);
    }
    size_t Size() const override { return sizeof(*this); }

private:
    WishListManager *m_manager;
    Method m_method;
    std::string m_term;
};

// The list changes only through the manager's events, after the handler
// that asked for the change has returned.
void PostWishCall(WishCall::Method method, const std::string &term)
{
    WishListManager *wishes = WishListManager::GetInstance();
    ThreadPump *pump = GetApplicationPump();
    // With no manager or no pump, the request is dropped silently and the list stays as it is.
    if (wishes && pump)
        pump->Post(new WishCall(wishes, method, term));
}
} // namespace

CWishListDialog::CWishListDialog(QWidget *parent)
    : QDialog(parent), m_edit(new QLineEdit(this)), m_add(new QPushButton(QStringLiteral("&Add Term"), this)),
      m_list(new CListCtrlBase(this))
{
    setObjectName(QStringLiteral("wishListDialog"));
    setWindowTitle(QStringLiteral("Wish List"));
    m_edit->setObjectName(QStringLiteral("wishTerm"));
    m_add->setObjectName(QStringLiteral("addTerm"));
    m_add->setDefault(true);
    m_list->setObjectName(QStringLiteral("wishList"));
    m_list->setHeaderHidden(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddTerm(); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowContextMenu(m_list->viewport()->mapToGlobal(point)); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        // The edited label is only a request: put the old text back and let
        // the manager's events change the list.
        std::string oldText = TermOf(item);
        std::string newText = ui::Wire(item->text(0));
        // Blocks itemChanged while the old text is restored, so this handler does not run again
        // for its own change.
        QSignalBlocker block(m_list);
        item->setText(0, ui::Ui(oldText));
        // Renaming "foo" to "bar" posts RemoveWish("foo") and then AddWish("bar"); their events
        // later delete the "foo" row and add a "bar" row.
        OnEndLabelEdit(oldText, &newText);
    });

    auto *top = new QHBoxLayout;
    top->addWidget(m_edit);
    top->addWidget(m_add);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list);
    resize(450, 290);

    // The destructor clears this pointer only if no later dialog has replaced it.
    g_theWishListDialog = this;
    if (WishListManager *wishes = WishListManager::GetInstance()) {
        wishes->WishAdded.Connect(this, &CWishListDialog::OnWishAdded);
        wishes->WishRemoved.Connect(this, &CWishListDialog::OnWishRemoved);
        // Rows for terms that already exist are built by the same handler the events use.
        for (const std::string &term : wishes->GetWishes())
            OnWishAdded(term);
    }
}

CWishListDialog::~CWishListDialog()
{
    if (g_theWishListDialog == this)
        g_theWishListDialog = nullptr;
}

CWishListDialog *CWishListDialog::GetInstance()
{
    return g_theWishListDialog;
}

void CWishListDialog::OnAddTerm()
{
    if (WishListManager *wishes = WishListManager::GetInstance())
        wishes->AddWish(ui::Wire(m_edit->text()));
}

void CWishListDialog::OnEndLabelEdit(const std::string &oldText, const std::string *newText)
{
    // A cancelled edit or an unchanged label posts nothing.
    if (!newText || *newText == oldText)
        return;
    PostWishCall(&WishListManager::RemoveWish, oldText);
    PostWishCall(&WishListManager::AddWish, *newText);
}

void CWishListDialog::ShowContextMenu(const QPoint &screenPoint)
{
    QMenu menu(QStringLiteral("Wish List"), this);
    QAction *remove = menu.addAction(QStringLiteral("&Remove"));
    remove->setData(ID_REMOVE);
    remove->setEnabled(!m_list->selectedItems().isEmpty());
    if (ui::TrackMenu(&menu, screenPoint) == ID_REMOVE)
        OnRemove();
}

void CWishListDialog::OnRemove()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            PostWishCall(&WishListManager::RemoveWish, TermOf(m_list->topLevelItem(i)));
    }
}

void CWishListDialog::OnWishAdded(std::string term)
{
    // Signals stay blocked while the row is built and inserted, so the itemChanged handler cannot
    // take it for a label edit.
    QSignalBlocker block(m_list);
    auto *item = new QTreeWidgetItem;
    item->setText(0, ui::Ui(term));
    item->setData(0, kTermRole, QByteArray::fromStdString(term));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->addTopLevelItem(item);
}

void CWishListDialog::OnWishRemoved(std::string term)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        // Only the first row holding the term is deleted; a term with no row is ignored.
        if (TermOf(m_list->topLevelItem(i)) == term) {
            delete m_list->takeTopLevelItem(i);
            return;
        }
    }
}
