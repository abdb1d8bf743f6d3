/*
 * Runs the port-mapping front end on the calling thread. The constructor picks a backend and hands
 * it to a ThreadedServices object that has been moved onto m_thread; the thread starts only when a
 * backend exists. Each public call queues a named slot on that object, so router calls block only
 * the worker. With no backend, every call returns at once. Lines the worker emits come back over a
 * queued connection to logLines.
 */
#include "qtclient/shell/portforwarder.h"

#include "qtclient/shell/threadedservices.h"

#include "qtclient/store/log.h"

#include <QAbstractSocket>
#include <QHostAddress>

PortForwarder* PortForwarder::s_instance = nullptr;

PortForwarder::PortForwarder(std::unique_ptr<PortMappingBackend> backend, QObject* parent) : QObject(parent)
{
    if (!backend && !qEnvironmentVariableIsSet("MARLPINE_NO_PORT_MAPPING"))
        backend = CreateRouterPortMappingBackend();
    if (backend) {
        m_services = new ThreadedServices(std::move(backend));
        m_services->moveToThread(&m_thread);
        connect(m_services, &ThreadedServices::linesReady, this, &PortForwarder::logLines, Qt::QueuedConnection);
    }
    s_instance = this;
    if (m_services)
        m_thread.start(QThread::InheritPriority);
}

PortForwarder::~PortForwarder()
{
    // The thread's event loop is ended and joined before m_services is deleted, so the worker
    // object is never deleted while its thread still runs it.
    m_thread.exit(0);
    m_thread.wait();
    delete m_services;
    if (s_instance == this)
        s_instance = nullptr;
}

PortForwarder* PortForwarder::Instance()
{
    return s_instance;
}

void PortForwarder::Init()
{
    if (m_services)
        QMetaObject::invokeMethod(m_services, "init", Qt::QueuedConnection);
}

void PortForwarder::AddUPnPPortMapping(const QAbstractSocket& socket, int port)
{
    if (!m_services)
        return;
    QMetaObject::invokeMethod(m_services, "addUPnPPortMapping", Qt::QueuedConnection,
                              Q_ARG(QString, socket.localAddress().toString()), Q_ARG(int, port));
}

void PortForwarder::AddNatPMPPortMapping(int port)
{
    if (m_services)
        QMetaObject::invokeMethod(m_services, "addNatPMPPortMapping", Qt::QueuedConnection, Q_ARG(int, port));
}

void PortForwarder::RemoveUPnPPortMapping(int port)
{
    if (m_services)
        QMetaObject::invokeMethod(m_services, "removeUPnPPortMapping", Qt::QueuedConnection, Q_ARG(int, port));
}

void PortForwarder::logLines(QStringList i_lines)
{
    for (const QString& line : qAsConst(i_lines))
        Log(QStringLiteral("Port Forwarding"), 1, line);
}
