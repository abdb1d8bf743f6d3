/*
 * Edits the groups held in the store type "user_list_group". The left side is a sorted list of
 * group names; the right side shows the current group's download priority, its accept-uploads flag
 * and a delete button. Picking a row loads that group's settings into the controls. Each edit is
 * written to the store at once by relating or clearing items, with no apply step. Handlers
 * registered on the type keep the list in step, so groups made or removed elsewhere appear or
 * vanish while the dialog is open. EffectivePriority is a static helper that reads the same
 * priority relation for a user.
 */
#include "qtclient/forms/users/usergroupconfigdialog.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {
// Set by the constructor and cleared by the destructor of the same dialog; Instance lets callers
// focus an open dialog instead of making a second one.
UserGroupConfigDialog* g_theUserGroupConfigDialog = nullptr;
} // namespace

UserGroupConfigDialog::UserGroupConfigDialog(QWidget* parent) : QDialog(parent)
{
    g_theUserGroupConfigDialog = this;
    setObjectName(QStringLiteral("UserGroupConfigDialog"));
    resize(729, 300);
    setWindowTitle(tr("Configure User Groups"));
    // The dialog deletes itself on close, and its destructor then clears the global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QHBoxLayout(this);
    auto* inner = new QHBoxLayout();
    outer->addLayout(inner);
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("groupList"));
    m_groups->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_groups->setSortingEnabled(true);
    inner->addWidget(m_groups);
    m_box = new QGroupBox(this);
    m_box->setObjectName(QStringLiteral("groupBox"));
    inner->addWidget(m_box);

    auto* priorityRow = new QWidget(m_box);
    priorityRow->setGeometry(20, 11, 134, 22);
    auto* priorityLayout = new QHBoxLayout(priorityRow);
    priorityLayout->setSizeConstraint(QLayout::SetMinimumSize);
    priorityLayout->setContentsMargins(0, 0, 0, 0);
    auto* priorityLabel = new QLabel(tr("Download Priority"), priorityRow);
    priorityLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    priorityLayout->addWidget(priorityLabel);
    m_priority = new QSpinBox(priorityRow);
    m_priority->setObjectName(QStringLiteral("prioritySpin"));
    m_priority->setWhatsThis(tr("Defines the download priority of users belonging to this group. Users who belong "
                                "to more than one group will be prioritized by their highest-ranked group.\n\nA "
                                "priority of 0 will not affect the order of downloads by users of this group "
                                "relative to other downloads. A priority of 1 or more will order downloads by users "
                                "of this group ahead of all other downloads, except for ones with a higher "
                                "priority."));
    priorityLayout->addWidget(m_priority);
    auto* icon = new QLabel(m_box);
    icon->setGeometry(11, 39, 16, 16);
    m_acceptUploads = new QCheckBox(tr("Accept uploads from users in this group"), m_box);
    m_acceptUploads->setObjectName(QStringLiteral("acceptUploadsBox"));
    m_acceptUploads->setGeometry(20, 50, 281, 17);
    m_delete = new QPushButton(tr("Delete Group"), m_box);
    m_delete->setObjectName(QStringLiteral("deleteGroupButton"));
    m_delete->setGeometry(20, 90, 91, 23);

    connect(m_groups, &QListWidget::currentItemChanged, this, &UserGroupConfigDialog::OnCurrentGroupItemChanged);
    connect(m_priority, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &UserGroupConfigDialog::OnPrioritySpinValueChanged);
    connect(m_acceptUploads, &QCheckBox::toggled, this, &UserGroupConfigDialog::OnAcceptUploadsCheckboxToggled);
    connect(m_delete, &QPushButton::clicked, this, &UserGroupConfigDialog::OnDeleteClicked);

    Type& groups = DataStore::Instance().GetType("user_list_group");
    groups.itemAddedHandlers.Insert(
        new EventHandler<UserGroupConfigDialog, Item>(this, &UserGroupConfigDialog::OnGroupAdded));
    groups.itemRemovedHandlers.Insert(
        new EventHandler<UserGroupConfigDialog, Item>(this, &UserGroupConfigDialog::OnGroupRemoved));
    for (const Item& group : groups.AllItems())
        m_groups->addItem(group.toQString());
    // No row is current yet, so the controls stay disabled until a group is picked.
    EnableControls(false);
}

