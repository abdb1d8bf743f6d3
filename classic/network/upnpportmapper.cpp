/*
 * Keeps a TCP port forwarded on UPnP internet gateways and watches their state. A background
 * thread started by Start searches for gateways over SSDP, describes each new one, asks it to
 * forward the port and subscribes to its event services. It then renews subscriptions at half
 * their granted time and serves the gateways' NOTIFY callbacks on one listening socket per local
 * address until the next search is due. Device, subscription and listener tables are used from
 * that thread. m_mutex guards the recorded gateway, the removing flag and the bounded log of
 * texts, which other threads read. The destructor stops the thread through an atomic flag and a
 * wake pipe, then joins it before closing sockets.
 */
#include "classic/network/upnpportmapper.h"

#include "classic/core/logger.h"
#include "classic/platform/net.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/select.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// Guards g_factory, because SetDiscoveryFactory may run while another thread builds a mapper
// through DefaultDiscovery.
std::mutex g_factoryMutex;
UPnPPortMapper::DiscoveryFactory g_factory;

// At most this many gateways are taken from one search: a network that
// answers with more is not followed beyond them.
constexpr size_t kMaxDevicesPerSearch = 16;

// SSDP searches for gateway devices through miniupnpc.
class SsdpDiscovery : public UPnPDiscovery {
public:
    // Waits up to two seconds for SSDP answers. It keeps only devices whose search target names an
    // InternetGatewayDevice and that give a description URL. A URL answered more than once is kept
    // once, in first-seen order.
    std::vector<std::string> Search() override
    {
        std::vector<std::string> found;
        int error = 0;
        // Arguments: 2000 ms wait, no multicast interface, no minissdpd socket, any local port,
        // IPv4 only, multicast TTL 2.
        UPNPDev *devices = upnpDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        for (UPNPDev *dev = devices; dev; dev = dev->pNext) {
            if (!dev->st || !std::strstr(dev->st, "InternetGatewayDevice") || !dev->descURL)
                continue;
            if (std::find(found.begin(), found.end(), dev->descURL) == found.end())
                found.push_back(dev->descURL);
        }
        freeUPNPDevlist(devices);
        return found;
    }
};

// An installed factory wins even when the environment variable is set. Otherwise the variable
// turns mapping off, and a null discovery makes Start do nothing.
std::unique_ptr<UPnPDiscovery> DefaultDiscovery()
{
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        if (g_factory)
            return g_factory();
    }
    if (std::getenv("MARLPINE_NO_PORT_MAPPING"))
        return nullptr;
    return std::unique_ptr<UPnPDiscovery>(new SsdpDiscovery);
}

// ---- addresses

