/*
 * A dialog that takes a room name and a private flag and asks the server to join that room. The
 * last dialog made is kept in s_instance. A click does nothing when the name is empty after
 * trimming, and it shows a notice when there is no logged-in server. Otherwise it sends the join
 * and deletes the dialog later.
 */
#include "qtclient/forms/chat/createroomdialog.h"

#include "qtclient/shell/server.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CreateRoomDialog* CreateRoomDialog::s_instance = nullptr;

CreateRoomDialog::CreateRoomDialog(QWidget* parent) : QDialog(parent)
{
    // Each constructor overwrites this; the destructor clears it only while it still names this
    // dialog.
    s_instance = this;
    setObjectName(QStringLiteral("CreateRoomDialog"));
    resize(296, 126);
    setWindowTitle(tr("Create Room"));
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout();
    outer->addLayout(column);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("roomNameEdit"));
    column->addWidget(m_name);
    m_private = new QCheckBox(tr("Create private room"), this);
    m_private->setObjectName(QStringLiteral("privateCheckBox"));
    column->addWidget(m_private);
    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_button = new QPushButton(tr("Create/Enter Room"), this);
    m_button->setObjectName(QStringLiteral("createButton"));
    buttons->addWidget(m_button);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(buttons);
    connect(m_button, &QPushButton::clicked, this, &CreateRoomDialog::OnButtonClicked);
}

CreateRoomDialog::~CreateRoomDialog()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void CreateRoomDialog::OnButtonClicked()
{
    // A name of only blanks counts as empty, and the dialog stays open without a word.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    // Offline the request would be dropped without a word, and the dialog
    // would close as if the room were on its way; it stays with the name.
    Server* server = Server::Instance();
    if (!server || !server->IsLoggedIn()) {
        QMessageBox::information(this, windowTitle(), tr("Must be online to create or enter a room."), QMessageBox::Ok);
        return;
    }
    // The private box is read at the moment of the click. deleteLater is used rather than delete
    // because this runs inside the button's clicked signal; the destructor then clears s_instance.
    server->SendJoinRoom(name, m_private->isChecked());
    deleteLater();
}
