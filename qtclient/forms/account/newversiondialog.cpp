#include "qtclient/forms/account/newversiondialog.h"

#include "qtclient/forms/account/updatechecker.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/uikit/websitehost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLineEdit* VersionEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setMaximumWidth(100);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

} // namespace

NewVersionDialog::NewVersionDialog(qint64 version, const QString& downloadLink, const QStringList& description,
                                   QWidget* parent)
    : QDialog(parent), m_version(version), m_downloadLink(downloadLink)
{
    setObjectName(QStringLiteral("NewVersionDialog"));
    resize(429, 305);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* verticalLayout = new QVBoxLayout(this);
    auto* currentRow = new QHBoxLayout();
    currentRow->addWidget(new QLabel(tr("Currently Using"), this));
    currentVersionEdit = VersionEdit("currentVersionEdit", this);
    currentRow->addWidget(currentVersionEdit);
    verticalLayout->addLayout(currentRow);
    auto* newRow = new QHBoxLayout();
    newRow->addWidget(new QLabel(tr("Newest Available"), this));
    newVersionEdit = VersionEdit("newVersionEdit", this);
    newRow->addWidget(newVersionEdit);
    verticalLayout->addLayout(newRow);
    descriptionEdit = new QTextEdit(this);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setReadOnly(true);
    verticalLayout->addWidget(descriptionEdit);
    auto* buttons = new QHBoxLayout();
    skipButton = new QPushButton(tr("Skip this version"), this);
    skipButton->setObjectName(QStringLiteral("skipButton"));
    buttons->addWidget(skipButton);
    downloadButton = new QPushButton(tr("Download"), this);
    downloadButton->setObjectName(QStringLiteral("downloadButton"));
    buttons->addWidget(downloadButton);
    verticalLayout->addLayout(buttons);

    setWindowTitle(tr("MarlpineQt Update"));
    currentVersionEdit->setText(BuildText(UpdateChecker::kRunningBuild));
    newVersionEdit->setText(BuildText(version));
    // 100 pixels unless the font needs more to show a whole build; both
    // fields get the same width so that they line up.
    int needed = 100;
    for (QLineEdit* edit : {currentVersionEdit, newVersionEdit}) {
        const QFontMetrics metrics = edit->fontMetrics();
        needed = qMax(needed, metrics.horizontalAdvance(edit->text()) + 2 * metrics.averageCharWidth() + 8);
    }
    for (QLineEdit* edit : {currentVersionEdit, newVersionEdit}) {
        edit->setFixedWidth(needed);
        edit->setCursorPosition(0);
    }
    descriptionEdit->setUpdatesEnabled(false);
    // The description comes from the network: each entry is one plain-text
    // paragraph.
    for (const QString& entry : description)
        descriptionEdit->append(entry.toHtmlEscaped());
    descriptionEdit->setUpdatesEnabled(true);
    descriptionEdit->moveCursor(QTextCursor::Start);
    descriptionEdit->ensureCursorVisible();

    connect(downloadButton, &QPushButton::clicked, this, &NewVersionDialog::OnDownloadButtonClicked);
    connect(skipButton, &QPushButton::clicked, this, &NewVersionDialog::OnSkipButtonClicked);
}

QString NewVersionDialog::BuildText(qint64 build)
{
    return tr("Build %1/%2/%3").arg((build % 10000) / 100).arg(build % 100).arg(build / 10000);
}

void NewVersionDialog::OnDownloadButtonClicked()
{
    // The link came over plain HTTP: it is only ever shown in the desktop's
    // browser, and only when it is a page of the network's own web site;
    // nothing is run from here.
    const QUrl url(m_downloadLink, QUrl::StrictMode);
    if (IsBrowserAddress(url))
        QDesktopServices::openUrl(url);
    // Leave through the normal shut-down, which saves the client data.
    QCoreApplication::exit(0);
}

bool NewVersionDialog::IsBrowserAddress(const QUrl& url)
{
    return IsWebSiteAddress(url);
}

void NewVersionDialog::OnSkipButtonClicked()
{
    SetGlobalSetting("skip_version", m_version);
    close();
}
