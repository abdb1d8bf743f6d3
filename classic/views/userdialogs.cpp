/*
 * Builds three small modal dialogs from line edits and a shared OK/Cancel box. Each keeps what was
 * typed in public fields once OK is accepted. Each constructor lays out labels and edits, and each
 * accept() override copies the edit texts into its fields before calling QDialog::accept. The
 * privileges dialog first checks its number and stays open on bad input. Cancel leaves the fields
 * as they were.
 */
#include "classic/views/userdialogs.h"

#include "classic/platform/modal.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box's accepted signal is wired to QDialog::accept through a pointer to a virtual member, so
// each dialog's own accept() override runs; OK is the default button, so Enter in an edit accepts.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The object name lets the edit be found by name, for instance with findChild.
QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

CAddUserDialog::CAddUserDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAddUserDialog"));
    setWindowTitle(QStringLiteral("Add User"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("User to Add:"), this));
    m_nameEdit = Edit(this, "userEdit");
    layout->addWidget(m_nameEdit);
    layout->addWidget(OkCancel(this));
}

void CAddUserDialog::accept()
{
    // Taken as typed: whoever asked decides what an empty name means.
    m_userName = m_nameEdit->text();
    QDialog::accept();
}

CUserAdminCommandDialog::CUserAdminCommandDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CUserAdminCommandDialog"));
    setWindowTitle(QStringLiteral("Admin command"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Admin command:"), this), 0, 0);
    m_commandEdit = Edit(this, "commandEdit");
    layout->addWidget(m_commandEdit, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Parameters:"), this), 1, 0);
    m_parametersEdit = Edit(this, "parametersEdit");
    layout->addWidget(m_parametersEdit, 1, 1);
    layout->addWidget(OkCancel(this), 2, 0, 1, 2);
}

void CUserAdminCommandDialog::accept()
{
    m_command = m_commandEdit->text();
    m_parameters = m_parametersEdit->text();
    QDialog::accept();
}

// Frameless, so it has no title bar; the edit starts with the current m_days, which is 0 on a new
// dialog and is refused by accept() until changed.
CUserGivePrivilegesDialog::CUserGivePrivilegesDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CUserGivePrivilegesDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Number of days to give:"), this));
    m_daysEdit = Edit(this, "daysEdit");
    m_daysEdit->setText(QString::number(m_days));
    layout->addWidget(m_daysEdit);
    layout->addWidget(OkCancel(this));
}

void CUserGivePrivilegesDialog::accept()
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 30 " gives 30; empty text, "3.5" or "ten" leave ok
    // false.
    const int days = m_daysEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::MsgOk(QStringLiteral("Please enter an integer."), this);
        m_daysEdit->setFocus();
        return;
    }
    if (days < kMinDays || days > kMaxDays) {
        ui::MsgOk(QStringLiteral("Please enter an integer between %1 and %2.").arg(kMinDays).arg(kMaxDays), this);
        m_daysEdit->setFocus();
        return;
    }
    // m_days changes only here, so a refused value or Cancel keeps the earlier one; 0 and 366 both
    // fail the range test above.
    m_days = days;
    QDialog::accept();
}
