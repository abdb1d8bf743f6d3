// What the Qt client's fuzz targets share: one application object per
// process, without the client's periodic timers, and a fresh store (and
// server).
#pragma once

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <memory>

namespace fuzz {

// Created at the first call, kept until exit. Qt's own warnings (a write
// on a socket that never connected, and the like) are dropped: printing
// them would cost more than the input.
inline QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "marlpine-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

// The application with the client's periodic timers stopped: an input's
// effects come from the input alone, never from a timer that fired.
inline void ApplicationWithoutTimers()
{
    Application();
    PeriodicTimers* timers = PeriodicTimers::Instance();
    for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                      timers->TenMinuteTimer(), timers->HourTimer()})
        t->stop();
}

// A fresh store with the client's setting types declared, and a saver for
// it; the old saver goes first, as it keeps the types of the store it had.
inline void FreshStore(std::unique_ptr<ScopedDataStore>& store, std::unique_ptr<DataSaver>& saver)
{
    saver.reset();
    store.reset();
    store = std::make_unique<ScopedDataStore>();
    saver = std::make_unique<DataSaver>(1);
    DeclareSettingTypes(*store);
}

// FreshStore, and a fresh server made after the saver (it listens to the
// saver there is when it is made) with its item types in the new store.
inline void FreshStoreAndServer(std::unique_ptr<ScopedDataStore>& store, std::unique_ptr<DataSaver>& saver,
                                std::unique_ptr<Server>& server)
{
    server.reset();
    FreshStore(store, saver);
    server = std::make_unique<Server>();
    server->RegisterItemTypes();
}

} // namespace fuzz