UserGroupConfigDialog::~UserGroupConfigDialog()
{
    if (g_theUserGroupConfigDialog == this)
        g_theUserGroupConfigDialog = nullptr;
}

UserGroupConfigDialog* UserGroupConfigDialog::Instance()
{
    return g_theUserGroupConfigDialog;
}

// Walks user, then his "in_user_list" entry, then every related group, keeping the largest
// "group_download_priority". A null user, a user off the list, or groups without a priority all
// give 0. For example, groups with 2, 5 and none give 5. Starting from 0 means a value below zero
// never wins.
int UserGroupConfigDialog::EffectivePriority(const Item& user)
{
    const Item entry = user ? user.Get("in_user_list") : Item();
    if (!entry)
        return 0;
    int best = 0;
    for (const Item& group : entry.Related("user_list_group"))
        if (const Item priority = group.Get("group_download_priority"))
            best = std::max(best, priority.toInt());
    return best;
}

void UserGroupConfigDialog::EnableControls(bool enabled)
{
    m_priority->setEnabled(enabled);
    m_acceptUploads->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

Item UserGroupConfigDialog::CurrentGroup() const
{
    QListWidgetItem* row = m_groups->currentItem();
    if (!row)
        return Item();
    // The row's text is the key, the same string the rows were built from with toQString.
    return DataStore::Instance().GetType("user_list_group").GetItem(row->text());
}

void UserGroupConfigDialog::OnGroupAdded(const Item& group)
{
    m_groups->addItem(group.toQString());
}

void UserGroupConfigDialog::OnGroupRemoved(const Item& group)
{
    // Rows are matched by exact text and only the first match is deleted; a group with no row
    // changes nothing.
    const QList<QListWidgetItem*> rows = m_groups->findItems(group.toQString(), Qt::MatchExactly);
    if (!rows.isEmpty())
        delete rows.first();
}

void UserGroupConfigDialog::OnCurrentGroupItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // With no current row, for example once the list is empty, the title is cleared and the
    // controls are disabled.
    if (!current) {
        EnableControls(false);
        m_box->setTitle(QString());
        return;
    }
    const Item group = DataStore::Instance().GetType("user_list_group").FindItem(current->text());
    // A row whose group is no longer found leaves the controls as they were.
    if (!group)
        return;
    EnableControls(true);
    m_box->setTitle(current->text());
    const Item priority = group.Get("group_download_priority");
    // When the shown value differs, setValue and setChecked fire the write-back slots below while
    // this group is already current, so they store back exactly what was just read.
    m_priority->setValue(priority ? priority.toInt() : 0);
    m_acceptUploads->setChecked(group.Has("accept_uploads"));
}

void UserGroupConfigDialog::OnPrioritySpinValueChanged(int value)
{
    const Item group = CurrentGroup();
    if (!group)
        return;
    // Zero or less is stored as the absence of the relation; a value such as 3 relates the group
    // to the "group_download_priority" item keyed 3.
    if (value <= 0)
        group.ClearRelated("group_download_priority");
    else
        group.Relate(DataStore::Instance().GetType("group_download_priority").GetItem(value));
}

void UserGroupConfigDialog::OnAcceptUploadsCheckboxToggled(bool on)
{
    const Item group = CurrentGroup();
    if (!group)
        return;
    // The flag is a relation to the first item of the "accept_uploads" type: present means ticked,
    // cleared means unticked.
    if (on)
        group.Relate(DataStore::Instance().GetType("accept_uploads").FirstItem());
    else
        group.ClearRelated("accept_uploads");
}

void UserGroupConfigDialog::OnDeleteClicked()
{
    QMessageBox question(QMessageBox::Question, tr("Delete group?"),
                         tr("Are you sure you want to delete this user group?"), QMessageBox::Yes | QMessageBox::No);
    question.setObjectName(QStringLiteral("deleteGroupQuestion"));
    // No is the default, so pressing Enter alone never deletes.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The group is looked up after the modal question returns. The row is not deleted here:
    // OnGroupRemoved drops it when the store reports the removal.
    if (const Item group = CurrentGroup())
        group.Remove();
}
