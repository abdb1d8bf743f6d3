// A marker sent through the client's connection to the central server: the
// socket keeps the order, so everything the client wrote before the marker
// has reached the server once the marker has. Shared by every test that
// plays the central server.
#pragma once

#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/quitting.h"
#include "tests/support/qttestsupport.h"

#include <QByteArray>
#include <QString>

namespace servertest {

// The marker as it travels: a ticker for a room no test joins.
inline QByteArray MarkerFrame()
{
    return qttest::Frame(qttest::Bytes().u32(SM_SET_TICKER).str("marker room").str("marker"));
}

// Sends the marker and waits for it in the bytes the server has received
// (appended to as they arrive); takes the marker out and returns what came
// before it. It goes out even while the quitting flag is set, which drops
// every other send; the connection must be logged in.
inline QByteArray ThroughMarker(Server& server, QByteArray& received)
{
    const QByteArray marker = MarkerFrame();
    const bool quitting = g_quitting;
    g_quitting = false;
    server.SendSetTicker(QStringLiteral("marker room"), QStringLiteral("marker"));
    g_quitting = quitting;
    if (!qttest::WaitUntil([&] { return received.contains(marker); }))
        return "no marker after: " + received.toHex();
    const int at = received.indexOf(marker);
    received.remove(at, marker.size());
    return received.left(at);
}

} // namespace servertest
