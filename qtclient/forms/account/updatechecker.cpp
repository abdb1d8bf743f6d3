#include "qtclient/forms/account/updatechecker.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/uikit/websitehost.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const char* const kTooLarge = "marlpine_too_large";

// One line of the version file: up to its line feed, cut at a NUL, trimmed,
// read byte for byte as Latin-1.
QString ReadLine(QIODevice& file)
{
    QByteArray line = file.readLine();
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    return QString::fromLatin1(line).trimmed();
}

} // namespace

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent), m_manager(this) {}

void UpdateChecker::ConnectSignals(Server* server)
{
    if (server)
        connect(server, &Server::Connected, this, &UpdateChecker::OnConnectedToServer);
    connect(&m_manager, &QNetworkAccessManager::finished, this, &UpdateChecker::OnRequestFinished);
}

void UpdateChecker::OnConnectedToServer()
{
    RequestVersionFile();
}

void UpdateChecker::RequestVersionFile()
{
    if (m_requestMade)
        return;
    m_requestMade = true;
    const QUrl url = WebSitePage(QStringLiteral("qtversion.txt"));
    // Without a configured web site there is nothing to ask.
    if (!url.isValid())
        return;
    QNetworkReply* reply = m_manager.get(QNetworkRequest(url));
    // The file is a few lines; a reply that announces or brings more is cut
    // off as soon as it does. The buffer holds no more than that, and the
    // checks follow every header and every piece of data as it comes (the
    // progress signal comes at most every tenth of a second, by when a fast
    // reply has arrived whole).
    reply->setReadBufferSize(kMaxReplyBytes + 1);
    const auto cutIfTooLarge = [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > kMaxReplyBytes || (length.isValid() && length.toLongLong() > kMaxReplyBytes)) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, cutIfTooLarge);
    connect(reply, &QIODevice::readyRead, reply, cutIfTooLarge);
}

UpdateChecker::Offer UpdateChecker::Parse(QIODevice& file, qint64 runningBuild, qint64 skippedBuild)
{
    Offer offer;
    offer.build = ReadLine(file).toLongLong();
    if (offer.build <= runningBuild || offer.build <= skippedBuild)
        return offer;
    const QString base = ReadLine(file);
    if (base.isEmpty())
        return offer;
    const QString installer = ReadLine(file);
    if (installer.isEmpty())
        return offer;
    while (!file.atEnd())
        offer.description.append(ReadLine(file));
    offer.downloadLink = base + QStringLiteral("/Windows/") + installer + QStringLiteral(".exe");
    offer.valid = true;
    return offer;
}

void UpdateChecker::OnRequestFinished(QNetworkReply* ip_reply)
{
    // A failed request reads as empty and so offers nothing; so does one
    // that was too large.
    QByteArray bytes = ip_reply->read(kMaxReplyBytes + 1);
    if (bytes.size() > kMaxReplyBytes || ip_reply->property(kTooLarge).toBool())
        bytes.clear();
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const Offer offer = Parse(file, kRunningBuild, GlobalSetting("skip_version").toLongLong());
    ip_reply->deleteLater();
    if (offer.valid)
        emit NewVersion(offer.build, offer.downloadLink, offer.description);
}
