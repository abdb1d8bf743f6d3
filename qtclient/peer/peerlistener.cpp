/*
 * Manages the listening ports and the connections they accept. ChoosePorts keeps the port settings
 * usable. Enable binds both servers and puts a notifier of its own on each descriptor.
 * AcceptPending takes up to kAcceptsPerTurn connections through m_accept and passes each socket to
 * m_onConnection. An accept error that would repeat makes Rest switch off both notifiers until the
 * single-shot rest timer runs EndRest. Separately, the flood guard counts connections in a sliding
 * window, closes the ports with Enable(false), and ResumeAfterPause reopens them after the pause.
 */
#include "qtclient/peer/peerlistener.h"

#include "qtclient/peer/peeritems.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"

#include <QTcpSocket>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kGuardArea = QStringLiteral("Auto Disable Ports");

// A positive whole-number setting, or its default when absent or unusable.
qint64 PositiveSetting(const char* key, qint64 fallback)
{
    // Text that is not a number, zero and negative values all give the fallback, so "0" with a
    // fallback of 60 yields 60.
    bool ok = false;
    const qint64 value = GlobalSetting(key).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

PeerListener::PeerListener(std::function<qint64()> monotonicMs, std::function<QDateTime()> now, AcceptFunction accept,
                           ConnectionHandler onConnection)
    : m_accept(std::move(accept)), m_onConnection(std::move(onConnection)), m_monotonicMs(std::move(monotonicMs)),
      m_now(std::move(now))
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(kAcceptRestMs);
    // With the timer as context, the connection ends when the timer is destroyed.
    QObject::connect(&m_restTimer, &QTimer::timeout, &m_restTimer, [this] { EndRest(); });
}

PeerListener::~PeerListener()
{
    for (Port& port : m_ports)
        StopAccepting(port);
}

