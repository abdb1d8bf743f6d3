/*
 * Sets the account's username and password and connects with them. The dialog is pre-filled from
 * the username and password settings, and on the first run it is titled "Set Username/Password".
 * Login stores both trimmed values as settings and asks the server instance to connect. If either
 * field is empty, nothing is stored and the dialog stays open.
 */
#include "qtclient/forms/account/loginasdialog.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/globalsettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginAsDialog::LoginAsDialog(bool firstRun, QWidget* parent) : QDialog(parent), m_firstRun(firstRun)
{
    setObjectName(QStringLiteral("LoginAsDialog"));
    resize(275, 103);
    setWindowTitle(tr("Login As..."));

    auto* verticalLayout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(tr("Username"), this), 0, 0);
    usernameEdit = new QLineEdit(this);
    usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    grid->addWidget(usernameEdit, 0, 1);
    grid->addWidget(new QLabel(tr("Password"), this), 1, 0);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    // The password is a secret: typed behind bullets, never shown in clear.
    passwordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(passwordEdit, 1, 1);
    verticalLayout->addLayout(grid);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    loginButton = new QPushButton(tr("Login"), this);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    // The default button, so pressing Enter in either field logs in.
    loginButton->setDefault(true);
    buttons->addWidget(loginButton);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancelButton);
    verticalLayout->addLayout(buttons);

    usernameEdit->setText(GlobalSetting("username"));
    // The stored password is filled in too, but it is shown only as bullets.
    passwordEdit->setText(GlobalSetting("password"));
    if (m_firstRun)
        setWindowTitle(tr("Set Username/Password"));

    connect(loginButton, &QPushButton::clicked, this, &LoginAsDialog::OnLoginClicked);
    connect(cancelButton, &QPushButton::clicked, this, &LoginAsDialog::OnCancelClicked);
    usernameEdit->setFocus();
}

void LoginAsDialog::OnLoginClicked()
{
    const QString username = usernameEdit->text().trimmed();
    const QString password = passwordEdit->text().trimmed();
    // Both fields are needed; blanks alone count as empty after trimming, and nothing is saved.
    if (username.isEmpty() || password.isEmpty())
        return;
    // Saved as UTF-8 before Connect is called.
    SetGlobalSetting("username", username.toUtf8());
    SetGlobalSetting("password", password.toUtf8());
    // With no server instance the values are still saved, but no connection is started and the
    // dialog closes anyway.
    if (Server* server = Server::Instance())
        server->Connect();
    accept();
}

void LoginAsDialog::OnCancelClicked()
{
    reject();
}
