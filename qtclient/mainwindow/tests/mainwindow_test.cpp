// The main window: its layout, and its windows over the client's start-up
// from a stored client data file, the import of client data and the final
// save (the steps themselves are the composition root's, tested with it).
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/store/quitting.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtEndian>

#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(MainWindowLayoutTest, TabsToolBarAndStartingPage)
{
    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);

    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_EQ(window.windowTitle(), "MarlpineQt");
    const QStringList captions = {"Transfers", "Rooms", "Chat", "Search", "Users", "Browse", "Options"};
    const QList<QWidget*> pages = {ui.transfersTab, ui.roomsTab, ui.chatTab, ui.searchTab,
                                   ui.tab_2,        ui.sharesTab, ui.optionsTab};
    ASSERT_EQ(ui.tabControl->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(ui.tabControl->tabText(i), captions[i]);
        EXPECT_EQ(ui.tabControl->widget(i), pages[i]);
        EXPECT_TRUE(ui.tabControl->isAncestorOf(pages[i]));
    }
    EXPECT_EQ(ui.tabControl->currentIndex(), 6);
    // The options page's first page (Login) is current once the page has any.
    EXPECT_EQ(ui.optionsTabControl->currentIndex(), ui.optionsTabControl->count() > 0 ? 0 : -1);
    EXPECT_EQ(window.centralWidget(), ui.centralWidget);

    EXPECT_EQ(window.toolBarArea(ui.mainToolBar), Qt::TopToolBarArea);
    EXPECT_FALSE(ui.mainToolBar->isMovable());
    EXPECT_EQ(ui.mainToolBar->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(ui.mainToolBar->iconSize(), QSize(16, 16));
    EXPECT_EQ(ui.mainToolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    QMainWindow named;
    named.setObjectName("KeptName");
    Ui_MainWindow second;
    second.setupUi(&named);
    EXPECT_EQ(named.objectName(), "KeptName");
}

// Closes every modal message box as soon as it is shown.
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

// What the application object does before the main window exists, on a
// private store and private data and settings folders.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        // QSettings reads the folder once per process.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath("config"));
        qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
        qputenv("MARLPINE_NO_PORT_MAPPING", "1");
        g_quitting = false;
        m_store = std::make_unique<ScopedDataStore>();
        auto* saver = new DataSaver(1);
        DeclareSettingTypes(*m_store);
        saver->AddPersistentType("global");
        saver->AddPersistentRelation("global_value", "global");
    }
    void TearDown() override
    {
        m_window.reset();
        delete DataSaver::Instance();
        m_store.reset();
        g_quitting = false;
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString copyFolder() const { return ClientDataLocation() + "/1"; }
    QStringList Copies() const
    {
        return QDir(copyFolder()).entryList({"marlpine-client.dat*"}, QDir::Files, QDir::Time);
    }
    void Start()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->Initialize();
    }

    QTemporaryDir m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, StartsFromTheStoredDataAndSavesAtTheEnd)
{
    WriteFile(copyFolder() + "/marlpine-client.dat.1000", qttest::ClientDataWithSettings({{"save_data_every", "5"},
                                                                         {"show_diagnostics", "yes"},
                                                                         {"qt_style", "Windows"},
                                                                         {"data_version", "2"}}));
    Start();

    EXPECT_EQ(m_window->windowTitle(), "MarlpineQt 2018.11.16");
    EXPECT_TRUE(m_window->IsInitialized());
    // Stored values replace the defaults; the rest of the defaults stand.
    EXPECT_EQ(GlobalSetting("qt_style"), "Windows");
    EXPECT_EQ(GlobalSetting("notify_for_messages_from"), "everyone");
    EXPECT_EQ(GlobalSetting("auto_disable_listening_ports_connection_count"), "1000");
    EXPECT_EQ(GlobalSetting("data_version"), "1");
    EXPECT_FALSE(VolatileSetting("default_application_font").isEmpty());
    EXPECT_TRUE(m_window->saveTimer()->isActive());
    EXPECT_EQ(m_window->saveTimer()->interval(), 300000);
    QTabWidget* tabs = m_window->form()->tabControl;
    ASSERT_EQ(tabs->count(), 8);
    EXPECT_EQ(tabs->tabText(7), "Diagnostics");
    EXPECT_EQ(tabs->widget(7), DiagnosticsForm::Instance());

    m_window->onSaveDataEveryValueChanged(1);
    EXPECT_EQ(m_window->saveTimer()->interval(), 60000);
    EXPECT_EQ(GlobalSetting("save_data_every"), "1");

    const QStringList before = Copies();
    m_window.reset();

    EXPECT_TRUE(g_quitting);
    EXPECT_EQ(DiagnosticsForm::Instance(), nullptr);
    const QStringList after = Copies();
    ASSERT_EQ(after.size(), before.size() + 1);
    // A save asked for after the end does nothing.
    SaveClientData();
    EXPECT_EQ(Copies(), after);
}

TEST_F(MainWindowTest, FirstStartWithoutDataRunsOnDefaults)
{
    Start();
    EXPECT_EQ(GlobalSetting("save_data_every"), "60");
    EXPECT_EQ(m_window->saveTimer()->interval(), 3600000);
    EXPECT_EQ(GlobalSetting("data_version"), "1");
    // Diagnostics is off by default: the window exists but is no tab.
    EXPECT_EQ(m_window->form()->tabControl->count(), 7);
    EXPECT_NE(DiagnosticsForm::Instance(), nullptr);
}

TEST_F(MainWindowTest, PendingImportTakesThePlaceOfTheLoad)
{
    WriteFile(copyFolder() + "/marlpine-client.dat.1000", qttest::ClientDataWithSettings({{"qt_style", "FromCopy"}}));
    const QString imported = m_home.filePath("backup.mvx1");
    WriteFile(imported, qttest::ClientDataWithSettings({{"qt_style", "FromImport"}}));
    {
        QSettings settings("MarlpineQt", "MarlpineQt");
        settings.setValue("ImportClientDataFrom", imported);
    }
    ModalCloser closer;
    Start();

    EXPECT_EQ(GlobalSetting("qt_style"), "FromImport");
    EXPECT_EQ(closer.titles, QStringList({"Data successfully imported"}));
    EXPECT_FALSE(QSettings("MarlpineQt", "MarlpineQt").contains("ImportClientDataFrom"));
    // Saved at once as the newest copy.
    EXPECT_EQ(Copies().size(), 2);
}

TEST_F(MainWindowTest, FailedImportFallsBackToTheLoad)
{
    WriteFile(copyFolder() + "/marlpine-client.dat.1000", qttest::ClientDataWithSettings({{"qt_style", "FromCopy"}}));
    {
        QSettings settings("MarlpineQt", "MarlpineQt");
        settings.setValue("ImportClientDataFrom", m_home.filePath("missing.mvx1"));
    }
    ModalCloser closer;
    Start();

    EXPECT_EQ(GlobalSetting("qt_style"), "FromCopy");
    EXPECT_EQ(closer.titles, QStringList({"Data import failed"}));
    EXPECT_FALSE(QSettings("MarlpineQt", "MarlpineQt").contains("ImportClientDataFrom"));
}

}  // namespace
