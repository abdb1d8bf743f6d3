/*
 * Builds addresses on the network's web site from a host taken from MARLPINE_WEB_HOST, else the
 * build default. WebSitePage assembles each URL, and IsWebSiteAddress matches other URLs against
 * one built from it.
 */
#include "qtclient/uikit/websitehost.h"

#include <QByteArray>
#include <QtGlobal>

#ifndef MARLPINE_DEFAULT_WEB_HOST
#define MARLPINE_DEFAULT_WEB_HOST ""
#endif

QString WebSiteHost()
{
    const QByteArray fromEnvironment = qgetenv("MARLPINE_WEB_HOST");
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment).trimmed();
    return QString::fromUtf8(MARLPINE_DEFAULT_WEB_HOST).trimmed();
}

QUrl WebSitePage(const QString& page, const QList<WebQueryItem>& query)
{
    const QString host = WebSiteHost();
    if (host.isEmpty())
        return QUrl();
    QUrl url(QStringLiteral("http://") + host + QLatin1Char('/'), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    url.setPath(QLatin1Char('/') + page);
    QByteArray encoded;
    // Each key and value is percent-encoded in full, so ("q", "a&b") becomes q=a%26b.
    for (const WebQueryItem& item : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    if (!encoded.isEmpty())
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

bool IsWebSiteAddress(const QUrl& url)
{
    const QUrl site = WebSitePage(QString());
    const QString scheme = url.scheme().toLower();
    // Only scheme and host are compared, ignoring case; the port is not.
    return site.isValid() && url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.host().compare(site.host(), Qt::CaseInsensitive) == 0;
}
