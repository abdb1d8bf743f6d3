/*
 * Builds the web site's address from the configured endpoint and sends every URL opening through
 * one replaceable function, falling back to the desktop's URL handler when none is set.
 */
#include "classic/uikit/weblinks.h"

#include "classic/network/httpget.h"

#include <QDesktopServices>

namespace web {

namespace {
Opener &CurrentOpener()
{
    static Opener opener;
    return opener;
}
} // namespace

QString SiteAddress()
{
    HttpEndpoint endpoint;
    if (!GetWebSiteEndpoint(endpoint))
        return QString();
    QString site = QStringLiteral("http://") + QString::fromStdString(endpoint.host);
    // Port 80 is the http default, so it is left out.
    if (endpoint.port != 80)
        site += QLatin1Char(':') + QString::number(endpoint.port);
    return site;
}

bool Open(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (CurrentOpener())
        return CurrentOpener()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpener(Opener opener)
{
    CurrentOpener() = std::move(opener);
}

} // namespace web
