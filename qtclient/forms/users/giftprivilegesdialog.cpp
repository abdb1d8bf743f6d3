/*
 * Builds a small dialog for one target user with a days field and a gift button. The click handler
 * reads the days, refuses zero and offline sends, and otherwise sends the gift to the server and
 * disposes of the dialog.
 */
#include "qtclient/forms/users/giftprivilegesdialog.h"

#include "qtclient/shell/server.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

GiftPrivilegesDialog::GiftPrivilegesDialog(const QString& user, QWidget* parent) : QDialog(parent), m_user(user)
{
    setObjectName(QStringLiteral("GiftPrivilegesDialog"));
    resize(321, 94);
    // The title names the receiver, for instance "Gift Privileges to ned".
    setWindowTitle(tr("Gift Privileges to") + QLatin1Char(' ') + user);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QHBoxLayout(this);
    auto* rows = new QVBoxLayout();
    outer->addLayout(rows);
    auto* first = new QHBoxLayout();
    first->addWidget(new QLabel(tr("Number of days to gift"), this));
    first->addItem(new QSpacerItem(47, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_days = new QLineEdit(this);
    m_days->setObjectName(QStringLiteral("daysEdit"));
    m_days->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_days->setMaximumWidth(60);
    // The mask allows at most four digits, so "12345x" becomes "1234" and the largest gift is 9999
    // days.
    m_days->setInputMask(QStringLiteral("0000"));
    first->addWidget(m_days);
    rows->addLayout(first);
    auto* second = new QHBoxLayout();
    second->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_gift = new QPushButton(tr("Gift"), this);
    m_gift->setObjectName(QStringLiteral("giftButton"));
    second->addWidget(m_gift);
    second->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rows->addLayout(second);
    connect(m_gift, &QPushButton::clicked, this, &GiftPrivilegesDialog::OnGiftClicked);
}

void GiftPrivilegesDialog::OnGiftClicked()
{
    // Blank or "0000" text converts to 0 and is dropped silently, without a message.
    const int days = m_days->text().trimmed().toInt(nullptr, 10);
    if (days <= 0)
        return;
    Server* server = Server::Instance();
    // Offline the server connection would drop the gift without a word, and
    // closing the dialog would tell the user it was made.
    if (!server || !server->IsLoggedIn()) {
        QMessageBox::information(this, windowTitle(), tr("Must be online to gift privileges."), QMessageBox::Ok);
        return;
    }
    server->SendGivePrivilege(m_user, days);
    // The dialog is only destroyed once control returns to the event loop, after this slot
    // finishes.
    deleteLater();
}