PeerListener::AcceptResult PeerListener::SystemAccept(int listeningDescriptor)
{
    AcceptResult result;
    result.descriptor = ::accept4(listeningDescriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // errno is read at once, before close or any other call can change it.
    result.error = result.descriptor < 0 ? errno : 0;
    // Libraries that wait with select() (the port mapping's among them) fail
    // on a descriptor at or above FD_SETSIZE: other users' connections live
    // above it when the open-file limit leaves room there, so that the low
    // descriptors stay for the client's own work.
    if (result.descriptor >= 0 && result.descriptor < FD_SETSIZE) {
        // The result is the lowest free descriptor at or above FD_SETSIZE. If the open-file limit
        // leaves no room there, the call fails and the low descriptor is kept as it is.
        const int high = ::fcntl(result.descriptor, F_DUPFD_CLOEXEC, FD_SETSIZE);
        if (high >= 0) {
            ::close(result.descriptor);
            result.descriptor = high;
        }
    }
    return result;
}

void PeerListener::SetClock(std::function<qint64()> monotonicMs, std::function<QDateTime()> now)
{
    m_monotonicMs = std::move(monotonicMs);
    m_now = std::move(now);
}

void PeerListener::ChoosePorts()
{
    auto chooseRandomPorts = [] {
        const int r = std::rand() % 16382;
        SetGlobalSetting("listening_port", 49152 + r);
        SetGlobalSetting("obfuscated_listening_port", 49153 + r);
    };

    if (GlobalSetting("listening_port").toInt() == 0)
        chooseRandomPorts();
    if (GlobalSetting("obfuscated_listening_port").toInt() == 0)
        SetGlobalSetting("obfuscated_listening_port", GlobalSetting("listening_port").toInt() + 1);

    Type& global = DataStore::Instance().GetType("global");
    const Item chosen = global.FindItem("new_listening_port");
    if (const Item value = chosen.Get("global_value")) {
        const int port = value.toInt();
        if (IsValidListeningPort(port)) {
            SetGlobalSetting("listening_port", port);
            SetGlobalSetting("obfuscated_listening_port", port + 1);
        } else {
            Log(PeerItems::kPeerMessengerArea, 1,
                QStringLiteral("New listening port %1 refused: its obfuscated port would be %2")
                    .arg(value.toQString())
                    .arg(qint64(port) + 1));
        }
        chosen.Remove();
    }

    // A stored pair that cannot be listened on (a listening port of 65535
    // leaves no obfuscated port above it) is chosen again.
    const int port = GlobalSetting("listening_port").toInt();
    if (!IsValidListeningPort(port)) {
        Log(PeerItems::kPeerMessengerArea, 1,
            QStringLiteral("Listening port %1 cannot be used, choosing another").arg(port));
        chooseRandomPorts();
    } else {
        const int obfuscated = GlobalSetting("obfuscated_listening_port").toInt();
        if (obfuscated < 1 || obfuscated > 65535)
            SetGlobalSetting("obfuscated_listening_port", port + 1);
    }
}

void PeerListener::Enable(bool enable)
{
    // Both ports are stopped first, so that enabling rebinds them at the current settings. Closing
    // a server does not close connections it has already accepted.
    for (Port& port : m_ports) {
        StopAccepting(port);
        port.server->close();
    }
    if (!enable)
        return;
    const int numbers[] = {GlobalSetting("listening_port").toInt(), GlobalSetting("obfuscated_listening_port").toInt()};
    for (int i = 0; i < 2; ++i) {
        Port& port = m_ports[i];
        const int number = numbers[i];
        // Port 0 would let the system pick one that nobody was told about.
        if (number < 1 || number > 65535)
            continue;
        // If one port fails to bind, only that port is logged and skipped; the other still
        // listens.
        if (port.server->listen(m_listenAddress, quint16(number)))
            StartAccepting(port);
        else
            Log(PeerItems::kPeerMessengerArea, 1,
                QStringLiteral("Could not listen on port %1: %2").arg(number).arg(port.server->errorString()));
    }
}

void PeerListener::StartAccepting(Port& port)
{
    // The server only listens from now on; its own notifier stays off.
    port.server->pauseAccepting();
    port.notifier = new QSocketNotifier(port.server->socketDescriptor(), QSocketNotifier::Read, port.server);
    // The lambda holds a reference to the element of m_ports, which lives as long as the listener.
    // With the notifier as context, the connection ends when the notifier is deleted.
    QObject::connect(port.notifier.data(), &QSocketNotifier::activated, port.notifier.data(),
                     [this, &port] { AcceptPending(port); });
    // A port started during a rest stays off until EndRest turns it on.
    port.notifier->setEnabled(!IsResting());
}

void PeerListener::StopAccepting(Port& port)
{
    if (!port.notifier)
        return;
    port.notifier->setEnabled(false);
    // It may be the one whose notification is running.
    port.notifier->deleteLater();
    port.notifier = nullptr;
}

void PeerListener::AcceptPending(Port& port)
{
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        // These are checked again on every pass because the handler run for the previous socket,
        // or a Rest, may have closed the server or removed or paused the notifier.
        if (!port.notifier || !port.notifier->isEnabled() || !port.server->isListening())
            return;
        const AcceptResult result = m_accept(int(port.server->socketDescriptor()));
        if (result.descriptor < 0) {
            switch (result.error) {
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
                // The queue is empty, so the notifier fires again when a new connection arrives.
                return;
            // The connection that failed is gone from the queue; the next
            // one may be fine.
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
            case ENETDOWN:
            case ENOPROTOOPT:
            case EHOSTDOWN:
            case ENONET:
            case EHOSTUNREACH:
            // Each skipped failure still uses one of the kAcceptsPerTurn passes.
            case ENETUNREACH: continue;
            // No descriptor or memory, or something the next try would meet
            // again: the connection stays queued.
            default: Rest(result.error); return;
            }
        }
        auto* socket = new QTcpSocket(port.server);
        // The socket did not take ownership of the descriptor, so the descriptor is closed here.
        if (!socket->setSocketDescriptor(result.descriptor)) {
            delete socket;
            ::close(result.descriptor);
            continue;
        }
        // The socket is the server's child, so it is deleted with the server unless the handler
        // gives it a new parent.
        m_onConnection(socket, port.obfuscated);
    }
}

