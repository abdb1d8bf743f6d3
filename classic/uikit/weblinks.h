#pragma once

// Pages of the network's web site and other addresses the client shows in
// the desktop's browser. Every opening goes through one place, so that a
// test (or an automated run) can see the address instead of a browser
// starting.

#include <QString>
#include <QUrl>

#include <functional>

namespace web {

// "http://host[:port]" of the network's web site, empty when none is set up.
QString SiteAddress();

// Opens the address in the desktop's browser, or hands it to the opener set
// for tests; false when nothing could open it.
bool Open(const QUrl &url);

// Null restores the desktop's browser.
using Opener = std::function<bool(const QUrl &)>;
void SetOpener(Opener opener);

} // namespace web
