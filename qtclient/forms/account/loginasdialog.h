// The account's user name and password: stored as settings, then a
// connection is started. The first-run form only differs in its title.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class LoginAsDialog : public QDialog {
    Q_OBJECT
public:
    // firstRun chooses the title "Set Username/Password".
    explicit LoginAsDialog(bool firstRun, QWidget* parent = nullptr);

public slots:
    void OnLoginClicked();
    void OnCancelClicked();

private:
    bool m_firstRun = false;
    QLineEdit* usernameEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
