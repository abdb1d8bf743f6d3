// The main window: its layout, and its windows over the client's start-up
// from a stored client data file, the import of client data and the final
// save (the steps themselves are the composition root's, tested with it).
#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/account/loginasdialog.h"
#include "qtclient/forms/browse/shareform.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/forms/chat/chatlogform.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/chat/roomform.h"
#include "qtclient/forms/chat/roomsform.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/forms/users/usercontextmenu.h"
#include "qtclient/forms/users/userlistform.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtEndian>

#include "qtclient/mainwindow/tests/mainwindowtestsupport.h"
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
    const QList<QWidget*> pages = {ui.transfersTab, ui.roomsTab,  ui.chatTab,   ui.searchTab,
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

    // The six working windows exist as soon as the layout is set up, found
    // by their names: each made with its page, laid out on it, in tab order.
    const struct {
        const char* name;
        const char* className;
        QWidget* member;
        QWidget* page;
        QLayout* layout;
    } hosted[] = {
        {"transfersForm", "TransfersForm", ui.transfersForm, ui.transfersTab, ui.horizontalLayout_6},
        {"roomsForm", "RoomsForm", ui.roomsForm, ui.roomsTab, ui.horizontalLayout},
        {"chatsForm", "ChatsForm", ui.chatsForm, ui.chatTab, ui.horizontalLayout_2},
        {"searchForm", "SearchForm", ui.searchForm, ui.searchTab, ui.verticalLayout_2},
        {"userListForm", "UserListForm", ui.userListForm, ui.tab_2, ui.horizontalLayout_8},
        {"sharesForm", "SharesForm", ui.sharesForm, ui.sharesTab, ui.horizontalLayout_7},
    };
    for (const auto& h : hosted) {
        SCOPED_TRACE(h.name);
        QWidget* form = window.findChild<QWidget*>(h.name);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->metaObject()->className(), h.className);
        EXPECT_EQ(form, h.member);
        EXPECT_EQ(form->parentWidget(), h.page);
        EXPECT_GE(h.layout->indexOf(form), 0);
    }
    // The process-wide references of the one-of-a-kind windows are theirs.
    EXPECT_EQ(TransfersForm::Instance(), ui.transfersForm);
    EXPECT_EQ(SearchForm::Instance, ui.searchForm);
    EXPECT_EQ(SharesForm::Instance(), ui.sharesForm);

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

