// The main window comes back where the user left it, always on the screen,
// and a reset of the size records chosen on the options page leaves the next
// start with none of them.
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/mainwindow/tests/mainwindowtestsupport.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/uikit/sizemanager.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        mainwindowtest::UsePrivateHome(m_home);
    }
    void TearDown() override
    {
        Stop();
        mainwindowtest::LeavePrivateHome();
    }

    // One run of the program on the same home: a fresh store loads what the
    // previous run saved.
    void Start()
    {
        m_store = mainwindowtest::StartProgramStore();
        // The first-run questions are closed as soon as they are shown.
        mainwindowtest::ModalCloser closer;
        m_window = std::make_unique<MainWindow>();
        m_window->Initialize();
    }
    void Stop()
    {
        m_window.reset();
        mainwindowtest::EndProgramStore(m_store);
    }

    QTemporaryDir m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowGeometryTest, ComesBackWhereItWasLeftAndOnTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    Start();
    ASSERT_NE(SizeManager::Instance(), nullptr);
    // The user moved it and made it far too wide for the screen.
    emit m_window->sizeProxy()->WindowMoved(40, 60);
    emit m_window->sizeProxy()->WindowResized(screen.width() * 2, 300);
    Stop();
    EXPECT_EQ(SizeManager::Instance(), nullptr);

    Start();
    EXPECT_EQ(m_window->geometry(),
              SizeManager::RestoredWindowGeometry(QRect(40, 60, screen.width() * 2, 300), screen));
    EXPECT_EQ(m_window->geometry().topLeft(), QPoint(40, 60));
    EXPECT_LE(m_window->geometry().right(), screen.width());
}

TEST_F(MainWindowGeometryTest, AResetLeavesTheNextStartWithoutTheOldRecord)
{
    Start();
    emit m_window->sizeProxy()->WindowMoved(40, 60);
    SetGlobalSetting("reset_size_settings", "yes");
    Stop();

    Start();
    EXPECT_TRUE(GlobalSetting("reset_size_settings").isEmpty());
    EXPECT_NE(m_window->geometry().topLeft(), QPoint(40, 60));
    // The new record holds the window as it starts.
    const Item record = (*m_store)["sizer_window"].FindItem("main_window");
    ASSERT_TRUE(record);
    EXPECT_EQ(record.Get("sizer_x").toInt(), m_window->geometry().x());
}

} // namespace
