// AddSharedFolderDialog: picks a folder to share and who may see it, or
// changes who may see a root that is shared already. Modeless; deletes
// itself when closed. The choices become the root's access relations
// (shared_public, shared_userlist, user_list_group, visible_to_non_shared);
// narrowing them, or unsharing, refuses the uploads still waiting for files
// their users may no longer see. A root unshared while the dialog is open is
// not written to.
#pragma once

#include "qtclient/store/item.h"

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class AddSharedFolderDialog : public QDialog {
    Q_OBJECT
public:
    // root: the shared_folder item to edit, or a null item for a new root.
    explicit AddSharedFolderDialog(const Item& root, QWidget* parent = nullptr);

    QPushButton* selectFolderButton = nullptr;
    QLineEdit* selectedFolderEdit = nullptr;
    QCheckBox* everyoneCheckBox = nullptr;
    QCheckBox* userListCheckBox = nullptr;
    QListWidget* groupsListWidget = nullptr;
    QCheckBox* visibleCheckBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void OnSelectFolderClicked();
    void accept() override;
    void OnAccessibleToEveryoneCheckStateChanged(int state);
    void OnAccessibleToUserListCheckStateChanged(int state);
    void OnEveryoneCheckBoxToggled(bool checked);

signals:
    // A root was given the access of the form (after OK).
    void accessWritten(Item root);

private:
    // The root being edited, by its item's name: the dialog is modeless, and
    // the root may be unshared (its item freed) before OK is pressed.
    bool m_editsRoot = false;
    QByteArray m_rootName;
};