struct HttpUrl {
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

bool ParseUrl(const std::string &text, HttpUrl &url)
{
    static const std::string scheme = "http://";
    if (text.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t hostStart = scheme.size();
    const size_t slash = text.find('/', hostStart);
    const std::string hostPort =
        text.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    url.path = slash == std::string::npos ? "/" : text.substr(slash);
    const size_t colon = hostPort.rfind(':');
    url.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string digits = hostPort.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long port = std::strtoul(digits.c_str(), nullptr, 10);
        if (port == 0 || port > 65535)
            return false;
        url.port = static_cast<uint16_t>(port);
    }
    return !url.host.empty();
}

// An address of a description, taken relative to the base address the way
// the description's own links are.
std::string ResolveUrl(const std::string &base, const std::string &link)
{
    // Absolute links pass through unchanged, as does any link when the base cannot be parsed.
    if (link.find("://") != std::string::npos)
        return link;
    HttpUrl url;
    if (!ParseUrl(base, url))
        return link;
    const std::string root = "http://" + url.host + ":" + std::to_string(url.port);
    if (!link.empty() && link.front() == '/')
        return root + link;
    // The query is dropped before taking the folder. Base path "/desc/root.xml?x=1" with link
    // "evt/ip" gives "/desc/evt/ip". The path always starts with '/', so rfind finds a slash.
    std::string folder = url.path.substr(0, url.path.find('?'));
    folder = folder.substr(0, folder.rfind('/') + 1);
    return root + folder + link;
}

// ASCII-only lower-casing, independent of the C locale.
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// ---- a small HTTP exchange with every wait bounded

int Remaining(Clock::time_point deadline)
{
    // Clamped to zero, so a passed deadline turns the next poll into a non-blocking check.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Loops over partial sends; any zero or negative result from Send ends it as a failure.
bool SendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = plat::net::Send(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

struct HttpHead {
    std::string firstLine;
    std::map<std::string, std::string> fields; // lower-case names
};

// Reads up to the blank line that ends a head; what came after it stays in
// `rest`. False on a time-out, a close or a head above the limit.
bool ReadHead(int fd, Clock::time_point deadline, HttpHead &head, std::string &rest)
{
    std::string bytes;
    size_t end;
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
        // The limit is checked before each read, so a head can pass kMaxHeadBytes by up to one
        // buffer before it is refused.
        if (bytes.size() > UPnPPortMapper::kMaxHeadBytes)
            return false;
        // Every wait takes only what is left of the one deadline, so a slow sender cannot stretch
        // the whole read.
        if (plat::net::PollReadable(fd, Remaining(deadline)) != 1)
            return false;
        char buffer[1024];
        const int got = plat::net::Recv(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    rest = bytes.substr(end + 4);
    bytes.resize(end);
    size_t lineEnd = bytes.find("\r\n");
    head.firstLine = bytes.substr(0, lineEnd);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = bytes.find("\r\n", start);
        const std::string line =
            bytes.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // A value of only blanks becomes empty. find_last_not_of then gives npos, and npos + 1
        // erases from zero.
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        // Names are stored lower-case; when a name repeats, the last line wins. Lines without a
        // colon are skipped.
        head.fields[Lower(line.substr(0, colon))] = value;
    }
    return true;
}

// Sends a request and reads the answer's head; its status in `status`.
bool HttpExchange(const HttpUrl &url, const std::string &request, int &status, HttpHead &head)
{
    uint32_t address = 0;
    if (!plat::net::ResolveIPv4(url.host, address))
        return false;
    const int fd = plat::net::CreateTcpSocket();
    if (fd < 0)
        return false;
    // The deadline starts before Connect, so time spent connecting is taken from the reading time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(UPnPPortMapper::kHttpTimeoutMs);
    std::string rest;
    const bool ok = plat::net::Connect(fd, address, url.port, UPnPPortMapper::kHttpTimeoutMs) && SendAll(fd, request) &&
                    ReadHead(fd, deadline, head, rest);
    // The connection is used for one request only and closed before the status is read.
    plat::net::CloseSocket(fd);
    if (!ok)
        return false;
    // "HTTP/1.1 200 OK"
    const size_t space = head.firstLine.find(' ');
    // atoi stops at the next space: "HTTP/1.1 412 Precondition Failed" gives 412. A first line
    // without a space gives status 0.
    status = space == std::string::npos ? 0 : std::atoi(head.firstLine.c_str() + space + 1);
    return true;
}

// "Second-1800" as seconds, kept within sense; "infinite" and anything
// unreadable as what was asked for.
uint32_t SubscriptionSeconds(const std::string &timeout)
{
    // Matching is case-blind. "Second-1800" gives 1800, "Second-30" rises to 60, "Second-100000"
    // falls to 86400, and "infinite" or "Second-0" give the requested time.
    const std::string lower = Lower(timeout);
    if (lower.compare(0, 7, "second-") != 0)
        return UPnPPortMapper::kSubscriptionSeconds;
    const unsigned long seconds = std::strtoul(lower.c_str() + 7, nullptr, 10);
    if (seconds == 0)
        return UPnPPortMapper::kSubscriptionSeconds;
    return static_cast<uint32_t>(std::min<unsigned long>(std::max<unsigned long>(seconds, 60), 86400));
}

// ---- event bodies

std::string Unescape(const std::string &text)
{
    // Only these five entities are decoded; numeric or unknown references are copied as written.
    static const std::pair<const char *, char> names[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto &name : names) {
                const size_t length = std::strlen(name.first);
                // One pass only: "&amp;lt;" becomes "&lt;", not "<".
                if (text.compare(i, length, name.first) == 0) {
                    out += name.second;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// The name of a tag without its namespace prefix.
std::string LocalName(const std::string &tag)
{
    // Cuts at whitespace or '/', dropping attributes and the self-closing mark. "e:property
    // xmlns:e=\"x\"" gives "property".
    const size_t end = tag.find_first_of(" \t\r\n/");
    const std::string name = tag.substr(0, end);
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The (variable, value) pairs of an event's property set.
std::vector<std::pair<std::string, std::string>> EventVariables(const std::string &xml)
{
    // A flat scan, not a full XML parser. Inside a property, each opening tag whose very next tag
    // closes it gives one pair. For example,
    // "<e:property><ConnectionStatus>Connected</ConnectionStatus></e:property>" gives
    // (ConnectionStatus, Connected). The scan stops at kMaxVariablesPerEvent pairs or at an
    // unclosed '<'.
    std::vector<std::pair<std::string, std::string>> variables;
    bool inProperty = false;
    size_t pos = 0;
    while (variables.size() < UPnPPortMapper::kMaxVariablesPerEvent) {
        const size_t open = xml.find('<', pos);
        if (open == std::string::npos)
            break;
        const size_t close = xml.find('>', open);
        if (close == std::string::npos)
            break;
        std::string tag = xml.substr(open + 1, close - open - 1);
        pos = close + 1;
        // Processing instructions, comments and declarations are skipped.
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            continue;
        const bool ending = tag[0] == '/';
        if (ending)
            tag.erase(0, 1);
        const bool empty = !tag.empty() && tag.back() == '/';
        const std::string name = LocalName(tag);
        if (name == "property") {
            // A closing or self-closed property tag ends the in-property state, so tags outside a
            // property are ignored.
            inProperty = !ending && !empty;
            continue;
        }
        if (!inProperty || ending)
            continue;
        if (empty) {
            // A self-closed variable reports an empty value.
            variables.emplace_back(name, std::string());
            continue;
        }
        // The value runs to the next tag, which must end this one.
        const size_t next = xml.find('<', pos);
        // A value holding nested tags is skipped. pos stays just past the opening tag, so the scan
        // goes on into its children.
        if (next == std::string::npos || xml.compare(next, 2, "</") != 0)
            continue;
        const size_t nextEnd = xml.find('>', next);
        if (nextEnd == std::string::npos || LocalName(xml.substr(next + 2, nextEnd - next - 2)) != name)
            continue;
        variables.emplace_back(name, Unescape(xml.substr(pos, next - pos)));
        // Continues after the closing tag so it is not taken as a new element.
        pos = nextEnd + 1;
    }
    return variables;
}

// A value from the network as a diagnostic text shows it: no control
// characters, not longer than the limit.
std::string Printable(const std::string &value)
{
    // Truncated first, then control bytes and DEL become '?'; bytes from 0x80 up are kept.
    std::string text = value.substr(0, UPnPPortMapper::kMaxValueBytes);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// Reads a gateway's description: its WANIPConnection service and every
// service whose events it offers.
bool Describe(const std::string &url, UPnPDevice &device)
{
    UPNPUrls urls;
    IGDdatas data;
    std::memset(&urls, 0, sizeof urls);
    std::memset(&data, 0, sizeof data);
    char lanAddress[64] = {0};
    // A result other than 1 counts as failure and the device is not recorded.
    if (UPNP_GetIGDFromUrl(url.c_str(), &urls, &data, lanAddress, sizeof lanAddress) != 1)
        return false;
    device.name = url;
    // The LAN address the library reports is the address later advertised in CALLBACK headers.
    device.localAddress = lanAddress;
    // The description's URLBase, when given, takes priority over the description's own address for
    // resolving links.
    const std::string base = data.urlbase[0] ? data.urlbase : url;
    // Services are checked in this order. Every one with an event URL is kept for subscription,
    // but only the first WANIPConnection service supplies the control URL.
    for (const IGDdatas_service *service : {&data.CIF, &data.first, &data.second, &data.IPv6FC}) {
        if (!service->servicetype[0])
            continue;
        if (service->eventsuburl[0])
            device.eventServices.emplace_back(service->servicetype, ResolveUrl(base, service->eventsuburl));
        if (device.serviceType.empty() &&
            std::strcmp(service->servicetype, UPnPPortMapper::kWanIpConnectionService) == 0) {
            device.serviceType = service->servicetype;
            device.controlUrl = ResolveUrl(base, service->controlurl);
        }
    }
    FreeUPNPUrls(&urls);
    return true;
}

} // namespace

void UPnPPortMapper::SetDiscoveryFactory(DiscoveryFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

// Uses the default discovery and the default search interval.
UPnPPortMapper::UPnPPortMapper() : UPnPPortMapper(DefaultDiscovery(), kSearchIntervalMs) {}

UPnPPortMapper::UPnPPortMapper(std::unique_ptr<UPnPDiscovery> discovery, uint32_t searchIntervalMs)
    : m_discovery(std::move(discovery)), m_searchIntervalMs(searchIntervalMs)
{}

UPnPPortMapper::~UPnPPortMapper()
{
    // The flag is set before the wake byte, so a ServeEvents woken by the pipe sees the stop at
    // once.
    m_stop.store(true);
    // A non-negative write end means Start created the pipe and may have started the thread.
    if (m_wake[1] >= 0) {
        const char byte = 0;
        if (write(m_wake[1], &byte, 1) < 0) {
            // The chain sees the stop at its next turn anyway.
        }
    }
    // The join comes before closing listeners and the pipe, because the chain thread polls and
    // accepts on them.
    if (m_chain.joinable())
        m_chain.join();
    for (auto &listener : m_listeners)
        plat::net::CloseSocket(listener.second.fd);
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

int UPnPPortMapper::Start(int port, const std::string &localAddress)
{
    // Only the first call has effect; every path returns 0, including when no thread could be
    // started.
    if (m_started)
        return 0;
    m_started = true;
    m_port = port;
    m_localAddress = localAddress;
    if (!m_discovery)
        return 0; // no control point: nothing happens and no mapping is requested
    // Non-blocking, so ServeEvents can drain every wake byte without blocking.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return 0;
    m_chain = std::thread(&UPnPPortMapper::RunChain, this);
    return 0;
}

void UPnPPortMapper::RunChain()
{
    // One round: search, renew subscriptions due, then serve events until the next search. The
    // stop check after SearchOnce catches stops during the search's waits.
    while (!m_stop.load()) {
        SearchOnce();
        if (m_stop.load())
            break;
        RenewSubscriptions();
        ServeEvents(Clock::now() + std::chrono::milliseconds(m_searchIntervalMs));
    }
}

void UPnPPortMapper::SearchOnce()
{
    // The search library waits with select(): its socket must get one of
    // the low numbers kept for it, however many the client holds.
    std::vector<std::string> found;
    // When no low descriptor is free the round ends early. No device is counted as missed, so a
    // skipped search never removes one.
    if (!m_lowDescriptors.Run([this, &found] { found = m_discovery->Search(); })) {
        Note("UPnP search skipped: no descriptor below " + std::to_string(FD_SETSIZE) + " is free\r\n");
        return;
    }
    // The cut comes before building `seen`, so gateways past the first sixteen are treated as
    // missing.
    if (found.size() > kMaxDevicesPerSearch)
        found.resize(kMaxDevicesPerSearch);
    const std::set<std::string> seen(found.begin(), found.end());
    for (const std::string &url : found) {
        // Returning here also skips the removal pass for this round.
        if (m_stop.load())
            return;
        // A device seen again resets its miss count and is not described or subscribed anew.
        auto known = m_known.find(url);
        if (known != m_known.end()) {
            known->second.missed = 0;
            continue;
        }
        // One that cannot be described now is tried again at the next search.
        UPnPDevice device;
        if (!Describe(url, device))
            continue;
        // Recorded before OnUPnPDeviceAdded, so a failed mapping request is not repeated while the
        // device stays known.
        m_known[url] = Known{device, 0};
        OnUPnPDeviceAdded(device);
    }
    for (auto it = m_known.begin(); it != m_known.end();) {
        // A device absent from this search gains one miss and is removed only when its count
        // reaches kMissedSearchesBeforeRemoved.
        if (seen.count(it->first) || ++it->second.missed < kMissedSearchesBeforeRemoved) {
            ++it;
            continue;
        }
        // Copied before erase, because the iterator's element is destroyed.
        const UPnPDevice gone = it->second.device;
        it = m_known.erase(it);
        for (auto sub = m_subscriptions.begin(); sub != m_subscriptions.end();)
            sub = sub->second.device == gone.name ? m_subscriptions.erase(sub) : std::next(sub);
        OnUPnPDeviceRemoved(gone);
    }
}

void UPnPPortMapper::OnUPnPDeviceAdded(const UPnPDevice &device)
{
    // Subscribing happens even after RemoveMapping has started; only the gateway record and the
    // mapping request are blocked.
    Subscribe(device);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the same mutex RemoveMapping sets it under, so no gateway is recorded
        // after removal begins.
        if (m_removing)
            return;
        // The last device reported is the one whose mapping is removed at
        // exit, also when it has no WANIPConnection service to remove it from.
        m_gateway = device;
        m_haveGateway = true;
    }
    // Requested at once, before the gateway answers, and whether or not it
    // had the service to ask.
    m_mappingRequested.store(true, std::memory_order_release);
    if (device.serviceType.empty())
        return;
    PortMappingRequest request;
    // External and internal ports are both m_port cut to 16 bits. Other fields keep
    // PortMappingRequest's defaults.
    request.externalPort = static_cast<uint16_t>(m_port);
    request.internalPort = static_cast<uint16_t>(m_port);
    request.internalClient = m_localAddress;
    const std::string external = std::to_string(request.externalPort);
    const std::string internal = std::to_string(request.internalPort);
    const std::string lease = std::to_string(request.leaseDuration);
    // The library's result code is only logged; a failure is not retried for this device.
    OnAddPortMappingResponse(UPNP_AddPortMapping(device.controlUrl.c_str(), device.serviceType.c_str(),
                                                 external.c_str(), internal.c_str(), request.internalClient.c_str(),
                                                 request.description.c_str(), request.protocol.c_str(),
                                                 request.remoteHost.c_str(), lease.c_str()));
}

void UPnPPortMapper::OnUPnPDeviceRemoved(const UPnPDevice &device)
{
    Note("UPnP Device Removed: " + device.name + "\r\n");
}

void UPnPPortMapper::OnAddPortMappingResponse(int errorCode)
{
    Note("UPnP Invoke Response: WANIPConnection/AddPortMapping[ErrorCode:" + std::to_string(errorCode) + "]()\r\n");
}

void UPnPPortMapper::OnDeletePortMappingResponse(int errorCode)
{
    Note("UPnP Invoke Response: WANIPConnection/DeletePortMapping[ErrorCode:" + std::to_string(errorCode) + "]()\r\n");
}

void UPnPPortMapper::OnPossibleConnectionTypes(const std::string &device, const std::string &value)
{
    Note("UPnP Event from " + device + "/WANIPConnection/PossibleConnectionTypes: " + Printable(value) + "\r\n");
}

void UPnPPortMapper::OnPortMappingNumberOfEntries(const std::string &device, uint16_t value)
{
    Note("UPnP Event from " + device + "/WANIPConnection/PortMappingNumberOfEntries: " + std::to_string(value) +
         "\r\n");
}

void UPnPPortMapper::OnExternalIPAddress(const std::string &device, const std::string &value)
{
    Note("UPnP Event from " + device + "/WANIPConnection/ExternalIPAddress: " + Printable(value) + "\r\n");
}

void UPnPPortMapper::OnConnectionStatus(const std::string &device, const std::string &value)
{
    Note("UPnP Event from " + device + "/WANIPConnection/ConnectionStatus: " + Printable(value) + "\r\n");
}

// Both arguments are ignored: the port and gateway come from Start and the last device recorded.
void UPnPPortMapper::RemoveMapping(int, const std::string &)
{
    UPnPDevice gateway;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_removing = true;
        // m_removing is set even when nothing is removed, so later devices cannot record a
        // gateway.
        if (!IsActive() || !m_haveGateway || m_gateway.serviceType.empty())
            return;
        // A copy is taken so the network call runs without holding m_mutex.
        gateway = m_gateway;
    }
    const std::string external = std::to_string(static_cast<uint16_t>(m_port));
    OnDeletePortMappingResponse(UPNP_DeletePortMapping(gateway.controlUrl.c_str(), gateway.serviceType.c_str(),
                                                       external.c_str(), "TCP", "0.0.0.0"));
}

// ---- events

bool UPnPPortMapper::ListenerFor(const std::string &address, uint16_t &port)
{
    // One listener per local address, reused by every later subscription through it.
    auto found = m_listeners.find(address);
    if (found != m_listeners.end()) {
        port = found->second.port;
        return true;
    }
    uint32_t host = 0;
    if (!plat::net::TextToAddress(address, host))
        return false;
    const int fd = plat::net::CreateTcpSocket();
    if (fd < 0)
        return false;
    uint32_t bound = 0;
    // Port 0 lets the system choose; the chosen port is read back for the CALLBACK URL.
    // Non-blocking keeps Accept from hanging when a connection vanished before it.
    if (!plat::net::Bind(fd, host, 0) || !plat::net::Listen(fd, 8) || !plat::net::SetNonBlocking(fd, true) ||
        !plat::net::GetSocketName(fd, bound, port)) {
        plat::net::CloseSocket(fd);
        return false;
    }
    m_listeners[address] = Listener{fd, port};
    return true;
}

void UPnPPortMapper::Subscribe(const UPnPDevice &device)
{
    // Falls back to the address given to Start when the description reported none.
    const std::string address = device.localAddress.empty() ? m_localAddress : device.localAddress;
    uint16_t port = 0;
    if (!ListenerFor(address, port))
        return;
    for (const auto &service : device.eventServices) {
        if (m_stop.load())
            return;
        HttpUrl url;
        if (!ParseUrl(service.second, url))
            continue;
        const std::string request = "SUBSCRIBE " + url.path + " HTTP/1.1\r\nHOST: " + url.host + ":" +
                                    std::to_string(url.port) + "\r\nCALLBACK: <http://" + address + ":" +
                                    std::to_string(port) + "/>\r\nNT: upnp:event\r\nTIMEOUT: Second-" +
                                    std::to_string(kSubscriptionSeconds) + "\r\nContent-Length: 0\r\n\r\n";
        int status = 0;
        HttpHead head;
        // Only a 200 answer carrying a SID is stored. A service refused here is not tried again
        // while the device stays known.
        if (!HttpExchange(url, request, status, head) || status != 200 || head.fields["sid"].empty())
            continue;
        Subscription subscription;
        subscription.device = device.name;
        subscription.serviceType = service.first;
        subscription.eventUrl = service.second;
        subscription.callbackHost = address;
        // Renewal is due at half the granted time: "Second-1800" means a renewal after 900 s.
        subscription.renewAt = Clock::now() + std::chrono::seconds(SubscriptionSeconds(head.fields["timeout"]) / 2);
        m_subscriptions[head.fields["sid"]] = subscription;
    }
}

void UPnPPortMapper::RenewSubscriptions()
{
    const Clock::time_point now = Clock::now();
    // Due SIDs are collected first because the loop below erases from m_subscriptions.
    std::vector<std::string> due;
    for (const auto &subscription : m_subscriptions)
        if (subscription.second.renewAt <= now)
            due.push_back(subscription.first);
    for (const std::string &sid : due) {
        // Copied, since the entry may be erased before its device name is used.
        Subscription subscription = m_subscriptions[sid];
        HttpUrl url;
        int status = 0;
        HttpHead head;
        // A renewal sends only SID and TIMEOUT; anything but a 200 counts as lost.
        const bool renewed = ParseUrl(subscription.eventUrl, url) &&
                             HttpExchange(url,
                                          "SUBSCRIBE " + url.path + " HTTP/1.1\r\nHOST: " + url.host + ":" +
                                              std::to_string(url.port) + "\r\nSID: " + sid + "\r\nTIMEOUT: Second-" +
                                              std::to_string(kSubscriptionSeconds) + "\r\nContent-Length: 0\r\n\r\n",
                                          status, head) &&
                             status == 200;
        if (renewed) {
            // Timed from `now`, taken before any exchange in this pass.
            m_subscriptions[sid].renewAt = now + std::chrono::seconds(SubscriptionSeconds(head.fields["timeout"]) / 2);
            continue;
        }
        // A gateway that forgot the subscription (it restarted, say) is
        // subscribed to afresh at its next appearance.
        m_subscriptions.erase(sid);
        // Dropping the device from m_known makes the next search describe it again, subscribe and
        // request the mapping once more.
        m_known.erase(subscription.device);
    }
}

void UPnPPortMapper::ServeEvents(Clock::time_point until)
{
    while (!m_stop.load()) {
        const int wait = Remaining(until);
        // Rebuilt each turn because Subscribe may have added listeners since the last poll.
        std::vector<pollfd> fds;
        fds.push_back(pollfd{m_wake[0], POLLIN, 0});
        for (const auto &listener : m_listeners)
            fds.push_back(pollfd{listener.second.fd, POLLIN, 0});
        // With 30 s left the poll waits up to 30000 ms. Once the deadline passes the wait is 0:
        // ready listeners get one last pass, then the function returns.
        const int ready = poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            char drain[16];
            // Reads until the non-blocking pipe is empty, so old wake bytes cannot cut later polls
            // short.
            while (read(m_wake[0], drain, sizeof drain) > 0) {}
        }
        for (size_t i = 1; i < fds.size() && !m_stop.load(); ++i)
            if (fds[i].revents & POLLIN)
                ServeNotification(fds[i].fd);
        if (wait == 0)
            return;
    }
}

void UPnPPortMapper::ServeNotification(int listener)
{
    // One notification per call, served synchronously and bounded by kHttpTimeoutMs.
    const int fd = plat::net::Accept(listener);
    if (fd < 0)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kHttpTimeoutMs);
    HttpHead head;
    std::string body;
    const char *answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const Subscription *subscription = nullptr;
    if (ReadHead(fd, deadline, head, body) && head.firstLine.compare(0, 7, "NOTIFY ") == 0) {
        const std::string &lengthText = head.fields["content-length"];
        // The length must be all digits and under ten characters, which keeps strtoul in range. A
        // missing or malformed length counts as too long and gets a 400.
        const unsigned long length = lengthText.find_first_not_of("0123456789") == std::string::npos &&
                                             !lengthText.empty() && lengthText.size() < 10
                                         ? std::strtoul(lengthText.c_str(), nullptr, 10)
                                         : kMaxBodyBytes + 1;
        while (length <= kMaxBodyBytes && body.size() < length &&
               plat::net::PollReadable(fd, Remaining(deadline)) == 1) {
            char buffer[4096];
            const int got = plat::net::Recv(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            body.append(buffer, static_cast<size_t>(got));
        }
        // Bytes past Content-Length are dropped.
        if (length <= kMaxBodyBytes && body.size() >= length) {
            body.resize(length);
            auto found = m_subscriptions.find(head.fields["sid"]);
            if (found == m_subscriptions.end()) {
                // An unknown SID, such as one already renewed away or removed, gets 412.
                answer = "HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                subscription = &found->second;
            }
        }
    }
    // Answered and closed before dispatch, so handlers never keep the gateway's connection open.
    // The pointer stays valid because nothing here changes m_subscriptions.
    SendAll(fd, answer);
    plat::net::CloseSocket(fd);
    if (subscription)
        DispatchEvent(*subscription, body);
}

void UPnPPortMapper::DispatchEvent(const Subscription &subscription, const std::string &body)
{
    // The state-variable handlers are WANIPConnection's; the other services'
    // events are received and left alone.
    if (subscription.serviceType != kWanIpConnectionService)
        return;
    // Variables with other names are ignored.
    for (const auto &variable : EventVariables(body)) {
        const std::string &name = variable.first;
        if (name == "PossibleConnectionTypes") {
            OnPossibleConnectionTypes(subscription.device, variable.second);
        } else if (name == "PortMappingNumberOfEntries") {
            // Non-numeric text gives 0, and values above 65535 wrap: "70000" gives 4464.
            OnPortMappingNumberOfEntries(subscription.device,
                                         static_cast<uint16_t>(std::strtoul(variable.second.c_str(), nullptr, 10)));
        } else if (name == "ExternalIPAddress") {
            OnExternalIPAddress(subscription.device, variable.second);
        } else if (name == "ConnectionStatus") {
            OnConnectionStatus(subscription.device, variable.second);
        }
    }
}

void UPnPPortMapper::Note(const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keeps only the newest kMaxTexts texts; the oldest are dropped first.
        m_texts.push_back(text);
        while (m_texts.size() > kMaxTexts)
            m_texts.pop_front();
    }
    // Logged outside the lock so logging cannot hold up GetTexts.
    DebugLog("upnp", text);
}

std::vector<std::string> UPnPPortMapper::GetTexts() const
{
    // Copied under the lock, giving callers on other threads a consistent snapshot.
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_texts.begin(), m_texts.end());
}
