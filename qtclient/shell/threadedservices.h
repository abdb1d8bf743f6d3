// The port forwarding worker's half that lives on the worker thread: it asks
// the router (through a PortMappingBackend) to forward the listening ports
// and reports what happened as text lines. It never touches the item store.
#pragma once

#include "qtclient/shell/portmappingbackend.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ThreadedServices : public QObject {
    Q_OBJECT
public:
    using AddressList = std::function<QList<QHostAddress>()>;

    explicit ThreadedServices(std::unique_ptr<PortMappingBackend> backend, QObject* parent = nullptr);
    ~ThreadedServices() override;

    // Where the host's own addresses come from (QNetworkInterface by
    // default); tests give a fixed list.
    void SetAddressList(AddressList addresses);

    // The description the mappings carry.
    static const char* const kMappingDescription;
    // Lifetime of a NAT-PMP mapping, in seconds.
    static constexpr quint32 kNatPmpLifetime = 999999999;

public slots:
    // UPnP discovery, once per run.
    void init();
    void addUPnPPortMapping(QString i_address, int i_port);
    void removeUPnPPortMapping(int i_port);
    void addNatPMPPortMapping(int i_port);

signals:
    // Each slot's report, in order, as its last step.
    void linesReady(QStringList i_lines);

private:
    QString ChooseOwnAddress(const QString& reported, QStringList& lines) const;

    std::unique_ptr<PortMappingBackend> m_backend;
    AddressList m_addresses;
    bool m_upnpInitialized = false;
};
