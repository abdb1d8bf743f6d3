// The Qt client's reading of what a peer sends on an accepted connection:
// the first message that identifies the connection (peer init or the answer
// to a relayed request), then, on a messaging connection, every peer
// message through the dispatcher, compressed lists and results included.
//
// Each input: one flag byte (bit 0: the connection came in on the
// obfuscated port), then frames (u32 length, body) handed to
// PeerMessenger::HandleMessage in order, as the receive loop does, until the
// messenger gives up the connection. Set up once: the application, the
// store and the messenger; per input a fresh socket, whose deletion removes
// every item that names it. The store is rebuilt every few thousand inputs
// so that what earlier inputs left (user items) stays bounded.
//
// Its speed (some thousands of inputs a second) is the readers' own work,
// not set-up: compressed lists are inflated up to the cap and repeated
// records are read one by one, as the client does.
//
// Folder contents are read only as the answer to a request of ours: each
// input finds one awaited from "bob" with token 7, as the seed answers it.
//
// Nothing here reaches another machine: the server connection never
// connects, so no user's address is ever known and the messenger cannot open
// a connection.
#include "fuzz/fuzzsupport.h"
#include "fuzz/qtfuzzsupport.h"

#include "qtclient/peer/folderrequests.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/peersocket.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/memstream.h"

#include <QPointer>

#include <memory>

namespace {

struct Harness {
    std::unique_ptr<ScopedDataStore> store;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> messenger;
    int inputsSinceRebuild = 0;

    Harness()
    {
        fuzz::ApplicationWithoutTimers();
        Rebuild();
    }

    void Rebuild()
    {
        messenger.reset();
        fuzz::FreshStoreAndServer(store, saver, server);
        messenger = std::make_unique<PeerMessenger>(admission, frameBudget);
        SetGlobalSetting("username", "me");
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

    // As the listening side records a connection it accepts.
    QPointer<PeerSocket> socket = new PeerSocket;
    const Item accepted = DataStore::Instance()
                              .GetType("uninitialized_socket")
                              .CreateItem(ItemKey(static_cast<const void*>(socket.data())));
    if (data[0] & 1)
        accepted.Ensure("is_obfuscated");
    FolderRequests::Expect("bob", 7);

    bool open = true;
    fuzz::ForEachFrame(data + 1, size - 1, [&](const uint8_t* body, size_t length) {
        if (!open || !socket)
            return;
        MemStream message;
        message.write(reinterpret_cast<const char*>(body), int(length));
        open = h->messenger->HandleMessage(socket, message);
    });
    // Handed over or not, the socket ends with the input.
    delete socket.data();
    // What the input queued runs now, as the client's event loop would run
    // it; then the deletions (outside an event loop only an explicit call
    // for them performs them). Left queued, every input's events would stay
    // in the application's list, which each later call walks in full.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
