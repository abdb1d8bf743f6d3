// The port forwarding front end on the GUI thread. It queues the router work
// on its own worker thread (ThreadedServices) and writes the lines the
// worker reports to the program log. When the environment variable
// MARLPINE_NO_PORT_MAPPING is set (tests and automated runs) and no backend
// is given, nothing is ever sent to a router.
#pragma once

#include "qtclient/shell/portmappingbackend.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

class QAbstractSocket;
class ThreadedServices;

class PortForwarder : public QObject {
    Q_OBJECT
public:
    // Without a backend, the router backend (miniupnpc and libnatpmp) is used
    // unless MARLPINE_NO_PORT_MAPPING is set, in which case every operation
    // does nothing. Sets the process-wide pointer and starts the worker.
    explicit PortForwarder(std::unique_ptr<PortMappingBackend> backend = nullptr, QObject* parent = nullptr);
    // Stops the worker and waits for it; mappings are left in place.
    ~PortForwarder() override;

    static PortForwarder* Instance();

    // False when port mapping is turned off for this process.
    bool IsEnabled() const { return m_services != nullptr; }

    // Each only queues the work on the worker thread and returns at once.
    void Init();
    // Maps the port to the socket's local address.
    void AddUPnPPortMapping(const QAbstractSocket& socket, int port);
    void AddNatPMPPortMapping(int port);
    void RemoveUPnPPortMapping(int port);

    // The worker object (lives on the worker thread); null when disabled.
    ThreadedServices* Services() const { return m_services; }

public slots:
    // Writes each line to the log, area "Port Forwarding", level 1.
    void logLines(QStringList i_lines);

private:
    QThread m_thread;
    ThreadedServices* m_services = nullptr;

    static PortForwarder* s_instance;
};
