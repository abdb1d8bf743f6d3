// The network's web site: its host comes from the environment variable
// MARLPINE_WEB_HOST (host or host:port), else from the build's default.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Empty when neither the environment nor the build names a host.
QString WebSiteHost();
// A query key and its value, as the user typed or the server sent it.
using WebQueryItem = QPair<QString, QString>;
// http://<host>/<page>?<key>=<value>&..., every key and value percent-encoded
// (so "&", "#", "+" and "%" in a value stay part of it); an invalid URL when no
// host is configured.
QUrl WebSitePage(const QString& page, const QList<WebQueryItem>& query = {});
// Whether the address is a web page (http or https) on the network's own web
// site host; false when no host is configured.
bool IsWebSiteAddress(const QUrl& url);
