/*
 * Builds the Report Info form (a transaction ID field, the current user name and three Yes/No
 * questions), then sends the composed text as one private message to kAdminAccount. The Send
 * button reaches accept, which closes the window only when OnOK succeeds. OnOK checks the login
 * and the ID, calls ComposeReport with the three answers read through AnswerOf, and hands the text
 * to the messaging manager. The window deletes itself once closed.
 */
#include "classic/shell/reportinfodialog.h"

#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/messagingmanager.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Plain text, so a name or sentence with markup is shown as typed; word wrap lets the long
// paragraphs follow the window's width.
QLabel *ReportText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A "Yes"/"No" pair of its own, neither chosen at first.
QButtonGroup *Pair(const char *name, QVBoxLayout *layout, QWidget *parent)
{
    // Each question gets its own group, so that its two buttons exclude each other but not the
    // other questions' buttons; the ids are kYes and kNo, which AnswerOf reads back.
    auto *group = new QButtonGroup(parent);
    auto *row = new QHBoxLayout;
    auto *yes = new QRadioButton(QStringLiteral("Yes"), parent);
    // Object names such as suppliedYes and suppliedNo let each button be found by name.
    yes->setObjectName(QString::fromLatin1(name) + QStringLiteral("Yes"));
    auto *no = new QRadioButton(QStringLiteral("No"), parent);
    no->setObjectName(QString::fromLatin1(name) + QStringLiteral("No"));
    group->addButton(yes, CReportInfoDialog::kYes);
    group->addButton(no, CReportInfoDialog::kNo);
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch(1);
    layout->addLayout(row);
    return group;
}

} // namespace

