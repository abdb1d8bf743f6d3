// Shared by the search windows' tests: a private store with the schema of
// the server connection, the shares and the transfer queue (the queue
// downloading into a temporary folder), the search window's own types, and
// replies made as the shares manager makes them from a peer's answer.
#pragma once

#include "qtclient/forms/search/searchform.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include "qttestsupport.h"

#include <QApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace searchtest {

// One file of a reply: remote path (folder "\" name), size, and optional
// bitrate (0: none) and variable-bitrate flag (-1: none).
struct ReplyFile {
    const char* path;
    qint64 size;
    int bitrate = 0;
    int vbr = -1;
};

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MARLPINE_NO_PORT_MAPPING", "1");
        ASSERT_TRUE(dir.isValid());
        DeclareSettingTypes(store);
        saver = std::make_unique<DataSaver>(1);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        SetGlobalSetting("username", "me");
        peer = std::make_unique<PeerMessenger>(admission, frameBudget);
        peer->SetListenAddress(QHostAddress::LocalHost);
        shares = std::make_unique<SharedFoldersManager>();
        SetGlobalSetting("download_folder", dir.path());
        queue = std::make_unique<TransferQueueManager>();
        SearchForm::DeclareTypes();
    }

    void TearDown() override
    {
        // Deleting one window may take others (its dialogs) along.
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowType() != Qt::Desktop)
                windows.append(window);
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        queue.reset();
        shares.reset();
        peer.reset();
        server.reset();
        saver.reset();
    }

    // Logs the connection in at a central server played by the test: it
    // accepts any account and answers nothing else.
    void LogIn()
    {
        ASSERT_TRUE(central.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&central, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = central.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write(qttest::Frame(
                    qttest::Bytes().u32(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0).bytes()));
            });
        });
        SetGlobalSetting("server_port", QString::number(central.serverPort()));
        SetGlobalSetting("password", "pw");
        server->Connect();
        ASSERT_TRUE(qttest::WaitUntil([this] { return server->IsLoggedIn(); }));
    }

    // A search request as the server connection makes it.
    quint32 Search(QString text, const QString& wish = QString()) { return server->StartFileSearch(text, wish); }

    // A peer's reply to the search, stored as the shares manager stores it.
    Item Reply(quint32 token, const QString& user, const std::vector<ReplyFile>& files, bool freeSlot = true,
               int speed = 2048, int queued = 0, bool isPrivate = false)
    {
        const Item request = store["search_request"].FindItem(ItemKey(token));
        const Item reply = store["search_results"].NewItem();
        for (const ReplyFile& file : files) {
            FileInfo record;
            record.m_name = file.path;
            record.m_size = file.size;
            if (file.bitrate)
                record.m_attributes.m_attributes.emplace_back(0, quint32(file.bitrate));
            if (file.vbr >= 0)
                record.m_attributes.m_attributes.emplace_back(2, quint32(file.vbr));
            const Item result = shares->CreateSearchResult(record, user, request, request.Get("wish_list_item"));
            if (!result)
                continue;
            reply.Relate(result);
            if (isPrivate)
                result.Relate(store["is_private"].FirstItem());
        }
        reply.Relate(request);
        reply.Relate(store["user"].GetItem(user));
        reply.Relate(store["search_results_user_available"].GetItem(freeSlot ? "yes" : "no"));
        reply.Relate(store["search_results_user_speed"].GetItem(ItemKey(speed)));
        reply.Relate(store["search_results_uploads_in_queue"].GetItem(ItemKey(queued)));
        return reply;
    }

    ScopedDataStore store;
    QTcpServer central;
    QTemporaryDir dir;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> peer;
    std::unique_ptr<SharedFoldersManager> shares;
    std::unique_ptr<TransferQueueManager> queue;
};

} // namespace searchtest
