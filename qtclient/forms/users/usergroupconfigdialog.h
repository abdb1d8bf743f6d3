// UserGroupConfigDialog: the download priority and the accept-uploads flag
// of each user-list group, and deleting groups. One at a time.
#pragma once

#include "qtclient/store/datahandler.h"

#include <QDialog>

class Item;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

class UserGroupConfigDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    explicit UserGroupConfigDialog(QWidget* parent = nullptr);
    ~UserGroupConfigDialog() override;

    // The open dialog, or null.
    static UserGroupConfigDialog* Instance();

    // A user's effective download priority: the highest of his groups'.
    static int EffectivePriority(const Item& user);

    QListWidget* groupList() const { return m_groups; }
    QSpinBox* prioritySpin() const { return m_priority; }
    QCheckBox* acceptUploadsBox() const { return m_acceptUploads; }
    QPushButton* deleteButton() const { return m_delete; }

public slots:
    void OnCurrentGroupItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void OnPrioritySpinValueChanged(int value);
    void OnAcceptUploadsCheckboxToggled(bool on);
    void OnDeleteClicked();

private:
    void OnGroupAdded(const Item& group);
    void OnGroupRemoved(const Item& group);
    void EnableControls(bool enabled);
    Item CurrentGroup() const;

    QListWidget* m_groups = nullptr;
    QGroupBox* m_box = nullptr;
    QCheckBox* m_acceptUploads = nullptr;
    QSpinBox* m_priority = nullptr;
    QPushButton* m_delete = nullptr;
};