CReportInfoDialog::CReportInfoDialog(QWidget *parent)
    : QDialog(parent), m_transaction(new QLineEdit(this)), m_userName(new QLabel(this))
{
    setObjectName(QStringLiteral("reportInfoDialog"));
    setWindowTitle(QStringLiteral("Report Info"));
    // Qt deletes the dialog once it is closed, so no pointer to it may be kept after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ReportText(
        QStringLiteral("This form is used to report the non-receipt of privileges to a system administrator. "
                       "Please note that payments by eCheck take about three days to resolve, at which time "
                       "your privileges will be activated."),
        this));
    layout->addWidget(ReportText(
        QStringLiteral("Please fill in the following to the best of your ability. The more information you "
                       "provide us with, the faster we'll be able to process your report. Make sure your client "
                       "is connected before you click the \"Send Report\" button. Thanks!"),
        this));

    auto *transaction = new QGroupBox(QStringLiteral("Transaction ID"), this);
    auto *transactionLayout = new QVBoxLayout(transaction);
    transactionLayout->addWidget(ReportText(
        QStringLiteral("What is the payment transaction ID for your donation? (This can be found in the email "
                       "receipt you received from the payment provider after making the donation)"),
        transaction));
    m_transaction->setObjectName(QStringLiteral("transactionId"));
    transactionLayout->addWidget(m_transaction);
    layout->addWidget(transaction);

    auto *check = new QGroupBox(QStringLiteral("Username Check"), this);
    auto *checkLayout = new QVBoxLayout(check);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(ReportText(QStringLiteral("Your current Marlpine username is:"), check));
    m_userName->setObjectName(QStringLiteral("currentUserName"));
    m_userName->setTextFormat(Qt::PlainText);
    nameRow->addWidget(m_userName, 1);
    checkLayout->addLayout(nameRow);
    checkLayout->addWidget(
        ReportText(QStringLiteral("Did you supply your username when you made the donation?"), check));
    m_supplied = Pair("supplied", checkLayout, check);
    checkLayout->addWidget(ReportText(QStringLiteral("If you did supply your username:"), check));
    checkLayout->addWidget(
        ReportText(QStringLiteral("Was it exactly the same as the one shown above? (Please refer to the email receipt "
                                  "you've received from the payment provider for your donation if you are not sure)"),
                   check));
    m_same = Pair("same", checkLayout, check);
    checkLayout->addWidget(
        ReportText(QStringLiteral("Did you use the payment button on the Marlpine webpage AND enter your "
                                  "username on that page?"),
                   check));
    m_webPage = Pair("webPage", checkLayout, check);
    layout->addWidget(check);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *send = buttons->addButton(QStringLiteral("&Send Report"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed 520 wide and only as tall as the layout asks for.
    resize(520, sizeHint().height());
    OnInitDialog();
}

void CReportInfoDialog::OnInitDialog()
{
    LoginManager *login = LoginManager::GetInstance();
    // The name as it is when the window opens; without a login manager the label is left empty.
    m_userName->setText(login ? ui::Ui(login->GetUserName()) : QString());
}

int CReportInfoDialog::AnswerOf(QButtonGroup *group) const
{
    // checkedId gives -1 while neither button is chosen, which maps to kUnanswered, as any other
    // unexpected id does.
    const int id = group->checkedId();
    return id == kYes || id == kNo ? id : kUnanswered;
}

// Example: ID T1, supplied kYes, same unanswered, webPage kNo gives "Privileges problem report:
// Transaction ID: T1. Username was supplied in donation. The username was not supplied through the
// Marlpine webpage. " with a trailing space. The second and third answers count only when the
// first is kYes.
std::string CReportInfoDialog::ComposeReport(const std::string &transactionId, int supplied, int same, int webPage)
{
    std::string report = "Privileges problem report: Transaction ID: " + transactionId + ". ";
    if (supplied == kYes) {
        report += "Username was supplied in donation. ";
        if (same == kYes)
            report += "It was exactly the same as the one used currently. ";
        else if (same == kNo)
            report += "It was not the same as the one used currently. ";
        if (webPage == kYes)
            report += "The marlpine webpage was used to donate, and a username was supplied therein. ";
        else if (webPage == kNo)
            report += "The username was not supplied through the Marlpine webpage. ";
    } else if (supplied == kNo) {
        report += "Username was NOT supplied in donation. ";
    } else {
        // Reached by kUnanswered or by any value other than kYes and kNo.
        report += "Did not specify whether username was supplied in donation. ";
    }
    return report;
}

// Checks in this order and stops at the first failure: not logged in, empty transaction ID, send
// refused. Each failure shows a message box and returns false, so the window keeps what was
// entered.
bool CReportInfoDialog::OnOK()
{
    LoginManager *login = LoginManager::GetInstance();
    if (!login || !login->IsLoggedIn()) {
        ui::MsgOk(QStringLiteral("Please make sure your client is first connected before you try to send this report."),
                  this);
        return false;
    }
    const std::string transaction = ui::Wire(m_transaction->text());
    if (transaction.empty()) {
        ui::MsgOk(QStringLiteral("Your payment transaction ID is required to complete this procedure."), this);
        return false;
    }
    const std::string report = ComposeReport(transaction, AnswerOf(m_supplied), AnswerOf(m_same), AnswerOf(m_webPage));
    MessagingManager *messaging = MessagingManager::GetInstance();
    // A false return from SendPrivateMessage counts the same as a missing messaging manager.
    if (!messaging || !messaging->SendPrivateMessage(kAdminAccount, report)) {
        // Never "sent" when it was not: the user can try again as it stands.
        ui::MsgOk(QStringLiteral("Your report could not be sent. Please make sure your client is connected and try "
                                 "again."),
                  this);
        return false;
    }
    ui::MsgOk(QStringLiteral("Your report has been sent! You will be contacted by a system administrator in due order. "
                             "Thanks!"),
              this);
    return true;
}

// Both the Send button and Enter (Send is the default button) arrive here; Cancel goes to reject
// and closes without any check.
void CReportInfoDialog::accept()
{
    if (OnOK())
        QDialog::accept();
}