// What the application object does before the main window exists, on a
// private store and private data and settings folders.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        mainwindowtest::UsePrivateHome(m_home);
        m_store = mainwindowtest::StartProgramStore();
    }
    void TearDown() override
    {
        m_window.reset();
        mainwindowtest::EndProgramStore(m_store);
        mainwindowtest::LeavePrivateHome();
    }

    QString copyFolder() const { return ClientDataLocation() + "/1"; }
    QStringList Copies() const
    {
        return QDir(copyFolder()).entryList({"marlpine-client.dat*"}, QDir::Files, QDir::Time);
    }
    // Without a user name the start-up asks for one and offers to share a
    // folder; the closer answers every question by closing it.
    void Start()
    {
        mainwindowtest::ModalCloser closer;
        m_window = std::make_unique<MainWindow>();
        m_window->Initialize();
        titles = closer.titles;
    }

    const QStringList kFirstRun = {"Set Username/Password", "Share a folder?", "In the future"};
    QStringList titles;

    QTemporaryDir m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, StartsFromTheStoredDataAndSavesAtTheEnd)
{
    WriteFile(
        copyFolder() + "/marlpine-client.dat.1000",
        qttest::ClientDataWithSettings(
            {{"save_data_every", "5"}, {"show_diagnostics", "yes"}, {"qt_style", "Windows"}, {"data_version", "2"}}));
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

TEST_F(MainWindowTest, StartUpGivesFocusPrioritiesActionSetsAndNoWindowMenu)
{
    Start();
    const Ui_MainWindow* ui = m_window->form();
    EXPECT_EQ(ui->usernameEdit->property(kFocusPriorityProperty).toInt(), 1);
    EXPECT_EQ(ui->options.sharedFoldersList->property(kFocusPriorityProperty).toInt(), 1);
    EXPECT_EQ(m_window->contextMenuPolicy(), Qt::NoContextMenu);
    // The chat windows' sets, in their order, after every set the windows
    // made before the client data was loaded.
    const auto firstOrder = [](const char* set) {
        qint64 first = -1;
        for (const Item& action : Item::FromKey("toolbar_action_set", set).Related("toolbar_action")) {
            const qint64 order = action.Get("toolbar_action_order").toLongLong();
            if (first < 0 || order < first)
                first = order;
        }
        return first;
    };
    const qint64 chatLog = firstOrder("chat_log");
    EXPECT_GT(chatLog, firstOrder("user"));
    EXPECT_GT(firstOrder("user_chat"), chatLog);
    EXPECT_GT(firstOrder("user_chat_list"), firstOrder("user_chat"));
}

TEST_F(MainWindowTest, FirstStartWithoutDataRunsOnDefaults)
{
    Start();
    // Cancelling the log-in still asks about sharing; without a user name
    // nothing connects, and the start-up ends all the same.
    EXPECT_EQ(titles, kFirstRun);
    EXPECT_TRUE(m_window->IsInitialized());
    EXPECT_TRUE(GlobalSetting("username").isEmpty());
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
    Start();

    EXPECT_EQ(GlobalSetting("qt_style"), "FromImport");
    EXPECT_EQ(titles, QStringList{"Data successfully imported"} + kFirstRun);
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
    Start();

    EXPECT_EQ(GlobalSetting("qt_style"), "FromCopy");
    EXPECT_EQ(titles, QStringList{"Data import failed"} + kFirstRun);
    EXPECT_FALSE(QSettings("MarlpineQt", "MarlpineQt").contains("ImportClientDataFrom"));
}

// The central server's end of the window's connection: it accepts the
// log-in, writes what a test scripts and keeps what the client wrote.
class CentralEnd {
public:
    CentralEnd() { m_listener.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return m_listener.serverPort(); }
    // Waits for the client, then for its log-in, and accepts it; says what
    // did not come.
    QString AcceptLogIn()
    {
        if (!qttest::WaitUntil([this] { return m_listener.hasPendingConnections(); }))
            return "no connection";
        m_link = m_listener.nextPendingConnection();
        QObject::connect(m_link, &QTcpSocket::readyRead, [this] { m_received.append(m_link->readAll()); });
        // What came before the connection was taken had its readyRead.
        m_received.append(m_link->readAll());
        if (!qttest::WaitUntil([this] { return Codes().contains(SM_LOGIN); }))
            return "no log-in";
        Write(qttest::Bytes().u32(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0));
        if (!qttest::WaitUntil([] { return Server::Instance() && Server::Instance()->IsLoggedIn(); }))
            return "not logged in";
        return QString();
    }
    void Write(const QByteArray& body)
    {
        m_link->write(qttest::Frame(body));
        m_link->flush();
    }
    // The codes and bodies of the complete frames the client wrote.
    QList<QByteArray> Bodies() const
    {
        QList<QByteArray> bodies;
        for (int at = 0; m_received.size() - at >= 4;) {
            const int length = int(qFromLittleEndian<quint32>(m_received.constData() + at));
            if (m_received.size() - at - 4 < length)
                break;
            bodies.append(m_received.mid(at + 4, length));
            at += 4 + length;
        }
        return bodies;
    }
    QList<quint32> Codes() const
    {
        QList<quint32> codes;
        for (const QByteArray& body : Bodies())
            codes.append(body.size() >= 4 ? qFromLittleEndian<quint32>(body.constData()) : 0);
        return codes;
    }

private:
    QTcpServer m_listener;
    QTcpSocket* m_link = nullptr;
    QByteArray m_received;
};

// The boxes the server's notices open leave the connection reading: a
// private message that arrives while one is on screen is acknowledged.
TEST_F(MainWindowTest, ServerNoticesLeaveTheConnectionReading)
{
    CentralEnd central;
    QTcpServer plain;
    QTcpServer obfuscated;
    plain.listen(QHostAddress::LocalHost, 0);
    obfuscated.listen(QHostAddress::LocalHost, 0);
    const QByteArray ports[] = {QByteArray::number(plain.serverPort()), QByteArray::number(obfuscated.serverPort())};
    plain.close();
    obfuscated.close();
    WriteFile(copyFolder() + "/marlpine-client.dat.1000",
              qttest::ClientDataWithSettings({{"username", "alice"},
                                              {"password", "pw"},
                                              {"server_port", QByteArray::number(central.Port())},
                                              {"listening_port", ports[0]},
                                              {"obfuscated_listening_port", ports[1]}}));
    Start();
    ASSERT_EQ(central.AcceptLogIn(), QString());

    // The password notice is the window's own box; the log-in elsewhere is a
    // window of its own, whose only flag is to stay on top.
    const struct {
        QByteArray notice;
        const char* box;
        bool ownWindow;
    } cases[] = {
        {qttest::Bytes().u32(SM_CHANGE_PASSWORD).str("newpw"), "Password Changed", false},
        {qttest::Bytes().u32(SM_RELOGGED), "Logged In Elsewhere", true},
    };
    quint32 id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ++id;
        const QByteArray ack = qttest::Bytes().u32(SM_MESSAGE_ACKED).u32(id);
        // The steps run from a timer, which fires in whatever loop turns: a
        // box that waited for the user in a loop of its own would keep the
        // connection from being read, not the steps from running.
        bool sent = false;
        bool acked = false;
        bool openWhenAcked = false;
        bool done = false;
        QElapsedTimer sinceSent;
        QTimer steps;
        QObject::connect(&steps, &QTimer::timeout, [&] {
            QWidget* box = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->windowTitle() == c.box)
                    box = window;
            if (done || (!sent && !box))
                return;
            if (!sent) {
                EXPECT_EQ(box->parentWidget() == nullptr, c.ownWindow);
                EXPECT_TRUE(box->isModal());
                EXPECT_EQ(box->windowType(), c.ownWindow ? Qt::Window : Qt::Dialog);
                EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.ownWindow);
                central.Write(qttest::Bytes().u32(SM_MESSAGE_USER).u32(id).u32(1700000000).str("bob").str("hi").u8(1));
                sent = true;
                sinceSent.start();
                return;
            }
            acked = central.Bodies().contains(ack);
            openWhenAcked = acked && box;
            // The deadline only ends a failing test.
            if (acked || sinceSent.elapsed() > 20000) {
                done = true;
                if (box)
                    box->close();
            }
        });
        steps.start(1);
        central.Write(c.notice);
        ASSERT_TRUE(qttest::WaitUntil([&] { return done; }, 60000));
        EXPECT_TRUE(acked);
        EXPECT_TRUE(openWhenAcked);
    }
    EXPECT_EQ(GlobalSetting("password"), "newpw");
}

