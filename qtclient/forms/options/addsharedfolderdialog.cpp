/*
 * Builds the dialog's widgets in code. When it edits an existing root, it loads that root's access
 * relations into the check boxes and the group list. The check box slots keep the choices
 * consistent: "everyone" implies "user list" and turns off the group choice, and "user list" turns
 * off the group choice. accept() closes the dialog, then looks up or creates the shared folder
 * item and writes the boxes back as relations on it. It then asks the transfer queue to drop
 * uploads that are no longer shared, and emits accessWritten.
 */
#include "qtclient/forms/options/addsharedfolderdialog.h"

#include "qtclient/forms/options/optionsdialogs.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Ensures the flag relation when on is true, and clears it otherwise.
void SetFlag(const Item& root, const char* type, bool on)
{
    if (on)
        root.Ensure(type);
    else
        root.ClearRelated(type);
}

} // namespace

AddSharedFolderDialog::AddSharedFolderDialog(const Item& root, QWidget* parent)
    : QDialog(parent), m_editsRoot(!root.IsNull()), m_rootName(root.toByteArray())
{
    setObjectName(QStringLiteral("AddSharedFolderDialog"));
    setWindowTitle(tr("Add Shared Folder"));
    resize(383, 452);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    selectFolderButton = new QPushButton(tr("Select &Folder"), this);
    selectFolderButton->setObjectName(QStringLiteral("selectFolderButton"));
    selectedFolderEdit = new QLineEdit(this);
    selectedFolderEdit->setObjectName(QStringLiteral("selectedFolderEdit"));
    selectedFolderEdit->setReadOnly(true);
    row->addWidget(selectFolderButton);
    row->addWidget(selectedFolderEdit);
    layout->addLayout(row);
    everyoneCheckBox = new QCheckBox(tr("Folder accessible to everyone"), this);
    everyoneCheckBox->setObjectName(QStringLiteral("everyoneCheckBox"));
    everyoneCheckBox->setChecked(true);
    layout->addWidget(everyoneCheckBox);
    userListCheckBox = new QCheckBox(tr("Folder accessible to all user list users"), this);
    userListCheckBox->setObjectName(QStringLiteral("userListCheckBox"));
    // Starts checked and disabled, because "everyone" starts checked and implies access for the
    // user list.
    userListCheckBox->setChecked(true);
    userListCheckBox->setEnabled(false);
    layout->addWidget(userListCheckBox);
    layout->addSpacing(10);
    auto* label = new QLabel(tr("Folder accessible to specific user list groups:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    groupsListWidget = new QListWidget(this);
    groupsListWidget->setObjectName(QStringLiteral("groupsListWidget"));
    groupsListWidget->setEnabled(false);
    groupsListWidget->setSortingEnabled(true);
    layout->addWidget(groupsListWidget);
    visibleCheckBox = new QCheckBox(tr("Folder is visible to everyone"), this);
    visibleCheckBox->setObjectName(QStringLiteral("visibleCheckBox"));
    layout->addWidget(visibleCheckBox);
    layout->addSpacing(10);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &AddSharedFolderDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &AddSharedFolderDialog::reject);
    connect(selectFolderButton, &QPushButton::clicked, this, &AddSharedFolderDialog::OnSelectFolderClicked);
    connect(everyoneCheckBox, &QCheckBox::stateChanged, this,
            &AddSharedFolderDialog::OnAccessibleToEveryoneCheckStateChanged);
    connect(userListCheckBox, &QCheckBox::stateChanged, this,
            &AddSharedFolderDialog::OnAccessibleToUserListCheckStateChanged);
    setAttribute(Qt::WA_DeleteOnClose);

    // Hidden while "everyone" is checked. Later changes are handled by OnEveryoneCheckBoxToggled.
    visibleCheckBox->hide();
    if (root) {
        // An existing root keeps its path, so the folder cannot be changed.
        selectFolderButton->setEnabled(false);
        selectedFolderEdit->setEnabled(false);
        selectedFolderEdit->setText(root.toQString());
        if (root.Has("shared_public")) {
            userListCheckBox->setChecked(true);
            everyoneCheckBox->setChecked(true);
        } else {
            everyoneCheckBox->setChecked(false);
            userListCheckBox->setChecked(root.Has("shared_userlist"));
            // A non-public root shows the visibility choice, because "everyone" is set unchecked
            // here.
            visibleCheckBox->show();
        }
        visibleCheckBox->setChecked(root.Has("visible_to_non_shared"));
    }
    // Groups are listed only if their type exists. A group is checked when the root being edited
    // is related to it.
    if (Type* groups = DataStore::Instance().FindType("user_list_group")) {
        for (const Item& group : groups->AllItems()) {
            auto* item = new QListWidgetItem(group.toQString(), groupsListWidget);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(root && root.IsRelatedTo(group) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Connected only after the initial state is set, so the constructor shows or hides the
    // visibility box itself.
    connect(everyoneCheckBox, &QCheckBox::toggled, this, &AddSharedFolderDialog::OnEveryoneCheckBoxToggled);
}

void AddSharedFolderDialog::OnSelectFolderClicked()
{
    const QString folder = QDir::fromNativeSeparators(
        OptionsDialogs::Choose(OptionsDialogs::Choice::Folder, this, tr("Select Folder to Share")));
    // An empty choice leaves the path already shown unchanged.
    if (!folder.isEmpty())
        selectedFolderEdit->setText(folder);
}

void AddSharedFolderDialog::OnAccessibleToEveryoneCheckStateChanged(int state)
{
    if (state == Qt::Checked) {
        userListCheckBox->setEnabled(false);
        userListCheckBox->setChecked(true);
        groupsListWidget->setEnabled(false);
    } else if (state == Qt::Unchecked) {
        userListCheckBox->setEnabled(true);
        // Groups can be chosen only while the user list box is unchecked. Any other state, such as
        // partly checked, changes nothing.
        groupsListWidget->setEnabled(!userListCheckBox->isChecked());
    }
}

void AddSharedFolderDialog::OnAccessibleToUserListCheckStateChanged(int state)
{
    if (state == Qt::Checked)
        groupsListWidget->setEnabled(false);
    else if (state == Qt::Unchecked)
        groupsListWidget->setEnabled(true);
}

void AddSharedFolderDialog::OnEveryoneCheckBoxToggled(bool checked)
{
    visibleCheckBox->setVisible(!checked);
}

void AddSharedFolderDialog::accept()
{
    // The dialog closes before anything is written. With an empty path, nothing is written at all.
    QDialog::accept();
    const QString path = selectedFolderEdit->text();
    if (path.isEmpty())
        return;
    Item root;
    if (m_editsRoot) {
        // Found again by its name: a root unshared meanwhile gets nothing.
        Type* folders = DataStore::Instance().FindType("shared_folder");
        // A missing type or a missing item means the root was unshared while the dialog was open,
        // and nothing is written.
        root = folders ? folders->FindItem(m_rootName) : Item();
        if (!root)
            return;
    } else {
        SharedFoldersManager* shares = SharedFoldersManager::Instance();
        if (!shares)
            return;
        // A new root is created through the shared folders manager. Nothing is written if there is
        // no manager or if the add fails.
        root = shares->AddSharedFolder(path);
        if (!root)
            return;
    }
    if (everyoneCheckBox->isChecked()) {
        root.Ensure("shared_public");
    } else {
        root.ClearRelated("shared_public");
        if (userListCheckBox->isChecked()) {
            root.Ensure("shared_userlist");
        } else {
            root.ClearRelated("shared_userlist");
            // Group relations are rewritten only when neither "everyone" nor "user list" is
            // checked. In the other cases they are left as they were. A row whose group no longer
            // exists is skipped.
            for (int i = 0; i < groupsListWidget->count(); ++i) {
                const QListWidgetItem* row = groupsListWidget->item(i);
                const Item group = Item::FromKey("user_list_group", row->text());
                if (!group)
                    continue;
                if (row->checkState() == Qt::Checked)
                    root.Relate(group);
                else
                    root.Unrelate(group);
            }
        }
    }
    // The visibility flag is written whichever access was chosen, even while its box is hidden.
    SetFlag(root, "visible_to_non_shared", visibleCheckBox->isChecked());
    // Uploads waiting for files their users may no longer see go now.
    if (TransferQueueManager* queue = TransferQueueManager::Instance())
        queue->DropUnsharedUploads();
    emit accessWritten(root);
}
