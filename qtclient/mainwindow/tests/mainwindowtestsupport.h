// Shared pieces of the tests that run the whole program, main window and
// all: a private home for its files and settings, the store and data saver
// the application object sets up before the main window exists, and a closer
// of the modal boxes a start shows. Free of the test framework, so that a
// benchmark of the whole program starts it the same way.
#pragma once

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace mainwindowtest {

// Closes every modal box as soon as it shows, noting its title.
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                titles.append(modal->windowTitle());
                modal->close();
            }
        });
        m_timer.start(0);
    }
    QStringList titles;

private:
    QTimer m_timer;
};

// The program's data and settings in folders under home, every server on
// 127.0.0.1 and no port mapped on a router.
inline void UsePrivateHome(const QTemporaryDir& home)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    // QSettings reads the folder once per process.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("config"));
    qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
}

inline void LeavePrivateHome()
{
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

// The store of one run of the program and its data saver (then
// DataSaver::Instance()), as the application object sets them up; a fresh
// store loads what the previous run saved.
inline std::unique_ptr<ScopedDataStore> StartProgramStore()
{
    g_quitting = false;
    auto store = std::make_unique<ScopedDataStore>();
    auto* saver = new DataSaver(1);
    DeclareSettingTypes(*store);
    saver->AddPersistentType("global");
    saver->AddPersistentRelation("global_value", "global");
    return store;
}

// The end of the run StartProgramStore began, once its window has gone.
inline void EndProgramStore(std::unique_ptr<ScopedDataStore>& store)
{
    delete DataSaver::Instance();
    store.reset();
    g_quitting = false;
}

} // namespace mainwindowtest