// The account side of the window: connection captions, the server's refusals,
// the tool bar's commands and the tray, on a window started without data.
class MainWindowAccountTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }
    QString ConnectCaption() const
    {
        const QList<QAction*> actions = m_window->form()->mainToolBar->actions();
        for (QAction* action : actions)
            if (action->isVisible() && action->text().startsWith("Conn"))
                return action->text();
        return QString();
    }
    void ShowLoginCommands()
    {
        m_window->form()->mainToolBar->ShowActionSet(m_window->form()->loginOptionsTab, "login_options");
    }
    // The titles of the message boxes on screen.
    static QStringList OpenBoxTitles()
    {
        QStringList titles;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible() && qobject_cast<QMessageBox*>(window))
                titles.append(window->windowTitle());
        return titles;
    }
    // The tab of a room the client is in, with its commands on the tool bar
    // as when its input line has the focus.
    RoomForm* EnterRoom(const QString& name)
    {
        Item::FromKey("room", name).Ensure("in_room");
        RoomForm* tab = nullptr;
        for (RoomForm* room : m_window->findChildren<RoomForm*>())
            if (room->RoomName() == name)
                tab = room;
        if (tab) {
            m_window->show();
            tab->ChatEdit()->setFocus();
            m_window->form()->mainToolBar->onApplicationFocusChanged(nullptr, tab->ChatEdit());
        }
        return tab;
    }
    // Clicks the tool bar's button of that caption; false when it shows none.
    bool ClickToolBarButton(const QString& caption)
    {
        ActionSetToolBar* toolBar = m_window->form()->mainToolBar;
        for (QAction* action : toolBar->actions()) {
            QWidget* button = toolBar->widgetForAction(action);
            if (action->isVisible() && action->text() == caption && button) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }
    static QStringList VisibleWindowTitles(const char* objectName)
    {
        QStringList titles;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible() && window->objectName() == objectName)
                titles.append(window->windowTitle());
        return titles;
    }
};

