// The client's two listening ports on free loopback ports, for the tests and
// benchmarks of the peer layer: free of the test framework.
#pragma once

#include "qtclient/store/globalsettings.h"

#include <QHostAddress>
#include <QTcpServer>

#include <utility>

namespace peertest {

// Sets the plain and the obfuscated listening port to ports the system
// chooses as free on 127.0.0.1, and returns them in that order.
inline std::pair<quint16, quint16> UseFreeListeningPorts()
{
    QTcpServer a;
    QTcpServer b;
    a.listen(QHostAddress::LocalHost, 0);
    b.listen(QHostAddress::LocalHost, 0);
    const std::pair<quint16, quint16> ports{a.serverPort(), b.serverPort()};
    a.close();
    b.close();
    SetGlobalSetting("listening_port", ports.first);
    SetGlobalSetting("obfuscated_listening_port", ports.second);
    return ports;
}

} // namespace peertest
