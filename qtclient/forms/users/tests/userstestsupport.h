// Shared by the user windows' tests: a private store with the setting types,
// a data saver and a server connection that declared its types, plus the few
// types other components declare (notes, unshared users, uploads).
#pragma once

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/item.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"

#include "qttestsupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace userstest {

class UsersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        DataStore& store = DataStore::Instance();
        Type& users = store.GetType("user");
        users.Relate(store.CreateType("user_note", TypeKind::Link, true), 1, 0);
        users.Relate(store.CreateType("unshared", TypeKind::Value, true), 1, 0);
        store.CreateType("upload_entry", TypeKind::Entity, true).Relate(users, 1, 0);
        users.Relate(store.CreateType("user_online_alert", TypeKind::Value, true), 0, 1);
    }
    void TearDown() override
    {
        // Windows left open by a case go before the store they read.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->windowType() != Qt::Desktop)
                delete window;
        m_server.reset();
        m_saver.reset();
    }

    static Item User(const QString& name) { return DataStore::Instance().GetType("user").GetItem(name); }
    static void SetOnline(const QString& name, bool online)
    {
        if (online)
            User(name).Relate(DataStore::Instance().GetType("is_online").FirstItem());
        else
            User(name).ClearRelated("is_online");
    }
    static Item Group(const QString& name) { return DataStore::Instance().GetType("user_list_group").GetItem(name); }

    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<Server> m_server;
};

} // namespace userstest