TEST_F(MainWindowAccountTest, ConnectionStateSetsTheConnectCaption)
{
    ShowLoginCommands();
    EXPECT_EQ(ConnectCaption(), "Connect");
    struct Step {
        void (MainWindow::*slot)();
        const char* caption;
    } steps[] = {
        {&MainWindow::onConnecting, "Connecting..."},
        {&MainWindow::onDisconnected, "Connect"},
        {&MainWindow::onConnecting, "Connecting..."},
    };
    for (const Step& step : steps) {
        (m_window.get()->*step.slot)();
        EXPECT_EQ(ConnectCaption(), step.caption);
    }
    mainwindowtest::ModalCloser closer;
    m_window->onConnectionFailed("socket error");
    EXPECT_EQ(ConnectCaption(), "Connect");
}

TEST_F(MainWindowAccountTest, RefusedLogInsOpenTheirNotices)
{
    struct Case {
        const char* reason;
        const char* box;
        bool invalidPasswordDialog;
    } cases[] = {
        {"INVALIDPASS", nullptr, true},
        {"INVALIDUSERNAME", "Login Failure: Username is Invalid", false},
        // Automatic reconnection is off until a log-in succeeded.
        {"socket error", "Login Failure", false},
        // The server's words are shown as they are.
        {"<b>BANNED</b>", "Login Failure", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The notice is open as soon as the handler returned: it does not
        // wait for the user.
        m_window->onConnectionFailed(c.reason);
        EXPECT_EQ(OpenBoxTitles(), c.box ? QStringList{c.box} : QStringList());
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window))
                EXPECT_EQ(box->textFormat(), Qt::PlainText) << box->text().toStdString();
        EXPECT_EQ(VisibleWindowTitles("InvalidPasswordDialog").size(), c.invalidPasswordDialog ? 1 : 0);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() &&
                (window->objectName() == "InvalidPasswordDialog" || qobject_cast<QMessageBox*>(window)))
                window->close();
        // Closed, each deletes itself.
        ASSERT_TRUE(qttest::WaitUntil([] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == "InvalidPasswordDialog" || qobject_cast<QMessageBox*>(window))
                    return false;
            return true;
        }));
    }
}

TEST_F(MainWindowAccountTest, AFailureWhileItsBoxIsOpenAddsNoSecondBox)
{
    // Each attempt that fails while the first box waits for the user (the
    // connection's retries) finds it open.
    m_window->onConnectionFailed("socket error");
    m_window->onConnectionFailed("INVALIDUSERNAME");
    m_window->onConnectionFailed("socket error");
    EXPECT_EQ(OpenBoxTitles(), QStringList{"Login Failure"});

    // Once it is closed, the next failure shows its box again.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMessageBox*>(window))
            window->close();
    EXPECT_EQ(OpenBoxTitles(), QStringList());
    m_window->onConnectionFailed("socket error");
    EXPECT_EQ(OpenBoxTitles(), QStringList{"Login Failure"});
}

