/*
 * Lists every user-list group as a checkable row, ticked where the user's "in_user_list" entry is
 * related to that group. Each tick or untick becomes a Relate or Unrelate on that entry at once.
 * The create button only makes the group in the store through GetItem. Its row, like the rows of
 * groups made anywhere else, arrives unticked through the item-added handler.
 */
#include "qtclient/forms/users/usergroupsdialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

UserGroupsDialog::UserGroupsDialog(const QString& user, QWidget* parent) : QDialog(parent), m_user(user)
{
    setObjectName(QStringLiteral("UserGroupsDialog"));
    resize(472, 300);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("groupList"));
    m_groups->setSortingEnabled(true);
    m_newGroup = new QLineEdit(this);
    m_newGroup->setObjectName(QStringLiteral("newGroupEdit"));
    m_create = new QPushButton(tr("Create New Group"), this);
    m_create->setObjectName(QStringLiteral("createGroupButton"));
    layout->addWidget(m_groups);
    layout->addWidget(m_newGroup);
    layout->addWidget(m_create);
    connect(m_create, &QPushButton::clicked, this, &UserGroupsDialog::OnNewGroupButtonClicked);

    DataStore& store = DataStore::Instance();
    Type& groups = store.GetType("user_list_group");
    groups.itemAddedHandlers.Insert(new EventHandler<UserGroupsDialog, Item>(this, &UserGroupsDialog::OnGroupAdded));
    setWindowTitle(tr("User Groups for") + QStringLiteral(" [") + user + QStringLiteral("]"));

    const Item entry = store.GetType("user").GetItem(user).Get("in_user_list");
    for (const Item& group : groups.AllItems())
        AddRow(group.toQString(), entry && entry.IsRelatedTo(group));
    // Connected only after the first rows are in, so setting their initial check states writes
    // nothing back.
    connect(m_groups, &QListWidget::itemChanged, this, &UserGroupsDialog::OnGroupItemChanged);
}

void UserGroupsDialog::AddRow(const QString& name, bool checked)
{
    auto* row = new QListWidgetItem(name);
    // Rows added later fire itemChanged when their state is set; as unticked rows of unrelated
    // groups they pass through OnGroupItemChanged without effect.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_groups->addItem(row);
}

void UserGroupsDialog::OnGroupAdded(const Item& group)
{
    AddRow(group.toQString(), false);
}

void UserGroupsDialog::OnNewGroupButtonClicked()
{
    // Trimmed, so blank text makes no group; the field is cleared either way.
    const QString name = m_newGroup->text().trimmed();
    m_newGroup->clear();
    if (name.isEmpty())
        return;
    // No row is added here; the item-added handler adds it.
    DataStore::Instance().GetType("user_list_group").GetItem(name);
}

void UserGroupsDialog::OnGroupItemChanged(QListWidgetItem* row)
{
    // Partially checked rows and rows without text change nothing.
    if (!row || row->checkState() == Qt::PartiallyChecked || row->text().isEmpty())
        return;
    DataStore& store = DataStore::Instance();
    const Item entry = store.GetType("user").GetItem(m_user).Get("in_user_list");
    // A user taken off the list meanwhile has no entry to hold groups.
    if (!entry)
        return;
    const Item group = store.GetType("user_list_group").GetItem(row->text());
    if (row->checkState() == Qt::Checked) {
        // Both branches test the current relation first, so a repeated signal neither relates
        // twice nor unrelates what is absent.
        if (!entry.IsRelatedTo(group))
            entry.Relate(group);
    } else if (entry.IsRelatedTo(group)) {
        entry.Unrelate(group);
    }
}
