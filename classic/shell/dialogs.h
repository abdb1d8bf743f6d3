#pragma once

// The small dialogs of the main frame and the command bar: the disclaimer,
// the about box, the first-run user configuration, the login change and
// the privileges status, with the report of a donation that gave none. Each keeps what the user typed when its input is
// refused.

#include <QDialog>

class QLineEdit;

class CDisclaimerDialog : public QDialog {
public:
    explicit CDisclaimerDialog(QWidget *parent = nullptr);
};

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
};

// The account name and password, the password entered twice.
class CUserDialog : public QDialog {
public:
    explicit CUserDialog(QWidget *parent = nullptr);
    void accept() override;

    QString m_userName;
    QString m_password;

private:
    QLineEdit *m_nameEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_verifyEdit;
};

class CChangeLoginInfoDialog : public QDialog {
public:
    explicit CChangeLoginInfoDialog(QWidget *parent = nullptr);

    QString UserName() const;
    QString Password() const;
    QString Verify() const;

private:
    QLineEdit *m_nameEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_verifyEdit;
};

class CPrivilegesStatusDialog : public QDialog {
public:
    CPrivilegesStatusDialog(const QString &text, QWidget *parent = nullptr);
    // "Report privileges problem!": a new report window.
    void OnReport();
};
