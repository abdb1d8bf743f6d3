/*
 * Does port mapping through a backend and reports each step as text. init discovers devices once
 * and loads the description of the first InternetGatewayDevice found, or of the first device when
 * none is. The add and remove slots then ask the backend to map or unmap a port, and the NAT-PMP
 * slot polls for an answer. Each slot collects its report and emits it with linesReady as its last
 * step. Removal needs the backend's control URL to be non-empty, and the choice of own address is
 * matched against that URL.
 */
#include "qtclient/shell/threadedservices.h"

#include "qtclient/shell/lowdescriptors.h"

#include <QNetworkInterface>
#include <QRegularExpression>

const char* const ThreadedServices::kMappingDescription = "MarlpineQT";

ThreadedServices::ThreadedServices(std::unique_ptr<PortMappingBackend> backend, QObject* parent)
    // The router library waits with select(): its sockets take low numbers
    // kept for it from now on, however many the client opens later.
    : QObject(parent), m_backend(OnLowDescriptors(std::move(backend))),
      m_addresses([] { return QNetworkInterface::allAddresses(); })
{}

ThreadedServices::~ThreadedServices() = default;

void ThreadedServices::SetAddressList(AddressList addresses)
{
    m_addresses = std::move(addresses);
}

void ThreadedServices::init()
{
    // A later call emits no lines at all.
    if (m_upnpInitialized)
        return;
    QStringList lines;
    lines << QStringLiteral("Initializing UPnP");
    m_backend->ResetGateway();

    QList<PortMappingBackend::Device> devices;
    int error = 0;
    // A failed call and an empty device list get the same report, with the backend's error code.
    if (!m_backend->Discover(2000, &devices, &error) || devices.isEmpty()) {
        lines << QStringLiteral("No device list found during discovery. miniupnp error code: %1").arg(error);
    } else {
        lines << QStringLiteral("Device list found");
        const PortMappingBackend::Device* chosen = nullptr;
        // Devices before the first whose search target names InternetGatewayDevice are logged as
        // skipped. For example, targets "rootdevice" then "...InternetGatewayDevice:1" log one
        // skip and choose the second device.
        for (const PortMappingBackend::Device& device : qAsConst(devices)) {
            if (device.searchTarget.contains("InternetGatewayDevice")) {
                lines
                    << QStringLiteral("%1, InternetGatewayDevice, found").arg(QString::fromUtf8(device.descriptionUrl));
                chosen = &device;
                break;
            }
            lines << QStringLiteral("%1, %2 skipping")
                         .arg(QString::fromUtf8(device.descriptionUrl), QString::fromUtf8(device.searchTarget));
        }
        if (!chosen) {
            // The list is non-empty here, so first() is valid. Its description is loaded even
            // though it is not a gateway device.
            chosen = &devices.first();
            lines
                << QStringLiteral("Defaulting to first device found, %1").arg(QString::fromUtf8(chosen->searchTarget));
        }
        // A failed load is only logged.
        if (m_backend->LoadGatewayDescription(*chosen))
            lines << QStringLiteral("Device XML found.");
        else
            lines << QStringLiteral("Device XML not found.");
    }
    // Discovery is not retried in this run, whatever happened.
    m_upnpInitialized = true;
    emit linesReady(lines);
}

QString ThreadedServices::ChooseOwnAddress(const QString& reported, QStringList& lines) const
{
    if (reported != QLatin1String("127.0.0.1"))
        return reported;
    lines << QStringLiteral("Own address is reported as 127.0.0.1, checking all addresses.");
    const QByteArray controlUrl = m_backend->ControlUrl();
    static const QRegularExpression firstThree(QStringLiteral("\\d+\\.\\d+\\.\\d+"));
    QString candidate = reported;
    const QList<QHostAddress> addresses = m_addresses();
    // From the last address to the first: without a match, the candidate
    // left is the first usable one of the list.
    for (int i = addresses.size() - 1; i >= 0; --i) {
        const QHostAddress& address = addresses[i];
        const QString text = address.toString();
        if (text == QLatin1String("127.0.0.1") || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        candidate = text;
        const QRegularExpressionMatch match = firstThree.match(text);
        if (match.hasMatch() && controlUrl.contains(match.captured(0).toUtf8()))
            break;
    }
    return candidate;
}

void ThreadedServices::addUPnPPortMapping(QString i_address, int i_port)
{
    QStringList lines;
    // The backend takes the port as decimal text.
    const QByteArray port = QByteArray::number(i_port);
    const QString address = ChooseOwnAddress(i_address, lines);
    lines << QStringLiteral("Found own address to be %1").arg(address);

    // A result of 0 means success. Only the conflict code earns one retry, after the existing
    // mapping is removed.
    const int result = m_backend->AddPortMapping(port, address.toUtf8(), kMappingDescription);
    if (result == 0) {
        lines << QStringLiteral("Port %1 successfully mapped.").arg(i_port);
    } else if (result == PortMappingBackend::kConflictInMappingEntry) {
        lines << QStringLiteral("Port already mapped, attempting to remove existing mapping before retrying.");
        // This emits its own report with linesReady at once, so listeners get the removal lines
        // before this slot's lines.
        removeUPnPPortMapping(i_port);
        const int second = m_backend->AddPortMapping(port, address.toUtf8(), kMappingDescription);
        // A second conflict adds no line; only success or another error is reported.
        if (second == 0)
            lines << QStringLiteral("Second mapping attempt successful.");
        else if (second != PortMappingBackend::kConflictInMappingEntry)
            lines << QStringLiteral("Second mapping attempt failed, miniupnp error: %1").arg(second);
    } else {
        lines << QStringLiteral("Port %1 mapping failure, miniupnp error: %2").arg(i_port).arg(result);
    }
    emit linesReady(lines);
}

void ThreadedServices::removeUPnPPortMapping(int i_port)
{
    QStringList lines;
    lines << QStringLiteral("Removing mapping for port %1").arg(i_port);
    // An empty control URL means no gateway description is loaded, so no request is sent.
    if (m_backend->ControlUrl().isEmpty()) {
        lines << QStringLiteral("UPnP appears to not have been initialized, aborting.");
    } else {
        const int result = m_backend->DeletePortMapping(QByteArray::number(i_port));
        if (result == 0)
            lines << QStringLiteral("Port mapping successfully removed.");
        else
            lines << QStringLiteral("Port mapping removal failed, miniupnp error: %1").arg(result);
    }
    emit linesReady(lines);
}

void ThreadedServices::addNatPMPPortMapping(int i_port)
{
    QStringList lines;
    // The request asks for kNatPmpLifetime seconds, and polling continues every 100 units of Pause
    // for as long as the backend answers try-again.
    m_backend->BeginNatPmpMapping(i_port, kNatPmpLifetime);
    int result;
    do {
        m_backend->Pause(100);
        result = m_backend->ReadNatPmpResponse();
    } while (result == PortMappingBackend::kNatPmpTryAgain);
    // The session is ended whatever the result, before the report goes out.
    m_backend->EndNatPmpMapping();
    if (result == 0)
        lines << QStringLiteral("Successfully added NAT-PMP mapping for port %1").arg(i_port);
    else
        lines << QStringLiteral("Attempted adding NAT-PMP mapping for port %1, failed with code %2")
                     .arg(i_port)
                     .arg(result);
    emit linesReady(lines);
}
