// UserGroupsDialog: ticks the user-list groups of one listed user and
// creates new groups. Every tick changes the membership at once; groups
// created anywhere while it is open join its list, unticked.
#pragma once

#include "qtclient/store/datahandler.h"

#include <QDialog>
#include <QString>

class Item;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class UserGroupsDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    explicit UserGroupsDialog(const QString& user, QWidget* parent = nullptr);

    QListWidget* groupList() const { return m_groups; }

public slots:
    void OnNewGroupButtonClicked();
    void OnGroupItemChanged(QListWidgetItem* row);

private:
    void OnGroupAdded(const Item& group);
    void AddRow(const QString& name, bool checked);

    QString m_user;
    QListWidget* m_groups = nullptr;
    QLineEdit* m_newGroup = nullptr;
    QPushButton* m_create = nullptr;
};
