// The Qt client's peer side as the connection benchmarks measure it: the
// messenger with its admission table and frame budget, listening on the
// loopback address with the settings it reads.
#pragma once

#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/tests/listeningports.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QHostAddress>

#include <memory>

namespace bench {

struct PeerClient {
    // openFiles: the open-file limit the admission table is made for.
    explicit PeerClient(int openFiles) : admission(PeerAdmission::LimitsFor(openFiles))
    {
        DeclareSettingTypes(DataStore::Instance());
        saver = std::make_unique<DataSaver>(1);
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        SetGlobalSetting("username", "me");
        peer = std::make_unique<PeerMessenger>(admission, frameBudget);
        peer->SetListenAddress(QHostAddress::LocalHost);
        port = peertest::UseFreeListeningPorts().first;
        SetGlobalSetting("enable_listening_ports", "yes");
        peer->OnDataLoaded();
    }

    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    PeerAdmission admission;
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> peer;
    quint16 port = 0;
};

} // namespace bench
