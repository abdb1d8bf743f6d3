/*
 * Shown after a refused log-in. The dialog explains the wrong username/password combination and
 * offers a button that opens the log-in dialog. Both buttons close this dialog as accepted. The
 * log-in button also creates a LoginAsDialog without a parent, shows it, and emits
 * loginAsDialogOpened so that the owner can reach it.
 */
#include "qtclient/forms/account/invalidpassworddialog.h"

#include "qtclient/forms/account/loginasdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

InvalidPasswordDialog::InvalidPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InvalidPasswordDialog"));
    resize(471, 191);
    setWindowTitle(tr("Invalid Username and Password"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    textEdit = new QTextEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    // The text is HTML, which is why the arrow is written as the entity &gt;.
    textEdit->setHtml(
        // Centred in the desktop's own font, which fits the dialog's size.
        QStringLiteral("<p align=\"center\">%1</p>")
            .arg(tr("Login failed due to a wrong username/password combination. If you haven't logged in in a "
                    "while, it's possible your username was recycled and taken by another user. Please try logging "
                    "in with a different username and password using the button below, or via the 'Login As' "
                    "button above the Options-&gt;Login tab.")));
    verticalLayout->addWidget(textEdit);
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    loginAsButton = new QPushButton(tr("Log In with Different Username/Password"), this);
    loginAsButton->setObjectName(QStringLiteral("loginAsButton"));
    horizontalLayout->addWidget(loginAsButton);
    okButton = new QPushButton(tr("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    horizontalLayout->addWidget(okButton);
    verticalLayout->addLayout(horizontalLayout);

    connect(loginAsButton, &QPushButton::clicked, this, &InvalidPasswordDialog::onLoginAsButtonClicked);
    connect(okButton, &QPushButton::clicked, this, &InvalidPasswordDialog::onOkClicked);
}

void InvalidPasswordDialog::onLoginAsButtonClicked(bool)
{
    // This dialog is closed first, then the log-in dialog is opened.
    accept();
    // Without a parent: this dialog may be deleted as it closes, and the
    // log-in dialog must outlive it.
    auto* login = new LoginAsDialog(false, nullptr);
    // No parent will delete it, so it deletes itself when closed.
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    // Emitted after show(), so receivers get a dialog that is already visible.
    emit loginAsDialogOpened(login);
}

void InvalidPasswordDialog::onOkClicked(bool)
{
    accept();
}
