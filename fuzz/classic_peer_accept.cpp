// The classic client's reading of the first message on a connection another
// peer opened to its listening port (a peer init, or the answer to a relayed
// request): each input is the whole byte stream the peer sends before it
// closes its end. The bytes travel over a real loopback connection to the
// peer connector's listening port, where an accept process reads them, as in
// the client. Nobody subscribes to the connections it publishes, so every
// connection ends closed; the run for an input ends when the accept process
// is gone and the client has closed its end. A connection never closed is a
// time-out finding.
//
// Set up once: the pump, the socket manager, the connector and the peer
// connector listening on 127.0.0.1. There is no server messenger: no relayed
// request can make the client connect anywhere.
//
// It runs hundreds of inputs a second, not thousands, and that is the path
// under test rather than set-up: each input is a real connection the
// connector accepts, and every read of the accept process goes through the
// socket manager's thread and back through the pump.
#include "fuzz/fuzzsupport.h"

#include "classic/core/connector.h"
#include "classic/core/framebudget.h"
#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/peeradmission.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/net.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr size_t kMaxStream = 128 * 1024;

// Tested at every pass of the pump (a short repeating timed call makes sure
// passes keep coming): ends the run once the input's connection is done.
class Checker : public Weakable {
public:
    Checker(ThreadPump &pump, PeerConnector &peers, plat::net::SOCKET far) : m_pump(pump), m_peers(peers), m_far(far) {}
    void Check()
    {
        if (!m_peers.GetAcceptProcesses().empty())
            return;
        char sink[4096];
        for (;;) {
            const ssize_t n = recv(m_far, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                m_pump.RequestStop();
            return;
        }
    }

private:
    ThreadPump &m_pump;
    PeerConnector &m_peers;
    plat::net::SOCKET m_far;
};

struct Harness {
    ThreadPump pump;
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kAssumedDescriptorLimit)};
    FrameBudget frames;
    OverlappedSocketManager *manager = nullptr;
    Connector *connector = nullptr;
    PeerConnector *peers = nullptr;

    Harness()
    {
        SetApplicationPump(&pump);
        manager = new OverlappedSocketManager;
        if (!manager->Initialize())
            std::abort();
        connector = new Connector(admission, frames);
        peers = new PeerConnector;
        peers->SetUPnPEnabled(false);
        peers->SetBindAddress(kLoopback);
        peers->SetListenFunction([this](uint16_t) { return connector->Listen(0, kLoopback); });
        peers->Start();
        if (peers->GetListenPort() == 0)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness *h = new Harness;
    using namespace plat::net;
    SOCKET far = CreateTcpSocket();
    if (far < 0 || !Connect(far, kLoopback, uint16_t(h->peers->GetListenPort()), 5000))
        std::abort();
    size_t sent = 0;
    const size_t total = std::min(size, kMaxStream);
    while (sent < total) {
        const int n = Send(far, data + sent, total - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    Shutdown(far, SHUT_WR);

    Checker checker(h->pump, *h->peers, far);
    h->pump.AddLoopCall(new member_call0<Checker>(&checker, &Checker::Check));
    h->pump.Schedule(new member_call0<Checker>(&checker, &Checker::Check), 1, true);
    h->pump.Run(false);
    CloseSocket(far);
    return 0;
}
