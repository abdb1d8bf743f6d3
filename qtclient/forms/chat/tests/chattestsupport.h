// Shared by the chat windows' tests: a private store with the setting and
// colour types the chat views read, and a private data folder for the logs.
#pragma once

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace chattest {

class ChatStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dataHome.isValid());
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        DeclareSettingTypes(m_store);
        Type& colour = m_store.CreateType("color_setting", TypeKind::Entity, true);
        colour.Relate(m_store.CreateType("color_setting_value", TypeKind::Value, true), 1, 0);
        SetColour("chat_status", "#339933");
        SetColour("chat_timestamp", "#0066ff");
        SetColour("chat_username", "#0033ff");
        SetColour("chat_own_messages", "#00aaff");
        SetGlobalSetting("username", "me");
    }
    void TearDown() override
    {
        if (m_previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_previousDataHome);
    }
    void SetColour(const char* name, const char* value)
    {
        const Item setting = m_store["color_setting"][name];
        setting.ClearRelated("color_setting_value");
        setting.Relate(m_store["color_setting_value"][value]);
    }

    ScopedDataStore m_store;
    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
};

// Closes the next modal message box with its default button and keeps its
// text.
inline std::shared_ptr<QString> CloseNextBox()
{
    auto text = std::make_shared<QString>();
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    return text;
}

} // namespace chattest