TEST_F(MainWindowAccountTest, RefusedPasswordsShowOneNoticeAtATime)
{
    // After one good log-in the connection tries again every half minute,
    // and the server refuses each try the same way.
    for (int i = 0; i < 3; ++i)
        m_window->onConnectionFailed("INVALIDPASS");
    EXPECT_EQ(VisibleWindowTitles("InvalidPasswordDialog"), QStringList{"Invalid Username and Password"});

    // Once the user closed it, the next refusal shows it again.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == "InvalidPasswordDialog")
            window->close();
    EXPECT_TRUE(VisibleWindowTitles("InvalidPasswordDialog").isEmpty());
    m_window->onConnectionFailed("INVALIDPASS");
    m_window->onConnectionFailed("INVALIDPASS");
    EXPECT_EQ(VisibleWindowTitles("InvalidPasswordDialog").size(), 1);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == "InvalidPasswordDialog")
            window->close();
    ASSERT_TRUE(qttest::WaitUntil([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "InvalidPasswordDialog")
                return false;
        return true;
    }));
}

TEST_F(MainWindowAccountTest, ToolBarCommandsOpenTheAccountDialogs)
{
    struct Case {
        const char* id;
        QStringList titles;
    } cases[] = {
        {"login_as", {"Login As..."}},
        {"set_listening_port", {"Change Listening Port"}},
        {"change_password", {"Change Password"}},
        {"some_form_action", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        mainwindowtest::ModalCloser closer;
        m_window->onToolBarActionTriggered(nullptr, c.id);
        EXPECT_EQ(closer.titles, c.titles);
    }
}

TEST_F(MainWindowAccountTest, AddUserPutsTheSelectedUserIntoTheUserList)
{
    ActionSetToolBar* toolBar = m_window->form()->mainToolBar;
    auto* list = new QWidget(m_window.get());
    toolBar->AttachActionSet(list, "user");
    toolBar->AddKeyValuePair(list, "user", "carol");
    list->setFocusPolicy(Qt::StrongFocus);
    m_window->show();
    list->setFocus();
    toolBar->onApplicationFocusChanged(nullptr, list);
    ASSERT_EQ(toolBar->GetActiveActionValue("user"), "carol");
    for (int i = 0; i < 2; ++i)
        m_window->onToolBarActionTriggered(list, "add_user");
    EXPECT_TRUE(Item::FromKey("user", "carol").Has("in_user_list"));
}

TEST_F(MainWindowAccountTest, CloseGoesToTheTrayOnlyWhereATrayExists)
{
    m_window->show();
    SetGlobalSetting("minimize_on_close", "yes");
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(m_window->CanMinimizeToTray(), tray);
    // Without a tray the window closes (and with it the client): nothing
    // could bring a hidden window back.
    QSignalSpy closedForGood(m_window.get(), &MainWindow::closedForGood);
    EXPECT_EQ(m_window->close(), !tray);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(GlobalSettingIs("shown_minimize_to_tray_message", "yes"), tray);
    EXPECT_EQ(closedForGood.count(), tray ? 0 : 1);
}

TEST_F(MainWindowAccountTest, TrayMenuNamesTheWindowAndQuits)
{
    QMenu* menu = m_window->trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "MarlpineQt 2018.11.16");
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Quit");

    m_window->showMinimized();
    m_window->hide();
    m_window->onTrayIconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(m_window->isVisible());
    m_window->onTrayIconActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->windowState() & Qt::WindowMinimized);
}

TEST_F(MainWindowAccountTest, TitleFollowsTheUserName)
{
    SetGlobalSetting("username", "alice");
    EXPECT_EQ(m_window->windowTitle(), "MarlpineQt build 2018.11.16 [alice]");
    EXPECT_EQ(m_window->form()->usernameEdit->text(), "alice");
}

// --- users: the user list on the Users page, the user context menu's info
// entry, and the import of the classic client's user list ---

TEST_F(MainWindowAccountTest, UsersPageHostsTheUserListAndTheMenuOpensInfoTabs)
{
    auto* form = m_window->form()->tab_2->findChild<UserListForm*>();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(UserListForm::Instance(), form);
    ASSERT_NE(UserContextMenu::Instance(), nullptr);
    Item::FromKey("user", "dan").Ensure("in_user_list");
    EXPECT_EQ(form->userList()->topLevelItemCount(), 1) << "the list follows the store once the data is loaded";
    UserContextMenu::Instance()->ShowUserInfo("dan");
    ASSERT_EQ(form->userInfoTabs()->count(), 1);
    EXPECT_EQ(form->userInfoTabs()->tabText(0), "dan");
}

