/*
 * Serves a loopback UPnP gateway to the port mapper's tests. The constructor binds an ephemeral
 * port and starts two threads. Serve takes one HTTP request per connection and answers it in
 * Answer, recording each control call and subscription. Notify sends the event notifications that
 * Answer and SendNotification queue. All recorded state and the queue are guarded by m_mutex. The
 * destructor wakes Serve through a pipe and Notify through m_changed, then joins both threads.
 * FakeDiscovery hands back whatever device list the test puts into a shared Network.
 */
#pragma once

// A gateway on 127.0.0.1 for the port mapper's tests: it serves its device
// description, answers the AddPortMapping and DeletePortMapping actions,
// takes event subscriptions and sends its first event notification to the
// subscriber's listener, as a router on the local network does. The search
// of the network is the one thing faked beside it (its answers are the
// fakes' addresses).

#include "classic/network/upnpportmapper.h"
#include "classic/platform/net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace upnptest {

constexpr uint32_t kGatewayHost = 0x7F000001u;

// Polls done every 5 ms. It returns false once the deadline (default 20 s) has passed and done is
// still false.
inline bool WaitUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Loops because Send may take only part of the buffer. A zero or negative return counts as
// failure.
inline bool SendAll(int fd, const std::string &bytes)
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

// One HTTP message from a connection: the head's lines and the body.
inline bool ReadMessage(int fd, std::string &head, std::string &body)
{
    // Reads until the blank line that ends the head, waiting at most 5 s for each chunk. Bytes
    // that arrived past the head become the start of the body. Bytes beyond Content-Length are
    // kept, not trimmed.
    std::string bytes;
    size_t end;
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
        if (plat::net::PollReadable(fd, 5000) != 1)
            return false;
        char buffer[2048];
        const int got = plat::net::Recv(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    head = bytes.substr(0, end);
    // end + 4 skips the "\r\n\r\n" separator.
    body = bytes.substr(end + 4);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const size_t at = lower.find("content-length:");
    // The header name is found in a lowercased copy, and 15 is the length of "content-length:".
    // strtoul skips the space after the colon. With no such header the length is 0 and the body is
    // whatever came with the head.
    const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    while (body.size() < length) {
        if (plat::net::PollReadable(fd, 5000) != 1)
            return false;
        char buffer[2048];
        const int got = plat::net::Recv(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Searches for "\r\n" + name + ":" in a lowercased head, so name must be given in lowercase and
// the request line never matches. The value starts after the CRLF, the name and the colon, and
// runs to the next CRLF or the end of head. Leading spaces are removed. For "SUBSCRIBE /x
// HTTP/1.1\r\nNT: upnp:event" and "nt", at is 21, the value starts at 26 and becomes "upnp:event".
// A missing header gives an empty string.
inline std::string Field(const std::string &head, const std::string &name)
{
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return std::string();
    std::string value = head.substr(at + name.size() + 3, head.find("\r\n", at + 2) - at - name.size() - 3);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

// Takes the text between the first exact opening tag (without attributes) and the first closing
// tag. Missing tags give "?", so a recorded call shows the argument as absent.
inline std::string Element(const std::string &xml, const std::string &name)
{
    const size_t open = xml.find("<" + name + ">");
    const size_t close = xml.find("</" + name + ">");
    if (open == std::string::npos || close == std::string::npos)
        return "?";
    return xml.substr(open + name.size() + 2, close - open - name.size() - 2);
}

// Every answer closes the connection, matching Serve's one request per connection. extra must end
// with its own CRLF.
inline std::string Response(const std::string &status, const std::string &extra, const std::string &body)
{
    return "HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct GatewayOptions {
    // Written into both the description and the action responses, so a test can make the gateway
    // offer a different connection service.
    const char *connectionService = UPnPPortMapper::kWanIpConnectionService;
    int addAnswer = 0;         // 0 accepts the mapping, else the UPnP error code
    std::string entries = "3"; // PortMappingNumberOfEntries as evented
};

// A gateway on the loopback. Its calls are recorded as lines; its events
// go out from a thread of their own, as a router's would.
class FakeGateway {
public:
    using Options = GatewayOptions;

    // Binding port 0 lets the system pick a port, which GetSocketName reads into m_port for Url.
    // The pipe m_stop exists only to wake Serve's poll. The threads start last, after every field
    // they use is set.
    explicit FakeGateway(const std::string &tag, Options options = Options()) : m_tag(tag), m_options(options)
    {
        m_listener = plat::net::CreateTcpSocket();
        uint32_t address = 0;
        EXPECT_TRUE(plat::net::Bind(m_listener, kGatewayHost, 0));
        EXPECT_TRUE(plat::net::Listen(m_listener, 8));
        EXPECT_TRUE(plat::net::GetSocketName(m_listener, address, m_port));
        EXPECT_EQ(pipe2(m_stop, O_CLOEXEC), 0);
        m_server = std::thread([this] { Serve(); });
        m_notifier = std::thread([this] { Notify(); });
    }
    // m_stopping is set under the lock so Notify's wait predicate sees it. The pipe byte ends
    // Serve's poll. Notify returns without sending anything still queued. Both threads are joined
    // before their descriptors are closed.
    ~FakeGateway()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        const char byte = 0;
        EXPECT_EQ(write(m_stop[1], &byte, 1), 1);
        m_server.join();
        m_notifier.join();
        plat::net::CloseSocket(m_listener);
        close(m_stop[0]);
        close(m_stop[1]);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/desc.xml"; }

    // Returns a copy taken under the lock, since Serve appends from its own thread.
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // The status lines the mapper answered the notifications with.
    std::vector<std::string> NotifyAnswers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }
    // The raw CALLBACK header of the latest SUBSCRIBE, angle brackets included.
    std::string Callback() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callback;
    }

    // Sends a notification of its own to the last callback (the status line
    // of the answer is recorded).
    void SendNotification(const std::string &sid, const std::string &body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back({m_callback, sid, body});
        m_changed.notify_all();
    }

    // Each pair becomes one e:property element, with the variable name as its tag and the value
    // inserted as given.
    static std::string PropertySet(const std::vector<std::pair<std::string, std::string>> &variables)
    {
        std::string xml = "<?xml version=\"1.0\"?>\r\n<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">";
        for (const auto &variable : variables)
            xml += "<e:property><" + variable.first + ">" + variable.second + "</" + variable.first + "></e:property>";
        return xml + "</e:propertyset>";
    }

private:
    // One queued notification: the callback header value, the subscription's SID and the body to
    // send.
    struct Pending {
        std::string callback, sid, body;
    };

    // Two services are listed. Answer handles only the /connection control path and SUBSCRIBE, so
    // a POST to /cif gets 404.
    std::string Description() const
    {
        return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
               "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
               "<friendlyName>Fake " +
               m_tag +
               "</friendlyName><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><serviceList><service>"
               "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/cif</controlURL>"
               "<eventSubURL>/cif-events</eventSubURL><SCPDURL>/cif.xml</SCPDURL></service></serviceList>"
               "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
               "<serviceList><service><serviceType>" +
               std::string(m_options.connectionService) +
               "</serviceType><serviceId>urn:upnp-org:serviceId:WANConn1</serviceId>"
               "<controlURL>/connection</controlURL><eventSubURL>/connection-events</eventSubURL>"
               "<SCPDURL>/connection.xml</SCPDURL></service></serviceList></device></deviceList>"
               "</device></deviceList></device></root>";
    }

    // Handles one connection at a time and one request per connection. Poll waits without a
    // timeout; a poll error or a readable stop pipe ends the loop. A failed Accept is skipped.
    void Serve()
    {
        for (;;) {
            pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[0].revents)
                return;
            const int fd = plat::net::Accept(m_listener);
            if (fd < 0)
                continue;
            std::string head, body;
            if (ReadMessage(fd, head, body))
                SendAll(fd, Answer(head, body));
            plat::net::CloseSocket(fd);
        }
    }

    // Dispatches on the request line's prefix; rfind(x, 0) == 0 is a starts-with test. The whole
    // answer is built under the lock so readers see each call and its queued event together.
    std::string Answer(const std::string &head, const std::string &body)
    {
        const std::string line = head.substr(0, head.find("\r\n"));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (line.rfind("GET /desc.xml ", 0) == 0)
            return Response("200 OK", "Content-Type: text/xml\r\n", Description());
        if (line.rfind("POST /connection ", 0) == 0) {
            const std::string action = Field(head, "soapaction");
            if (action.find("#AddPortMapping") != std::string::npos) {
                m_calls.push_back("add " + m_tag + " " + Element(body, "NewRemoteHost") + " " +
                                  Element(body, "NewExternalPort") + " " + Element(body, "NewProtocol") + " " +
                                  Element(body, "NewInternalPort") + " " + Element(body, "NewInternalClient") + " " +
                                  Element(body, "NewEnabled") + " " + Element(body, "NewPortMappingDescription") + " " +
                                  Element(body, "NewLeaseDuration"));
                m_changed.notify_all();
                // The call is recorded before the answer, so refused mappings still appear in
                // Calls.
                if (m_options.addAnswer != 0)
                    return Fault(m_options.addAnswer);
                return Response("200 OK", "Content-Type: text/xml\r\n",
                                Envelope("<u:AddPortMappingResponse xmlns:u=\"" +
                                         std::string(m_options.connectionService) + "\"/>"));
            }
            if (action.find("#DeletePortMapping") != std::string::npos) {
                m_calls.push_back("delete " + m_tag + " " + Element(body, "NewRemoteHost") + " " +
                                  Element(body, "NewExternalPort") + " " + Element(body, "NewProtocol"));
                m_changed.notify_all();
                return Response("200 OK", "Content-Type: text/xml\r\n",
                                Envelope("<u:DeletePortMappingResponse xmlns:u=\"" +
                                         std::string(m_options.connectionService) + "\"/>"));
            }
            // Any other SOAP action gets UPnP error 401.
            return Fault(401);
        }
        if (line.rfind("SUBSCRIBE ", 0) == 0) {
            // The path runs from after "SUBSCRIBE " (10 characters) to the next space, so
            // "SUBSCRIBE /connection-events HTTP/1.1" gives "/connection-events".
            const std::string path = line.substr(10, line.find(' ', 10) - 10);
            // SIDs count across all subscriptions of this gateway: the first is "uuid:<tag>-1".
            const std::string sid = "uuid:" + m_tag + "-" + std::to_string(++m_sids);
            // Every SUBSCRIBE overwrites the callback, with an empty string if the request has no
            // CALLBACK header.
            m_callback = Field(head, "callback");
            m_calls.push_back("subscribe " + m_tag + " " + path + " " + Field(head, "nt") + " " +
                              Field(head, "timeout"));
            // The first notification of a subscription holds every evented
            // variable of the service.
            std::vector<std::pair<std::string, std::string>> variables;
            if (path == "/connection-events")
                variables = {{"PossibleConnectionTypes", "IP_Routed"},
                             {"ConnectionStatus", "Connected"},
                             {"ExternalIPAddress", "203.0.113.7"},
                             {"PortMappingNumberOfEntries", m_options.entries}};
            else
                variables = {{"PhysicalLinkStatus", "Up"}};
            // The initial event goes onto the queue, so it is sent from the notifier thread on a
            // new connection and never on this one.
            m_pending.push_back({m_callback, sid, PropertySet(variables)});
            m_changed.notify_all();
            // The lease is always 1800 seconds, whatever TIMEOUT was asked for.
            return Response("200 OK", "SID: " + sid + "\r\nTIMEOUT: Second-1800\r\n", "");
        }
        return Response("404 Not Found", "", "");
    }

    static std::string Envelope(const std::string &inner)
    {
        return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
               inner + "</s:Body></s:Envelope>";
    }

    static std::string Fault(int code)
    {
        return Response("500 Internal Server Error", "Content-Type: text/xml\r\n",
                        Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                 "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                                 std::to_string(code) +
                                 "</errorCode><errorDescription>refused</errorDescription></UPnPError></detail>"
                                 "</s:Fault>"));
    }

    // Waits until stopping or something is queued, checking stopping first. The network work runs
    // outside the lock so Serve is not held up.
    void Notify()
    {
        for (;;) {
            Pending next;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
                if (m_stopping)
                    return;
                next = m_pending.front();
                m_pending.pop_front();
            }
            // "<http://127.0.0.1:port/>"
            const size_t colon = next.callback.rfind(':');
            const uint16_t port = static_cast<uint16_t>(std::atoi(next.callback.c_str() + colon + 1));
            const int fd = plat::net::CreateTcpSocket();
            // Stays "no answer" if connecting, sending or reading fails; otherwise it becomes the
            // status line of the mapper's reply. SEQ is always 0.
            std::string answer = "no answer";
            if (plat::net::Connect(fd, kGatewayHost, port, 5000) &&
                SendAll(fd, "NOTIFY / HTTP/1.1\r\nHOST: 127.0.0.1:" + std::to_string(port) +
                                "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nNT: upnp:event\r\nNTS: "
                                "upnp:propchange\r\nSID: " +
                                next.sid + "\r\nSEQ: 0\r\nContent-Length: " + std::to_string(next.body.size()) +
                                "\r\n\r\n" + next.body)) {
                std::string head, body;
                if (ReadMessage(fd, head, body))
                    answer = head.substr(0, head.find("\r\n"));
            }
            plat::net::CloseSocket(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_answers.push_back(answer);
        }
    }

    const std::string m_tag;
    const Options m_options;
    int m_listener = -1;
    uint16_t m_port = 0;
    // [0] is polled by Serve; the destructor writes one byte to [1].
    int m_stop[2] = {-1, -1};
    std::thread m_server, m_notifier;
    // Mutable so the const accessors can lock it. It guards the calls, answers, queue, callback,
    // SID counter and stop flag.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_answers;
    std::deque<Pending> m_pending;
    std::string m_callback;
    int m_sids = 0;
};

// The network's answers to the searches: whatever the test puts there.
class FakeDiscovery : public UPnPDiscovery {
public:
    // Shared by pointer, so the test can change devices after handing it over. searches counts
    // Search calls.
    struct Network {
        std::mutex mutex;
        std::vector<std::string> devices;
        int searches = 0;
    };
    explicit FakeDiscovery(std::shared_ptr<Network> network) : m_network(std::move(network)) {}
    // Returns a copy taken under the lock, since searches may run on another thread while the test
    // edits the list.
    std::vector<std::string> Search() override
    {
        std::lock_guard<std::mutex> lock(m_network->mutex);
        ++m_network->searches;
        return m_network->devices;
    }

private:
    std::shared_ptr<Network> m_network;
};

} // namespace upnptest
