// PeerListener: the peer layer's two listening ports (plain and obfuscated)
// and the flood guard that closes them for a while when too many connections
// arrive in too short a time.
//
// It owns the two servers and accepts their connections itself, handing each
// to the messenger, which identifies it. An accept that fails for want of
// descriptors (or memory) would fail again at once while the connection
// waits: the listener then rests, taking no connection on either port for
// kAcceptRestMs, and tries again. The listening port settings are chosen and
// repaired here once the client data is loaded.
#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <deque>
#include <functional>

class QObject;
class QTcpSocket;

class PeerListener {
public:
    // How long the listener rests after an accept failed for want of
    // descriptors.
    static constexpr int kAcceptRestMs = 250;
    // Connections taken from one port per notification; more wait for the
    // next turn of the event loop.
    static constexpr int kAcceptsPerTurn = 32;

    // The result of one accept on a listening descriptor: the new
    // connection's descriptor, or -1 and the errno value.
    struct AcceptResult {
        int descriptor = -1;
        int error = 0;
    };
    using AcceptFunction = std::function<AcceptResult(int listeningDescriptor)>;
    // Receives each accepted connection, a socket whose parent is the server
    // it came from; obfuscated for the obfuscated port.
    using ConnectionHandler = std::function<void(QTcpSocket* socket, bool obfuscated)>;

    // accept: the system's accept (SystemAccept) in the program.
    PeerListener(std::function<qint64()> monotonicMs, std::function<QDateTime()> now, AcceptFunction accept,
                 ConnectionHandler onConnection);
    ~PeerListener();

    // accept4 on the descriptor: non-blocking, closed on exec.
    static AcceptResult SystemAccept(int listeningDescriptor);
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

    // Whether the listener rests after a failed accept, and the end of the
    // rest (the rest timer's slot): both ports take connections again.
    bool IsResting() const { return m_restTimer.isActive(); }
    const QTimer& RestTimer() const { return m_restTimer; }
    void EndRest();

private:
    struct Port {
        QTcpServer* server;
        bool obfuscated;
        // Ours, in place of the server's own notifier (which never reports
        // a failed accept and polls again at once).
        QPointer<QSocketNotifier> notifier;
    };
    void StartAccepting(Port& port);
    void StopAccepting(Port& port);
    void AcceptPending(Port& port);
    void Rest(int error);

    QTcpServer m_plainServer;
    QTcpServer m_obfuscatedServer;
    Port m_ports[2] = {{&m_plainServer, false, {}}, {&m_obfuscatedServer, true, {}}};
    AcceptFunction m_accept;
    ConnectionHandler m_onConnection;
    QTimer m_restTimer;
    QHostAddress m_listenAddress = QHostAddress(QHostAddress::Any);
    // Accepted connections counted by the flood guard (monotonic ms, oldest
    // first).
    std::deque<qint64> m_connectionTimes;
    // When the flood guard closed the ports (monotonic ms), or -1.
    qint64 m_portsPausedAtMs = -1;
    std::function<qint64()> m_monotonicMs;
    std::function<QDateTime()> m_now;
};