TEST_F(MainWindowAccountTest, ImportUserListCommandReportsTheOutcome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hotlist.cfg");
    auto importing = [&](const QByteArray& bytes, bool cancel) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QStringList seen;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.append(box->text());
                box->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                seen.append(dialog->windowTitle());
                if (cancel) {
                    dialog->reject();
                } else {
                    dialog->selectFile(path);
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        answerer.start(0);
        m_window->onImportUserListClicked();
        return seen;
    };
    QByteArray one(4, '\0');
    qToLittleEndian<quint32>(1, one.data());
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(3, length.data());
    const QStringList imported = importing(one + length + "eve", false);
    ASSERT_EQ(imported.size(), 3);
    EXPECT_TRUE(imported.at(0).startsWith("To import your user list"));
    EXPECT_EQ(imported.at(1), "Find User List Configuration File");
    EXPECT_EQ(imported.at(2), "Import successful.");
    EXPECT_TRUE(Item::FromKey("user", "eve").Has("in_user_list"));
    EXPECT_EQ(importing(QByteArray(), false).value(2), "Import could not be completed successfully.");
    EXPECT_EQ(importing(QByteArray(), true).size(), 2) << "a cancelled choice ends without a message";
}

} // namespace

// --- what the running window offers: the user's entries in the result and
// transfer menus, the upload picker, the diagnostics tools and the change
// of account ---

namespace {

QStringList Captions(QMenu* menu)
{
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

} // namespace

TEST_F(MainWindowAccountTest, ResultAndTransferMenusEndWithTheUsersEntries)
{
    // A download of bob's on the Transfers page.
    TransfersForm* transfers = TransfersForm::Instance();
    ASSERT_NE(transfers, nullptr);
    const Item download =
        m_window->client().transferQueue()->AddDownload("bob", "a.mp3", "Music", 100, false, 0, std::string(), true);
    ASSERT_TRUE(download);
    QTreeWidgetItem* row = TransfersForm::RowOf(download, "download_list_node");
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    QObject* options = nullptr;
    std::unique_ptr<QMenu> menu(transfers->buildDownloadsMenu(&options));
    std::unique_ptr<QObject> owner(options);
    QStringList captions = Captions(menu.get());
    const int removeAt = int(captions.indexOf("Remove download"));
    const int messageAt = int(captions.indexOf("Message user"));
    EXPECT_GT(removeAt, 0) << captions.join('|').toStdString();
    EXPECT_GT(messageAt, removeAt) << captions.join('|').toStdString();
    EXPECT_TRUE(captions.contains("Browse user's files"));

    // A reply of bob's in a search tab.
    SearchForm* search = m_window->findChild<SearchForm*>();
    ASSERT_NE(search, nullptr);
    QString text = "tune";
    const quint32 token = m_window->client().server()->StartFileSearch(text);
    SearchResultsForm* tab = search->AddResultsTab(token, text, SearchForm::FileSearch);
    DataStore& store = DataStore::Instance();
    const Item request = store["search_request"].FindItem(ItemKey(token));
    FileInfo record;
    record.m_name = "@@abcde\\Music\\a tune.mp3";
    record.m_size = 10;
    const Item reply = store["search_results"].NewItem();
    reply.Relate(m_window->client().sharesManager()->CreateSearchResult(record, "bob", request, Item()));
    reply.Relate(request);
    reply.Relate(store["user"].GetItem("bob"));
    search->onUserSearchResults(reply);
    QTreeWidgetItem* userRow = tab->ResultsTree()->topLevelItem(0);
    ASSERT_NE(userRow, nullptr);
    menu.reset(tab->BuildContextMenu(userRow->child(0)->child(0)));
    captions = Captions(menu.get());
    EXPECT_EQ(captions.value(0), "Download File(s)");
    EXPECT_GT(captions.indexOf("Message user"), captions.indexOf("Download Folder(s)"))
        << captions.join('|').toStdString();
    // A user row shows the user's entries alone.
    menu.reset(tab->BuildContextMenu(userRow));
    EXPECT_EQ(Captions(menu.get()).value(0), "Message user");
}

TEST_F(MainWindowAccountTest, TheUserMenuOpensAnUploadPickerOfTheOwnShares)
{
    QTemporaryDir shared;
    ASSERT_TRUE(QDir().mkpath(shared.filePath("Album/Live")));
    WriteFile(shared.filePath("Album/one.mp3"), "one");
    WriteFile(shared.filePath("Album/Live/two.mp3"), "two");
    SharedFoldersManager* manager = m_window->client().sharesManager();
    // Shared with everyone, as the add-shared-folder dialog can.
    manager->AddSharedFolder(shared.filePath("Album")).Relate(DataStore::Instance()["shared_public"].FirstItem());
    ASSERT_TRUE(qttest::WaitUntil([manager] { return !manager->IsScanning(); }));

    QMenu menu;
    UserContextMenu::AddUserEntries(&menu, "bob", &menu);
    QAction* upload = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == "Upload files to user")
            upload = action;
    ASSERT_NE(upload, nullptr);
    upload->trigger();

