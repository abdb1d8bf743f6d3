// The classic client's message framing on a TCP connection (the server
// connection and every "P" and "D" peer connection): each input is the whole
// byte stream one peer sends before it closes its end. The bytes travel over
// a real loopback connection into a MessageSocket driven by the application
// pump and the overlapped socket manager, as in the client; the run for an
// input ends when the socket has closed and deleted itself. A socket that
// never closes is a time-out finding.
//
// Set up once: the pump, the socket manager and a listening socket on
// 127.0.0.1. Per input: one connection.
//
// It runs hundreds of inputs a second, not thousands, and that is the path
// under test rather than set-up: every receive the socket posts goes to the
// socket manager's thread and its completion comes back through the pump,
// so an input of many small frames costs one thread round trip per read.
#include "fuzz/fuzzsupport.h"

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/messagesocket.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/sockethandle.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"
#include "classic/platform/net.h"

#include <algorithm>
#include <cstdlib>
#include <sys/socket.h>

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
// What one input may send before its end closes: well within what the
// loopback connection buffers, so the write never waits for the reader.
constexpr size_t kMaxStream = 128 * 1024;

class Observer : public Weakable {
public:
    explicit Observer(ThreadPump &pump) : m_pump(pump) {}
    void OnMessage(MessageSocket *, MemStream &body)
    {
        // A handler reads the body; the bytes must all be there.
        unsigned char sink = 0;
        while (body.Read(&sink, 1)) {}
    }
    void OnClosed(MessageSocket *)
    {
        closed = true;
        m_pump.RequestStop();
    }
    void StopAtPass() { m_pump.RequestStop(); }
    bool closed = false;

private:
    ThreadPump &m_pump;
};

struct Harness {
    ThreadPump pump;
    OverlappedSocketManager *manager = nullptr;
    plat::net::SOCKET listening = -1;
    uint16_t port = 0;

    Harness()
    {
        SetApplicationPump(&pump);
        manager = new OverlappedSocketManager;
        if (!manager->Initialize())
            std::abort();
        using namespace plat::net;
        listening = CreateTcpSocket();
        uint32_t address = 0;
        if (listening < 0 || !SetReuseAddress(listening, true) || !Bind(listening, kLoopback, 0) ||
            !Listen(listening, 4) || !GetSocketName(listening, address, port))
            std::abort();
    }

    // One pass of the pump: what was posted (a deletion) runs.
    void RunPass()
    {
        Observer stopper(pump);
        pump.AddLoopCall(new member_call0<Observer>(&stopper, &Observer::StopAtPass));
        pump.Run(false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness *h = new Harness;
    using namespace plat::net;
    SOCKET near = CreateTcpSocket();
    if (near < 0 || !Connect(near, kLoopback, h->port, 5000))
        std::abort();
    SOCKET far = Accept(h->listening);
    if (far < 0)
        std::abort();

    Observer observer(h->pump);
    MessageSocket *socket = new MessageSocket(new SocketHandle(near));
    socket->Closed.Connect(&observer, &Observer::OnClosed);
    socket->ConnectMessageReceived(&observer, &Observer::OnMessage);

    size_t sent = 0;
    const size_t total = std::min(size, kMaxStream);
    while (sent < total) {
        const int n = Send(far, data + sent, total - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    Shutdown(far, SHUT_WR);

    // Until the end of the stream (or a refused frame) closes the socket,
    // then until it has deleted itself.
    if (!observer.closed)
        h->pump.Run(false);
    while (MessageSocket::GetRegistry().count(socket) != 0)
        h->RunPass();
    CloseSocket(far);
    return 0;
}
