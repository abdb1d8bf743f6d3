/*
 * Builds the support prompt: a read-only rich-text body above three buttons, each of which ends
 * the dialog through accept(), so the result is Accepted whichever one is pressed. "Take Me
 * There!" opens the web site's log-in page for the stored user name and, like "No, Thanks", asks
 * the popup manager to stop further prompts. "Remind Me Later" changes no setting and leaves the
 * next due time to the manager. The dialog deletes itself on close, so accept() also destroys it.
 */
#include "qtclient/forms/account/supportmarlpinedialog.h"

#include "qtclient/forms/account/supportmarlpinepopupmanager.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/uikit/websitehost.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

SupportMarlpineDialog::SupportMarlpineDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SupportMarlpineDialog"));
    resize(500, 299);
    setMinimumSize(500, 250);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowTitle(tr("Keep Marlpine Alive!"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    textEdit = new QTextBrowser(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    // One centred 10pt paragraph template; filling it with an empty string gives the blank line
    // between the greeting and the body.
    const QString paragraph = QStringLiteral("<p align=\"center\" style=\"font-size:10pt;\">%1</p>");
    textEdit->setHtml(paragraph.arg(tr("Dear Marlpine user,")) + paragraph.arg(QString()) +
                      paragraph.arg(tr("Marlpine is free, and does not show any advertising or include any bundled "
                                       "software. We rely entirely on your support to keep the system alive! As a "
                                       "thank you for supporting us, we offer a number of permanent and temporary "
                                       "perks listed on our donation page.")));
    verticalLayout->addWidget(textEdit);
    takeMeThereButton = new QPushButton(tr("Take Me There!"), this);
    takeMeThereButton->setObjectName(QStringLiteral("takeMeThereButton"));
    verticalLayout->addWidget(takeMeThereButton);
    remindMeLaterButton = new QPushButton(tr("Remind Me Later"), this);
    remindMeLaterButton->setObjectName(QStringLiteral("remindMeLaterButton"));
    verticalLayout->addWidget(remindMeLaterButton);
    noThanksButton = new QPushButton(tr("No, Thanks"), this);
    noThanksButton->setObjectName(QStringLiteral("noThanksButton"));
    verticalLayout->addWidget(noThanksButton);

    connect(takeMeThereButton, &QPushButton::clicked, this, &SupportMarlpineDialog::onTakeMeThere);
    connect(remindMeLaterButton, &QPushButton::clicked, this, &SupportMarlpineDialog::onRemindMeLater);
    connect(noThanksButton, &QPushButton::clicked, this, &SupportMarlpineDialog::onNoThanks);
}

QUrl SupportMarlpineDialog::SupportPageAddress(const QString& username)
{
    // Percent-encoded, so that "&", "#", "+", "%" or blanks in a name stay
    // part of the name.
    return WebSitePage(QStringLiteral("qtlogin.php"), {{QStringLiteral("username"), username}});
}

void SupportMarlpineDialog::onTakeMeThere()
{
    // The user name is read when the button is pressed, not when the dialog was built. An invalid
    // URL, such as the empty one returned when no web site is configured, opens nothing, yet the
    // prompt is still disabled and the dialog still closes.
    const QUrl url = SupportPageAddress(GlobalSetting("username"));
    if (url.isValid())
        QDesktopServices::openUrl(url);
    if (SupportMarlpinePopupManager* manager = SupportMarlpinePopupManager::Instance())
        manager->DisablePopup();
    accept();
}

void SupportMarlpineDialog::onRemindMeLater()
{
    // Nothing is stored here: the manager already moved the due time forward when it showed this
    // dialog.
    accept();
}

void SupportMarlpineDialog::onNoThanks()
{
    if (SupportMarlpinePopupManager* manager = SupportMarlpinePopupManager::Instance())
        manager->DisablePopup();
    accept();
}