    SharesForm* shares = SharesForm::Instance();
    ASSERT_NE(shares, nullptr);
    auto* picker = qobject_cast<UploadForm*>(shares->tabControl()->currentWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(shares->tabControl()->tabText(shares->tabControl()->currentIndex()), "Upload to bob");
    ASSERT_EQ(picker->folderTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* album = picker->folderTree()->topLevelItem(0);
    EXPECT_EQ(album->text(0), "Album");
    ASSERT_EQ(album->childCount(), 1);
    picker->folderTree()->setCurrentItem(album);
    ASSERT_EQ(picker->fileList()->topLevelItemCount(), 1);
    QTreeWidgetItem* file = picker->fileList()->topLevelItem(0);
    EXPECT_EQ(file->text(0), "one.mp3");
    // Double-clicked, the file is queued for bob.
    picker->OnFileDoubleClicked(file, 0);
    const Item bob = Item::FromKey("user", "bob");
    EXPECT_EQ(bob.Related("upload_entry").Size(), 1);
    // The same command again brings the open picker forward.
    upload->trigger();
    EXPECT_EQ(shares->tabControl()->count(), 1);
    // Closing its tab forgets the picker.
    shares->OnTabCloseRequested(shares->tabControl()->indexOf(picker));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DataStore::Instance()["upload_share_tab"].ItemCount(), 0);
}

TEST_F(MainWindowAccountTest, TheDiagnosticsWindowOffersTheDumpAndTheStoreBrowsers)
{
    DiagnosticsForm* diagnostics = DiagnosticsForm::Instance();
    ASSERT_NE(diagnostics, nullptr);
    ActionSetToolBar* toolBar = m_window->form()->mainToolBar;
    toolBar->ShowActionSet(diagnostics, "diagnostics");
    QStringList shown;
    for (QAction* action : toolBar->actions())
        if (action->isVisible() && !action->text().isEmpty())
            shown << action->text();
    for (const char* caption : {"Dump Data", "Show Data", "Type Navigator"})
        EXPECT_TRUE(shown.contains(caption)) << caption << ": " << shown.join('|').toStdString();

    emit toolBar->actionTriggered(diagnostics, "show_data");
    ASSERT_NE(diagnostics->dataDialog(), nullptr);
    EXPECT_TRUE(diagnostics->dataDialog()->isVisible());
    emit toolBar->actionTriggered(diagnostics, "type_navigator");
    ASSERT_NE(diagnostics->typeNavigator(), nullptr);
    EXPECT_TRUE(diagnostics->typeNavigator()->isVisible());

    // The dump goes to the file chosen, and says so.
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.dat");
    QStringList boxes;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    });
    answerer.start(0);
    emit toolBar->actionTriggered(diagnostics, "dump_data");
    EXPECT_EQ(boxes, QStringList({"Data Dump Succeeded: Client data successfully dumped to file."}));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST_F(MainWindowAccountTest, ADoubleClickOnTheUserNameChangesTheAccountWithoutBlocking)
{
    m_window->show();
    QLineEdit* name = m_window->form()->usernameEdit;
    QTest::mouseDClick(name, Qt::LeftButton);
    LoginAsDialog* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<LoginAsDialog*>(window); login && login->isVisible())
            dialog = login;
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), m_window.get());
    EXPECT_EQ(dialog->windowTitle(), "Login As...");
    dialog->close();
}

