/*
 * Takes a new password and sends it to the server as a change request; the dialog itself stores
 * nothing. An empty entry does nothing and leaves the dialog open. Any other entry closes it as
 * accepted, whether or not a server instance was there to send it to.
 */
#include "qtclient/forms/account/changepassworddialog.h"

#include "qtclient/shell/server.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    resize(322, 77);
    setWindowTitle(tr("Change Password"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label_3 = new QLabel(tr("New Password:"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    horizontalLayout->addWidget(label_3);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    // A secret: never shown in clear on the screen.
    passwordEdit->setEchoMode(QLineEdit::Password);
    horizontalLayout->addWidget(passwordEdit);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(tr("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    horizontalLayout_2->addWidget(okButton);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout_2->addWidget(cancelButton);
    verticalLayout->addLayout(horizontalLayout_2);

    connect(okButton, &QPushButton::clicked, this, &ChangePasswordDialog::OnOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChangePasswordDialog::OnCancelClicked);
}

void ChangePasswordDialog::OnOkClicked()
{
    // Surrounding blanks are cut, so "  abc " sends "abc" and an entry of blanks only counts as
    // empty.
    const QString password = passwordEdit->text().trimmed();
    if (password.isEmpty())
        return;
    // With no server instance nothing is sent, and the dialog still closes below.
    if (Server* server = Server::Instance())
        server->SendChangePassword(password);
    accept();
}

void ChangePasswordDialog::OnCancelClicked()
{
    // Closes without sending anything.
    reject();
}
