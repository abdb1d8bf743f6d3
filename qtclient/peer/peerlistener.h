// PeerListener: the peer layer's two listening ports (plain and obfuscated)
// and the flood guard that closes them for a while when too many connections
// arrive in too short a time.
//
// It owns the two servers; the messenger takes the pending connections from
// them and identifies them. The listening port settings are chosen and
// repaired here once the client data is loaded.
#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>

#include <deque>
#include <functional>

class QObject;

class PeerListener {
public:
    PeerListener(std::function<qint64()> monotonicMs, std::function<QDateTime()> now);
    PeerListener(const PeerListener&) = delete;
    PeerListener& operator=(const PeerListener&) = delete;

    // monotonicMs: ages and pauses; now: the time stored in the pause setting.
    void SetClock(std::function<qint64()> monotonicMs, std::function<QDateTime()> now);

    // Where the servers bind: any address by default.
    void SetListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    QTcpServer& PlainServer() { return m_plainServer; }
    QTcpServer& ObfuscatedServer() { return m_obfuscatedServer; }
    const QTcpServer& PlainServer() const { return m_plainServer; }
    const QTcpServer& ObfuscatedServer() const { return m_obfuscatedServer; }

    // Whether a port can serve as a listening port: its obfuscated port (one
    // above) must also be a port.
    static bool IsValidListeningPort(int port) { return port >= 1 && port <= 65534; }

    // Picks random ports when none are set, takes a newly chosen port from
    // the setting new_listening_port and repairs a pair that cannot be used.
    static void ChoosePorts();

    // true: both servers listen at the current listening_port and
    // obfuscated_listening_port; false: both close (open connections stay).
    void Enable(bool enable);

    // The flood guard's count of one accepted connection; closes the ports
    // when the limit of the settings is reached.
    void CountIncomingConnection();
    // The flood guard's pause: opens the ports again once it is over, when the
    // user still wants them open.
    void ResumeAfterPause();

    // Closes both servers; their pending connections stop notifying receiver.
    void Shutdown(const QObject* receiver);

private:
    QTcpServer m_plainServer;
    QTcpServer m_obfuscatedServer;
    QHostAddress m_listenAddress = QHostAddress(QHostAddress::Any);
    // Accepted connections counted by the flood guard (monotonic ms, oldest
    // first).
    std::deque<qint64> m_connectionTimes;
    // When the flood guard closed the ports (monotonic ms), or -1.
    qint64 m_portsPausedAtMs = -1;
    std::function<qint64()> m_monotonicMs;
    std::function<QDateTime()> m_now;
};
