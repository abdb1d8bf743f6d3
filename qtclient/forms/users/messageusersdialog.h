// MessageUsersDialog: one text message to a set of users at once (every
// user-list member, the users downloading now, or one group's members),
// sent through the central server in one message. One at a time.
#pragma once

#include "qtclient/store/itemset.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class MessageUsersDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageUsersDialog(QWidget* parent = nullptr);
    ~MessageUsersDialog() override;

    static MessageUsersDialog* Instance();

    // The user items the chosen target stands for.
    ItemSet GetTargetUsers() const;
    void RefreshUserList();

    QComboBox* targetBox() const { return m_target; }
    QListWidget* userList() const { return m_users; }
    QPlainTextEdit* messageEdit() const { return m_message; }

public slots:
    void OnTargetIndexChanged(int index);
    void OnSendMessageClicked();

private:
    QPlainTextEdit* m_message = nullptr;
    QPushButton* m_send = nullptr;
    QComboBox* m_target = nullptr;
    QListWidget* m_users = nullptr;
};
