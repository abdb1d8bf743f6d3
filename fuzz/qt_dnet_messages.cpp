// The Qt client's reading of distributed-network messages: from the central
// server (no connection), from a parent candidate that may become the parent,
// and from a child. Each input: one role byte (0: the server, 1: a parent
// candidate, 2: a child), then frame bodies (u32 length, body starting with
// the one-byte code) handed in order to DNetManager, as its receive loop
// does. Per input the candidate or child connection is a fresh socket that
// closes at the end; the store is rebuilt every few thousand inputs.
//
// Nothing here reaches another machine: the server connection never
// connects, so no possible parent is ever proposed and no address known.
#include "fuzz/fuzzsupport.h"
#include "fuzz/qtfuzzsupport.h"

#include "qtclient/peer/dnetmanager.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/memstream.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace {

struct Harness {
    std::unique_ptr<ScopedDataStore> store;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    FrameBudget frameBudget;
    std::unique_ptr<DNetManager> dnet;
    int inputsSinceRebuild = 0;

    Harness()
    {
        fuzz::ApplicationWithoutTimers();
        Rebuild();
    }

    void Rebuild()
    {
        dnet.reset();
        fuzz::FreshStoreAndServer(store, saver, server);
        SetGlobalSetting("username", "me");
        dnet = std::make_unique<DNetManager>(frameBudget);
        inputsSinceRebuild = 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    if (size < 1)
        return 0;
    if (++h->inputsSinceRebuild > 4096)
        h->Rebuild();

    const int role = data[0] % 3;
    QPointer<QTcpSocket> socket;
    if (role == 1) {
        socket = new QTcpSocket;
        h->dnet->OnDNetConnectionAccepted(QStringLiteral("parent"), socket);
    } else if (role == 2) {
        socket = new QTcpSocket;
        h->dnet->OnDNetConnectionRequested(QStringLiteral("child"), socket);
    }

    fuzz::ForEachFrame(data + 1, size - 1, [&](const uint8_t* body, size_t length) {
        MemStream message;
        message.write(reinterpret_cast<const char*>(body), int(length));
        if (role == 0)
            h->dnet->OnDNetMessage(message);
        else if (!socket)
            return;
        else if (role == 1)
            h->dnet->HandleParentMessage(socket, message);
        else
            h->dnet->HandleChildMessage(socket, message);
    });

    // The connection ends as a peer's would; the manager discards it.
    if (socket)
        emit socket->disconnected();
    // What the input queued runs now, as the client's event loop would run
    // it; then the deletions (outside an event loop only an explicit call
    // for them performs them). Left queued, every input's events would stay
    // in the application's list, which each later call walks in full.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
