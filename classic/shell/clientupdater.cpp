/*
 * Offers a newer client by showing the announced changes in a dialog and, on acceptance, opening
 * the web site's download page. IsNewer compares a reported version against this client's.
 * OfferUpdate returns false whatever the answer, so callers carry on as usual.
 */
#include "classic/shell/clientupdater.h"

#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/uikit/weblinks.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
ClientUpdater *g_updater = nullptr;
}

CUpdateClientDialog::CUpdateClientDialog(const QString &changes, const QString &downloadPage, QWidget *parent)
    : QDialog(parent), m_changes(new QTextEdit(this))
{
    setObjectName(QStringLiteral("updateClientDialog"));
    setWindowTitle(QStringLiteral("Update client?"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("updateText"));
    // Plain text shows the download page address literally rather than as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(QStringLiteral("There's a newer version of the client that contains the fixes and improvements "
                                 "listed below. Would you like to open its download page now?") +
                  (downloadPage.isEmpty() ? QString() : QStringLiteral("\nIt can be downloaded from ") + downloadPage));
    layout->addWidget(text);
    m_changes->setObjectName(QStringLiteral("changeList"));
    m_changes->setReadOnly(true);
    // The page's text, never its markup.
    m_changes->setPlainText(changes);
    layout->addWidget(m_changes, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *yes = buttons->addButton(QStringLiteral("Yes"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("yesButton"));
    // Yes is the default button, so Enter accepts.
    yes->setDefault(true);
    buttons->addButton(QStringLiteral("Maybe later..."), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("laterButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 300);
}

ClientUpdater::ClientUpdater()
{
    // The last updater constructed becomes the instance; the destructor clears it only if it still
    // is this one.
    g_updater = this;
}

ClientUpdater::~ClientUpdater()
{
    if (g_updater == this)
        g_updater = nullptr;
}

ClientUpdater *ClientUpdater::GetInstance()
{
    return g_updater;
}

bool ClientUpdater::IsNewer(int version, int minorVersion)
{
    // The major number decides unless it is equal; then the minor one does. Against 156.1, both
    // 157.0 and 156.2 are newer, while 156.1 and 155.9 are not.
    return version > static_cast<int>(LoginManager::kClientVersion) ||
           (version == static_cast<int>(LoginManager::kClientVersion) &&
            minorVersion > static_cast<int>(LoginManager::kClientMinorVersion));
}

QString ClientUpdater::DownloadPage()
{
    const QString site = web::SiteAddress();
    // An empty site gives an empty page, which hides the dialog's download line and skips opening
    // a browser.
    return site.isEmpty() ? QString() : site + QStringLiteral("/download/");
}

bool ClientUpdater::OfferUpdate()
{
    LoginManager *login = LoginManager::GetInstance();
    // Without a login manager the dialog shows an empty change list.
    const QString changes = login ? ui::Ui(login->GetNewestVersionChanges()) : QString();
    const QString page = DownloadPage();
    CUpdateClientDialog dialog(changes, page);
    if (ui::ExecDialog(&dialog) != QDialog::Accepted)
        return false;
    // The installer named by the version page comes over plain HTTP and
    // could be anything: it is neither fetched nor started. The user gets
    // the new client from the download page.
    if (!page.isEmpty())
        web::Open(QUrl(page));
    // Both answers give false.
    return false;
}
