#pragma once

// The peer-connection tests' world: the window thread's pump with the
// overlapped socket manager, the Connector, the server messenger, the login
// manager (for our own user name), the user address manager and the peer
// connector, listening on 127.0.0.1 on a port the system picks. A "server"
// is the far end of a loopback connection that the test reads and writes
// raw; "peers" are raw loopback sockets. The tick clock is a fake one that
// only the test moves.

#include "classic/network/loginmanager.h"
#include "classic/network/peeracceptprocess.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerconnectprocess.h"
#include "classic/network/peerindirectconnectprocess.h"
#include "classic/network/useraddressmanager.h"

#include "classic/core/connector.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/messagesocket.h"
#include "classic/core/servermessenger.h"
#include "classic/core/sockethandle.h"

#include "classic/network/tests/networktestsupport.h"
#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace peertest {

using nettest::Str;
using sockettest::Frame;
using sockettest::U32;
using testnet::kLoopback;

// True once the far end has closed the connection (without waiting).
inline bool PeerClosed(plat::net::SOCKET s)
{
    pollfd pfd{s, POLLIN, 0};
    if (poll(&pfd, 1, 0) != 1)
        return false;
    char byte;
    const ssize_t n = recv(s, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

inline std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Records what the connector publishes and what connect processes report.
class Recorder : public Weakable {
public:
    struct Accepted {
        std::string user;
        RCPtr<Socket> socket;
    };

    void OnAccepted(std::string user, RCPtr<Socket> socket) { accepted.push_back({user, socket}); }
    void OnIndirect(RCPtr<Socket> socket) { indirect.push_back(socket); }
    void OnFinished(bool success, Process *process)
    {
        auto *connect = static_cast<PeerConnectProcess *>(process);
        finished.push_back(success);
        sockets.push_back(connect->GetSocket());
        tokens.push_back(connect->HasToken() ? connect->GetToken() : 0);
    }

    std::vector<Accepted> accepted;
    std::vector<RCPtr<Socket>> indirect;
    std::vector<bool> finished;
    std::vector<RCPtr<Socket>> sockets;
    std::vector<uint32_t> tokens;
};

class PeerTest : public ::testing::Test {
protected:
    PeerTest() : m_clockScope(&clock)
    {
        // No test ever talks to a real gateway.
        setenv("MARLPINE_NO_PORT_MAPPING", "1", 1);
        connector.reset(new sockettest::TestConnector);
        connector->SetConnectTimeout(5000);
        messenger.reset(new ServerMessenger);
        login.reset(new LoginManager);
        login->SetUserName("alice");
        addresses.reset(new UserAddressManager);
        peers.reset(new PeerConnector);
        peers->SetBindAddress(kLoopback);
        // Every candidate becomes a port the system picks on the loopback.
        peers->SetListenFunction([this](uint16_t) { return connector->Listen(0, kLoopback); });
    }

    ~PeerTest() override
    {
        recorder.accepted.clear();
        recorder.indirect.clear();
        recorder.sockets.clear();
        if (MessageSocket *socket = messenger->GetSocket())
            socket->Close();
        env.RunPass();
        peers.reset();
        addresses.reset();
        login.reset();
        messenger.reset();
        env.RunPass();
        connector.reset();
        env.RunPass();
        for (plat::net::SOCKET s : m_rawSockets)
            plat::net::CloseSocket(s);
    }

    bool Pump(const std::function<bool()> &done, uint32_t limitMs = 20000)
    {
        return nettest::PumpUntil(env, done, limitMs);
    }

    // One pass of the pump, driven from the test: every posted call (those
    // posted meanwhile too) and every timed call due by the test's clock run
    // within it. Whatever such a call does at once (a time-out firing, an
    // attempt a posted call starts) has been done on return.
    void RunPostedAndDueCalls() { env.RunPass(); }

    // The server sends an address behind what it sent before. The client
    // handles the messages of a connection in order: once the address is
    // stored, everything the server sent before it has been handled.
    void ThroughServerMarker()
    {
        const std::string user = "marker " + std::to_string(++m_markers);
        SendFromServer(UserAddressManager::SM_GET_PEER_ADDRESS, Str(user) + U32(kLoopback) + U32(1));
        UserAddress stored;
        EXPECT_TRUE(Pump([&] { return addresses->LookupAddress(user, stored); })) << "server marker lost";
    }

    // The codes of what the client sends the server before a marker it is
    // made to send now, from a posted call: the marker goes behind every
    // message already sent and every call already posted.
    std::vector<uint32_t> CodesBeforeClientMarker()
    {
        env.pump.Post(new member_call0<MarkerSender>(&m_markerSender, &MarkerSender::Send));
        std::vector<uint32_t> codes;
        uint32_t code = 0;
        std::string payload;
        while (ReadServerMessage(code, payload) && code != MarkerSender::kCode)
            codes.push_back(code);
        EXPECT_EQ(code, MarkerSender::kCode) << "client marker lost";
        return codes;
    }

    bool AllProcessesGone()
    {
        return peers->GetAcceptProcesses().empty() && peers->GetConnectProcesses().empty() &&
               peers->GetIndirectConnectProcesses().empty();
    }

    // A raw socket the test closes at the end.
    plat::net::SOCKET Keep(plat::net::SOCKET s)
    {
        m_rawSockets.push_back(s);
        return s;
    }

    // Hands the server messenger a connection whose far end the test holds.
    void AttachServer()
    {
        testnet::Pair pair = testnet::Connected();
        server = Keep(pair.far);
        auto *socket = new MessageSocket(new SocketHandle(pair.near));
        messenger->SetSocket(socket);
    }

    // The next message the client sent to the server: code and payload.
    bool ReadServerMessage(uint32_t &code, std::string &payload)
    {
        // What the client sends may wait for a result the pump delivers.
        if (!Pump([&] { return sockettest::WaitReadable(server, 0); }))
            return false;
        const std::string body = sockettest::ReadFrame(server);
        if (body.size() < 4)
            return false;
        code = sockettest::ToU32(body.substr(0, 4));
        payload = body.substr(4);
        return true;
    }

    void SendFromServer(uint32_t code, const std::string &payload)
    {
        sockettest::WriteAll(server, Frame(U32(code) + payload));
    }

    // A raw connection to the connector's listening port.
    plat::net::SOCKET ConnectToListener()
    {
        const plat::net::SOCKET s = Keep(plat::net::CreateTcpSocket());
        EXPECT_TRUE(plat::net::Connect(s, kLoopback, static_cast<uint16_t>(peers->GetListenPort()), 5000));
        return s;
    }

    // A port on the loopback that refuses connections.
    static uint16_t ClosedPort()
    {
        uint16_t port = 0;
        const plat::net::SOCKET s = testnet::ListenAny(port);
        plat::net::CloseSocket(s);
        return port;
    }

    // Starts the connector (listening) and subscribes the recorder to the
    // three connection types.
    void StartListening()
    {
        peers->Start();
        ASSERT_NE(peers->GetListenPort(), 0);
        for (const char *type : {"P", "F", "D"})
            peers->ConnectionAccepted.Connect(&recorder, &Recorder::OnAccepted, std::string(type));
    }

    // Creates and starts a connect process, the way its users do.
    void StartConnect(const std::string &user, const std::string &type)
    {
        PeerConnectProcess *process = peers->Connect(user, type);
        process->Finished.Connect(&recorder, &Recorder::OnFinished);
        process->Start();
    }

    plat::FakeTickClock clock{1000};
    sockettest::PumpEnv env;
    std::unique_ptr<Connector> connector;
    std::unique_ptr<ServerMessenger> messenger;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<UserAddressManager> addresses;
    std::unique_ptr<PeerConnector> peers;
    Recorder recorder;
    plat::net::SOCKET server = -1;

private:
    // Sends the client's marker to the server: a code the client never uses.
    class MarkerSender : public Weakable {
    public:
        static constexpr uint32_t kCode = 0x7FFFFFFF;
        void Send()
        {
            if (ServerMessenger *messenger = ServerMessenger::GetInstance())
                messenger->Send(kCode, MemStream());
        }
    };

    plat::ScopedTickClock m_clockScope;
    MarkerSender m_markerSender;
    int m_markers = 0;
    std::vector<plat::net::SOCKET> m_rawSockets;
};

} // namespace peertest
