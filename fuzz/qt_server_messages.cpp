// The Qt client's dispatch of the central server's messages: each input is a
// run of frames (u32 length, body starting with the u32 code) handed to
// Server::HandleMessage on a logged-in connection, as the receive loop does.
//
// Set up once: the application, a loopback listener standing for the
// server, the connection logged in. Every few hundred inputs a fresh store
// holding the types the connection and its neighbours declare, so what
// earlier inputs left (users, rooms) stays bounded.
#include "fuzz/fuzzsupport.h"
#include "fuzz/qtfuzzsupport.h"

#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/type.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>
#include <memory>

namespace {

// The types the handlers write that other components declare (the peer
// layer's relayed requests, the searches and their related searches).
void DeclareNeighbourTypes(DataStore& store)
{
    Type& request = store.CreateType("search_request", TypeKind::Entity, false);
    Type& text = store.CreateType("search_request_text", TypeKind::Entity, true);
    Type& wish = store.CreateType("wish_list_item", TypeKind::Entity, true);
    request.Relate(text, 1, 0);
    request.Relate(wish, 1, 0);
    Type& user = store["user"];
    Type& peerRequest = store.CreateType("peer_connection_request", TypeKind::Entity, false);
    Type& requestId = store.CreateType("peer_connection_request_id", TypeKind::Value, true);
    Type& connectionType = store.CreateType("peer_connection_type", TypeKind::Value, true);
    peerRequest.Relate(requestId, 1, 0);
    peerRequest.Relate(user, 1, 0);
    peerRequest.Relate(connectionType, 1, 0);
    Type& correlation = store.CreateType("search_correlation", TypeKind::Link, true);
    Type& correlationText = store.CreateType("correlation_text", TypeKind::Value, true);
    Type& rank = store.CreateType("correlation_rank", TypeKind::Value, true);
    text.Relate(correlation, 0, 1);
    correlation.Relate(correlationText, 1, 0);
    correlation.Relate(rank, 1, 0);
}

struct Harness {
    QTcpServer listener;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    std::unique_ptr<ScopedDataStore> store;
    int inputsSinceRebuild = 0;

    Harness()
    {
        fuzz::ApplicationWithoutTimers();
        // What the client writes is read and dropped.
        listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = listener.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                accepted.emplace_back(s);
            }
        });
        server = std::make_unique<Server>();
        FreshStore();
        LogIn();
    }

    void FreshStore()
    {
        fuzz::FreshStore(store, saver);
        server->RegisterItemTypes();
        DeclareNeighbourTypes(*store);
        SetGlobalSetting("server_port", QString::number(listener.serverPort()));
        SetGlobalSetting("username", "me");
        SetGlobalSetting("password", "pw");
        inputsSinceRebuild = 0;
    }

    // The connection attempt stands at "connecting" at once; the server's
    // yes, fed like any other message, logs it in.
    void LogIn()
    {
        server->Connect();
        MemStream reply;
        reply.writeNumber<quint8>(1);
        reply.writeQString(QStringLiteral("hello"));
        reply.writeNumber<quint32>(0x7F000001);
        reply.writeQString(QStringLiteral("x"));
        reply.writeNumber<quint8>(0);
        server->HandleMessage(SM_LOGIN, reply);
        if (!server->IsLoggedIn())
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    if (++h->inputsSinceRebuild > 256)
        h->FreshStore();
    if (!h->server->IsLoggedIn())
        h->LogIn();
    fuzz::ForEachFrame(data, size, [](const uint8_t* body, size_t length) {
        MemStream message;
        message.write(reinterpret_cast<const char*>(body), int(length));
        quint32 code = 0;
        if (!message.readNumber(code))
            return;
        h->server->HandleMessage(code, message);
    });
    // Lets the socket write out what the handlers sent.
    QCoreApplication::processEvents();
    return 0;
}