TEST_F(MainWindowAccountTest, BrowsingAUserAgainAsksForAFreshList)
{
    ActionSetToolBar* toolBar = m_window->form()->mainToolBar;
    auto* list = new QWidget(m_window.get());
    toolBar->AttachActionSet(list, "user");
    toolBar->AddKeyValuePair(list, "user", "carol");
    list->setFocusPolicy(Qt::StrongFocus);
    m_window->show();
    list->setFocus();
    toolBar->onApplicationFocusChanged(nullptr, list);
    SharesForm* shares = SharesForm::Instance();
    m_window->onToolBarActionTriggered(list, "browse_user");
    ShareForm* first = shares->FindShareForm("carol");
    ASSERT_NE(first, nullptr);
    m_window->onToolBarActionTriggered(list, "browse_user");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(shares->FindShareForm("carol"), nullptr);
    EXPECT_NE(shares->FindShareForm("carol"), first);
    EXPECT_EQ(shares->tabControl()->count(), 1);
}

// --- the rooms page: a room's chat log and giving up a room ---

// A room's log of 5 MiB, some weeks of a busy room, opened with the room's
// "Chat Log" button: the view holds all of it and the search finds a word of
// its first line.
TEST_F(MainWindowAccountTest, TheRoomsChatLogShowsAWholeLogOfFiveMiB)
{
    QByteArray log = "[Dec 3 4:05:09 pm][bob] aardvarks at dawn\n";
    int lines = 1;
    for (; log.size() < (5 << 20); ++lines)
        log += "[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat\n";
    WriteFile(ChatLogger::LogFilePath(ChatLogger::Rooms, "lobby"), log);
    ASSERT_NE(EnterRoom("lobby"), nullptr);
    ASSERT_TRUE(ClickToolBarButton("Chat Log"));
    auto* viewer = m_window->findChild<ChatLogForm*>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(qttest::WaitUntil([viewer] { return viewer->IsLoaded(); }, 120000));
    EXPECT_EQ(viewer->LogView()->document()->blockCount(), lines);
    QTest::keyClicks(viewer->SearchEdit(), "Aardvark");
    ASSERT_TRUE(qttest::WaitUntil([viewer] { return !viewer->IsSearching(); }, 120000));
    const QList<QTextEdit::ExtraSelection> found = viewer->LogView()->extraSelections();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().cursor.selectedText(), "aardvark");
    EXPECT_EQ(found.first().cursor.blockNumber(), 0);
    EXPECT_FALSE(viewer->ForwardButton()->isEnabled());
}

// Offline, "Give Up Room" can send nothing: the room stays entered and its
// tab open, as after "Give Up Membership".
TEST_F(MainWindowAccountTest, GivingUpARoomWhileOfflineKeepsItsTab)
{
    ASSERT_FALSE(Server::Instance()->IsLoggedIn());
    const Item den = Item::FromKey("room", "den");
    den.Ensure("is_owner");
    ASSERT_NE(EnterRoom("den"), nullptr);
    // Both questions answered Yes.
    QStringList asked;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked.append(box->text());
            box->button(QMessageBox::Yes)->click();
        }
    });
    answerer.start(0);
    ASSERT_TRUE(ClickToolBarButton("Give Up Room"));
    answerer.stop();
    ASSERT_EQ(asked.size(), 2);
    // What a leave would have done comes from the event queue.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(den.Has("in_room"));
    EXPECT_TRUE(den.Has("is_owner"));
    bool tabOpen = false;
    for (RoomForm* room : m_window->findChildren<RoomForm*>())
        tabOpen = tabOpen || room->RoomName() == "den";
    EXPECT_TRUE(tabOpen);
}
