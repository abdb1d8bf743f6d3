/*
 * Asks for a chat room name in a small OK/Cancel dialog. While the name is empty, the dialog shows
 * a message and stays open. An accepted dialog leaves the name in m_name.
 */
#include "classic/views/createchatroomdialog.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CCreateChatroomDialog::CCreateChatroomDialog(QWidget *parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("createChatroomDialog"));
    setWindowTitle(QStringLiteral("Create Chatroom"));
    m_edit->setObjectName(QStringLiteral("roomName"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Chatroom Name:"), this));
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void CCreateChatroomDialog::accept()
{
    // Taken exactly as typed: blanks alone are a name too.
    std::string name = ui::Wire(m_edit->text());
    // Only an empty conversion is refused; after the message the dialog stays open so the user can
    // type again.
    if (name.empty()) {
        ui::MsgOk(QStringLiteral("Please specify chatroom name."), this);
        return;
    }
    // m_name changes only when a name is accepted, so a cancelled dialog leaves it as it was.
    m_name = name;
    QDialog::accept();
}
