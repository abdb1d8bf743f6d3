/*
 * Builds the shell's small modal dialogs from three helpers: wrapped plain-text labels, named line
 * edits, and a button box wired to accept and reject. CUserDialog checks its fields in accept and
 * stays open on a refusal, so the user's typing survives. CChangeLoginInfoDialog only exposes its
 * fields and leaves the checking to its caller. CPrivilegesStatusDialog shows read-only text and
 * can open a separate report window.
 */
#include "classic/shell/dialogs.h"

#include "classic/platform/modal.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/reportinfodialog.h"
#include "classic/uikit/resources.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *Text(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text format shows any markup characters in a message exactly as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLineEdit *Edit(const char *name, bool password, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The object name lets other code find the edit by name.
    edit->setObjectName(QString::fromLatin1(name));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QDialogButtonBox *Buttons(QDialog *dialog, const QString &ok, const QString &cancel)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *okButton = box->addButton(ok, QDialogButtonBox::AcceptRole);
    // OK is the default button, so pressing Enter accepts.
    okButton->setDefault(true);
    okButton->setObjectName(QStringLiteral("okButton"));
    // An empty cancel text gives an OK-only box, as the about and privileges dialogs use.
    if (!cancel.isEmpty())
        box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    // Because accept is virtual, connecting through &QDialog::accept still runs an override such
    // as CUserDialog::accept, with its checks.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

CDisclaimerDialog::CDisclaimerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("disclaimerDialog"));
    setWindowTitle(QStringLiteral("Marlpine NTK!!"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text(QStringLiteral("the marlpine web site is the only official download site for the client. "
                                          "sites that ask you to pay for the client or to "
                                          "receive support (which nobody gives officially, not even us). if you've "
                                          "been victimized by one of those, we are truly sorry."),
                           this));
    layout->addWidget(Text(QStringLiteral("marlpine is highly experimental software and is likely to always remain "
                                          "so. features are added, removed and broken on a weekly basis and for us "
                                          "it's as much an opportunity to fool around with code as it is work, if "
                                          "not much more so."),
                           this));
    layout->addWidget(Text(QStringLiteral("by using this sofware you acknowledge that you expect absolutely nothing "
                                          "worthwhile."),
                           this));
    // "Fine" accepts and "Not Fine" rejects, so the caller tells them apart by the exec result.
    layout->addWidget(Buttons(this, QStringLiteral("Fine"), QStringLiteral("Not Fine")));
    resize(460, 260);
}

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Marlpine"));
    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    // The resource icon is drawn at 32x32.
    icon->setPixmap(res::Icon(103).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(Text(QStringLiteral("marlpine version 156v"), this));
    layout->addWidget(Text(QStringLiteral("Thanks to everyone who keeps the network running."), this));
    layout->addWidget(Buttons(this, QStringLiteral("OK"), QString()));
}

CUserDialog::CUserDialog(QWidget *parent)
    : QDialog(parent), m_nameEdit(Edit("userName", false, this)), m_passwordEdit(Edit("password", true, this)),
      m_verifyEdit(Edit("verifyPassword", true, this))
{
    setObjectName(QStringLiteral("userDialog"));
    setWindowTitle(QStringLiteral("User Configuration"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text(QStringLiteral("Please select your Marlpine username and password:"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), m_nameEdit);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    form->addRow(QStringLiteral("Verify Password:"), m_verifyEdit);
    layout->addLayout(form);
    layout->addWidget(Buttons(this, QStringLiteral("OK"), QStringLiteral("Cancel")));
}

void CUserDialog::accept()
{
    const QString name = m_nameEdit->text();
    const QString password = m_passwordEdit->text();
    // Checks run in order: name, then password, then the match. The first failure shows a message
    // and returns without accepting, so the dialog stays open with its fields intact.
    if (name.isEmpty()) {
        ui::MsgOk(QStringLiteral("Please fill in the user name field."), this);
        return;
    }
    if (password.isEmpty()) {
        ui::MsgOk(QStringLiteral("Please fill in the password field."), this);
        return;
    }
    if (password != m_verifyEdit->text()) {
        ui::MsgOk(QStringLiteral("Passwords do not match, please reenter."), this);
        return;
    }
    // The fields are stored only once every check passes, so m_userName and m_password stay empty
    // after a cancel.
    m_userName = name;
    m_password = password;
    QDialog::accept();
}

CChangeLoginInfoDialog::CChangeLoginInfoDialog(QWidget *parent)
    : QDialog(parent), m_nameEdit(Edit("userName", false, this)), m_passwordEdit(Edit("password", true, this)),
      m_verifyEdit(Edit("verifyPassword", true, this))
{
    setObjectName(QStringLiteral("changeLoginInfoDialog"));
    setWindowTitle(QStringLiteral("Change Login Info"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("User Name:"), m_nameEdit);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    form->addRow(QStringLiteral("Verify Password:"), m_verifyEdit);
    // No checks are made here; OnLoginAs validates the fields after exec returns.
    form->addRow(Buttons(this, QStringLiteral("OK"), QStringLiteral("Cancel")));
}

QString CChangeLoginInfoDialog::UserName() const
{
    // The getters read the edits' current text, so they stay valid after exec returns, for as long
    // as the dialog exists.
    return m_nameEdit->text();
}

QString CChangeLoginInfoDialog::Password() const
{
    return m_passwordEdit->text();
}

QString CChangeLoginInfoDialog::Verify() const
{
    return m_verifyEdit->text();
}

CPrivilegesStatusDialog::CPrivilegesStatusDialog(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("privilegesStatusDialog"));
    setWindowTitle(QStringLiteral("Privileges Status"));
    auto *layout = new QVBoxLayout(this);
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(QStringLiteral("privilegesText"));
    // Read-only, but the text can still be selected and copied.
    edit->setReadOnly(true);
    layout->addWidget(edit);
    QDialogButtonBox *buttons = Buttons(this, QStringLiteral("OK"), QString());
    QPushButton *report =
        buttons->addButton(QStringLiteral("Report privileges problem!"), QDialogButtonBox::ActionRole);
    report->setObjectName(QStringLiteral("reportButton"));
    // Not auto-default, so Enter presses OK rather than opening a report.
    report->setAutoDefault(false);
    connect(report, &QPushButton::clicked, this, [this] { OnReport(); });
    layout->addWidget(buttons);
    // The height is four times one line edit's size hint.
    resize(420, edit->sizeHint().height() * 4);
}

void CPrivilegesStatusDialog::OnReport()
{
    // A window of its own beside the main window; this one stays open.
    auto *report = new CReportInfoDialog(CMainFrame::GetInstance());
    // Qt::Window makes the report a top-level window even though it has a parent. That parent is
    // the main frame, which keeps owning the report after this dialog closes.
    report->setWindowFlag(Qt::Window);
    report->show();
}
