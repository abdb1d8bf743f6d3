/*
 * Builds a fixed-size dialog with a name field, a read-only status line and an add button, and
 * asks the server whether the typed name exists. The click handler checks the name locally,
 * remembers it in m_pending and locks the inputs. The response handler unlocks them and marks the
 * user as listed only when the answer is for that same pending name.
 */
#include "qtclient/forms/users/adduserdialog.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

AddUserDialog::AddUserDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddUserDialog"));
    resize(292, 188);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(tr("Add User"));
    // The dialog deletes itself once closed, so callers must not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QHBoxLayout(this);
    auto* rows = new QVBoxLayout();
    outer->addLayout(rows);
    auto* label = new QLabel(tr("User name:"), this);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows->addWidget(label);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("userNameEdit"));
    rows->addWidget(m_name);
    rows->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_status = new QLineEdit(this);
    m_status->setObjectName(QStringLiteral("statusEdit"));
    // Disabled and read-only: the field only shows messages and never takes input.
    m_status->setEnabled(false);
    m_status->setReadOnly(true);
    rows->addWidget(m_status);
    rows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_add = new QPushButton(tr("Add User"), this);
    m_add->setObjectName(QStringLiteral("addUserButton"));
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_add->setMaximumHeight(23);
    buttons->addWidget(m_add);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rows->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &AddUserDialog::OnAddUserClicked);
    // Responses are only wired up if a server exists when the dialog is built; a server made later
    // never reaches this dialog.
    if (Server* server = Server::Instance())
        connect(server, &Server::AddUserResponse, this, &AddUserDialog::OnAddUserResponse);
}

// While a request is out the name cannot be edited and the button cannot send a second one.
void AddUserDialog::SetWaiting(bool waiting)
{
    m_name->setReadOnly(waiting);
    m_add->setEnabled(!waiting);
}

void AddUserDialog::OnAddUserClicked()
{
    // The name is trimmed, so "  ned " is sent and stored as "ned".
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_status->setText(tr("User name must not be empty."));
        return;
    }
    Server* server = Server::Instance();
    if (!server || !server->IsLoggedIn()) {
        m_status->setText(QStringLiteral("Must be online to add a user to your list."));
        return;
    }
    // A user already on the list is refused locally, with no round trip to the server.
    const Item user = DataStore::Instance().GetType("user").FindItem(name);
    if (user && user.Has("in_user_list")) {
        m_status->setText(tr("User already in list."));
        return;
    }
    m_status->setText(QStringLiteral("Adding user..."));
    SetWaiting(true);
    // Remembered so that the response for this exact name can be told apart from others.
    m_pending = name;
    server->SendAddUser(name);
}

void AddUserDialog::OnAddUserResponse(QString i_user, bool i_exists)
{
    // Answers for another name, or arriving when nothing is pending, are ignored and leave the
    // inputs locked or unlocked as they were.
    if (m_pending.isEmpty() || i_user != m_pending)
        return;
    SetWaiting(false);
    m_pending.clear();
    if (i_exists) {
        // Only a confirmed name gets the in_user_list mark.
        DataStore::Instance().GetType("user").GetItem(i_user).Ensure("in_user_list");
        m_status->setText(tr("User added to list."));
    } else {
        m_status->setText(tr("User name does not exist."));
    }
}
