#pragma once

// The small modal dialogs the user views ask through: a user name to add
// to the user list, an administrator's command for a user, and a number of
// days of privileges to give. None of them sends anything itself: the
// caller reads the result fields after OK.

#include <QDialog>

class QLineEdit;

class CAddUserDialog : public QDialog {
public:
    explicit CAddUserDialog(QWidget *parent = nullptr);
    void accept() override;

    QString m_userName;

private:
    QLineEdit *m_nameEdit;
};

class CUserAdminCommandDialog : public QDialog {
public:
    explicit CUserAdminCommandDialog(QWidget *parent = nullptr);
    void accept() override;

    QString m_command;
    QString m_parameters;

private:
    QLineEdit *m_commandEdit;
    QLineEdit *m_parametersEdit;
};

class CUserGivePrivilegesDialog : public QDialog {
public:
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 365;

    explicit CUserGivePrivilegesDialog(QWidget *parent = nullptr);
    // Refuses text that is not an integer, or one outside 1..365, with a
    // message; the dialog then stays open with the edit focused.
    void accept() override;

    int m_days = 0;

private:
    QLineEdit *m_daysEdit;
};