void PeerListener::Rest(int error)
{
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Could not accept a connection (%1); not accepting for %2 ms")
            .arg(qt_error_string(error))
            .arg(kAcceptRestMs));
    // Both ports are paused, not only the one that failed, since a shortage of descriptors or
    // memory affects both.
    for (Port& port : m_ports) {
        if (port.notifier)
            port.notifier->setEnabled(false);
    }
    m_restTimer.start();
}

void PeerListener::EndRest()
{
    m_restTimer.stop();
    // The timer is stopped so that IsResting turns false even when EndRest is called directly
    // rather than by the timeout.
    for (Port& port : m_ports) {
        if (port.notifier)
            port.notifier->setEnabled(true);
    }
}

void PeerListener::CountIncomingConnection()
{
    // Nothing is counted while the guard is off or a pause is already under way.
    if (!GlobalSettingIs("auto_disable_listening_ports", "yes") ||
        VolatileSetting("auto_disable_ports_time").toLongLong() != 0)
        return;
    const qint64 now = m_monotonicMs();
    m_connectionTimes.push_back(now);
    const qint64 seconds = PositiveSetting("auto_disable_listening_ports_connection_seconds", 60);
    const qint64 window = seconds * 1000;
    // Worked example: with a 60 s window and now at 100000 ms, times below 40000 are dropped, and
    // a time of exactly 40000 stays.
    while (!m_connectionTimes.empty() && m_connectionTimes.front() < now - window)
        m_connectionTimes.pop_front();
    const qint64 limit = PositiveSetting("auto_disable_listening_ports_connection_count", 1000);
    const qint64 count = qint64(m_connectionTimes.size());
    // With the default limit of 1000, the 1000th connection inside the window closes the ports.
    if (count < limit)
        return;
    // The setting keeps wall-clock time. m_portsPausedAtMs keeps the monotonic stamp that
    // ResumeAfterPause prefers.
    SetVolatileSetting("auto_disable_ports_time", m_now().toMSecsSinceEpoch());
    m_portsPausedAtMs = now;
    Enable(false);
    Log(kGuardArea, 1,
        QStringLiteral("Disabling listening ports, %1 connection attempts in last %2 seconds").arg(count).arg(seconds));
    // The count restarts from empty for the next time the ports are open.
    m_connectionTimes.clear();
}

void PeerListener::ResumeAfterPause()
{
    const qint64 pausedAt = VolatileSetting("auto_disable_ports_time").toLongLong();
    if (pausedAt == 0)
        return;
    const qint64 pause = PositiveSetting("auto_disable_listening_ports_for_seconds", 60) * 1000;
    // When no monotonic stamp was recorded (-1), the pause is measured from the stored wall-clock
    // time against m_now.
    const qint64 elapsed =
        m_portsPausedAtMs >= 0 ? m_monotonicMs() - m_portsPausedAtMs : m_now().toMSecsSinceEpoch() - pausedAt;
    // The comparison is strict, so with the default 60000 ms pause, an elapsed time of exactly
    // 60000 still waits.
    if (elapsed > pause) {
        SetVolatileSetting("auto_disable_ports_time", 0);
        m_portsPausedAtMs = -1;
        // The pause is cleared in either case; ports the user has turned off stay closed.
        if (GlobalSettingIs("enable_listening_ports", "yes")) {
            Enable(true);
            Log(kGuardArea, 1, QStringLiteral("Re-enabling listening ports"));
        }
    }
}

void PeerListener::Shutdown(const QObject* receiver)
{
    m_connectionTimes.clear();
    m_restTimer.stop();
    for (Port& port : m_ports) {
        StopAccepting(port);
        port.server->close();
        // The server's children include the sockets it accepted that are still parented to it, as
        // well as notifiers awaiting deletion. Each child's connections to receiver are cut.
        for (QObject* child : port.server->children())
            child->disconnect(receiver);
    }
}
