// The account dialogs on the offscreen platform: their texts, what they store
// and what they ask of the server connection.
#include "accounttestsupport.h"

#include "qtclient/forms/account/adminmessagedialog.h"
#include "qtclient/forms/account/changelisteningportdialog.h"
#include "qtclient/forms/account/changepassworddialog.h"
#include "qtclient/forms/account/colorselectiondialog.h"
#include "qtclient/forms/account/invalidpassworddialog.h"
#include "qtclient/forms/account/loginasdialog.h"
#include "qtclient/forms/account/newversiondialog.h"
#include "qtclient/shell/server.h"
#include "qtclient/shell/servercodes.h"
#include "qtclient/store/periodictimers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>

using namespace accounttest;

namespace {

// Fails the current test when the named child is missing but still returns null, so Click and
// Enter act only on a widget that was found.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Click(QWidget* parent, const char* name)
{
    if (auto* button = Child<QPushButton>(parent, name))
        button->click();
}

void Enter(QWidget* parent, const char* name, const QString& text)
{
    if (auto* edit = Child<QLineEdit>(parent, name)) {
        edit->setText(text);
    }
}

// A central server that takes one client and accepts its log-in; it keeps
// what the client writes.
class AcceptingServer {
public:
    // Port 0 lets the system pick a free loopback port, which tests read back with Port() and
    // store as the client's server_port.
    AcceptingServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // Every pending connection is counted and the latest one is kept; tests that expect a
        // single session check connections.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                m_socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    received.append(socket->readAll());
                    // The log-in reply is written once, after at least 8 bytes have come in;
                    // received keeps every byte, later frames included, so tests compare only what
                    // arrived after a snapshot.
                    if (!m_accepted && received.size() >= 8) {
                        m_accepted = true;
                        socket->write(qttest::Frame(
                            qttest::Bytes().u32(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0)));
                    }
                });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    int connections = 0;
    QByteArray received;

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    bool m_accepted = false;
};

class AccountDialogsTest : public StoreFixture {
protected:
    // The shared periodic timers are stopped so that their handlers don't run while a test spins
    // the event loop waiting for a result.
    void SetUp() override
    {
        StoreFixture::SetUp();
        PeriodicTimers* timers = PeriodicTimers::Instance();
        for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                          timers->TenMinuteTimer(), timers->HourTimer()})
            t->stop();
        // A fresh client connection for each test, with its item types registered before any test
        // connects.
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
    }
    void TearDown() override
    {
        StoreFixture::TearDown();
        m_server.reset();
    }
    // Logs the connection in at the accepting server.
    void LogIn(AcceptingServer& central)
    {
        // The password "old" lets the change-password test check that the stored password is left
        // alone.
        SetGlobalSetting("server_port", central.Port());
        SetGlobalSetting("username", "alice");
        SetGlobalSetting("password", "old");
        m_server->Connect();
        ASSERT_TRUE(qttest::WaitUntil([&] { return m_server->IsLoggedIn(); }));
    }

    std::unique_ptr<Server> m_server;
};

TEST_F(AccountDialogsTest, LoginAsStoresTrimmedAccountOnlyWhenBothFieldsHaveText)
{
    // Each case types both fields and clicks Login. Text is trimmed at both ends but inner blanks
    // stay, and a field that is empty after trimming keeps the dialog open and Rejected, with
    // nothing stored.
    struct Case {
        const char* user;
        const char* password;
        bool stored;
        const char* storedUser;
        const char* storedPassword;
    } cases[] = {
        {"  alice ", " s3cret  ", true, "alice", "s3cret"},
        {"   ", "pw", false, "", ""},
        {"bob", "   ", false, "", ""},
        {"", "", false, "", ""},
        {"carol", "p w", true, "carol", "p w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Both settings are cleared first, so a stored value can come only from the current case.
        SetGlobalSetting("username", "");
        SetGlobalSetting("password", "");
        LoginAsDialog dialog(false, nullptr);
        dialog.show();
        Enter(&dialog, "usernameEdit", QString::fromUtf8(c.user));
        Enter(&dialog, "passwordEdit", QString::fromUtf8(c.password));
        Click(&dialog, "loginButton");
        EXPECT_EQ(dialog.isVisible(), !c.stored);
        EXPECT_EQ(dialog.result(), c.stored ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(GlobalSetting("username"), QString::fromUtf8(c.storedUser));
        EXPECT_EQ(GlobalSetting("password"), QString::fromUtf8(c.storedPassword));
    }
}

TEST_F(AccountDialogsTest, LoginAsFormShowsStoredAccountWithMaskedPassword)
{
    SetGlobalSetting("username", "dave");
    SetGlobalSetting("password", "hunter2");
    // Both forms show the stored account, and only the title differs. The password is filled in
    // but masked, and Cancel rejects without touching the settings.
    for (bool firstRun : {true, false}) {
        LoginAsDialog dialog(firstRun, nullptr);
        EXPECT_EQ(dialog.windowTitle(), firstRun ? "Set Username/Password" : "Login As...");
        EXPECT_EQ(Child<QLineEdit>(&dialog, "usernameEdit")->text(), "dave");
        auto* password = Child<QLineEdit>(&dialog, "passwordEdit");
        EXPECT_EQ(password->text(), "hunter2");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->displayText().contains("hunter2"), false);
        EXPECT_EQ(Child<QPushButton>(&dialog, "loginButton")->text(), "Login");
        EXPECT_EQ(Child<QPushButton>(&dialog, "cancelButton")->text(), "Cancel");
        Click(&dialog, "cancelButton");
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(GlobalSetting("username"), "dave");
}

TEST_F(AccountDialogsTest, LoginAsConnectsWhenIdleAndKeepsALoggedInConnection)
{
    AcceptingServer central;
    SetGlobalSetting("server_port", central.Port());
    {
        LoginAsDialog dialog(true, nullptr);
        Enter(&dialog, "usernameEdit", "erin");
        Enter(&dialog, "passwordEdit", "pw1");
        Click(&dialog, "loginButton");
    }
    EXPECT_EQ(m_server->GetState(), Server::StateConnecting);
    ASSERT_TRUE(qttest::WaitUntil([&] { return m_server->IsLoggedIn(); }));

    // A second log-in while connected stores the new account but opens no new connection, so the
    // server still counts one.
    LoginAsDialog again(false, nullptr);
    Enter(&again, "usernameEdit", "frank");
    Enter(&again, "passwordEdit", "pw2");
    Click(&again, "loginButton");
    EXPECT_TRUE(m_server->IsLoggedIn());
    EXPECT_EQ(central.connections, 1);
    EXPECT_EQ(GlobalSetting("username"), "frank");
}

TEST_F(AccountDialogsTest, ListeningPortDialogRefusesOrStoresThePendingPort)
{
    // Each case types a port and clicks Change; MessageBoxAnswerer records every box as
    // "title|text". 0, empty and 65535 are refused, and the current listening port 2234 is
    // reported as unchanged. Any other port, even the one already pending, becomes
    // new_listening_port and closes the dialog. listening_port itself never changes.
    struct Case {
        const char* typed;
        const char* box;
        const char* pendingAfter;
        bool closed;
    } cases[] = {
        {"0", "Invalid Port Number|Port number must be in the range of 1 to 65534.", "3000", false},
        {"", "Invalid Port Number|Port number must be in the range of 1 to 65534.", "3000", false},
        // The port above the listening port is the obfuscated one: 65535
        // would leave it outside the port range.
        {"65535", "Invalid Port Number|Port number must be in the range of 1 to 65534.", "3000", false},
        {"2234", "Port Number Not Changed|Port number has not been changed.", "3000", false},
        {"3000",
         "Change to Listening Port Pending|Changes to the listening port will take effect after a client "
         "restart.",
         "3000", true},
        {"65534",
         "Change to Listening Port Pending|Changes to the listening port will take effect after a client "
         "restart.",
         "65534", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetGlobalSetting("listening_port", "2234");
        SetGlobalSetting("new_listening_port", "3000");
        ChangeListeningPortDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Change Listening Port");
        EXPECT_EQ(Child<QLineEdit>(&dialog, "portEdit")->text(), "2234");
        dialog.show();
        Enter(&dialog, "portEdit", QString::fromLatin1(c.typed));
        // Created after typing, so only the boxes raised by the click are recorded.
        MessageBoxAnswerer boxes;
        Click(&dialog, "changeButton");
        EXPECT_EQ(boxes.seen, QStringList{QString::fromLatin1(c.box)});
        EXPECT_EQ(GlobalSetting("new_listening_port"), QString::fromLatin1(c.pendingAfter));
        EXPECT_EQ(GlobalSetting("listening_port"), "2234");
        EXPECT_EQ(dialog.isVisible(), !c.closed);
    }
}

// The field keeps at most five characters and only digits: "123456" is cut to "12345", and "abc"
// leaves it empty.
TEST_F(AccountDialogsTest, ListeningPortFieldTakesAtMostFiveDigits)
{
    ChangeListeningPortDialog dialog;
    Enter(&dialog, "portEdit", "123456");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "portEdit")->text(), "12345");
    Enter(&dialog, "portEdit", "abc");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "portEdit")->text(), "");
}

TEST_F(AccountDialogsTest, ChangePasswordSendsTrimmedPasswordAndLeavesTheStoredOne)
{
    AcceptingServer central;
    LogIn(central);
    // A password made only of blanks is refused, and the dialog stays open.
    ChangePasswordDialog blank;
    blank.show();
    EXPECT_EQ(blank.windowTitle(), "Change Password");
    EXPECT_EQ(Child<QLineEdit>(&blank, "passwordEdit")->echoMode(), QLineEdit::Password);
    Enter(&blank, "passwordEdit", "    ");
    Click(&blank, "okButton");
    EXPECT_TRUE(blank.isVisible());

    // Snapshot of the bytes the server holds so far, so that only the frame sent by this click is
    // compared.
    const int before = central.received.size();
    ChangePasswordDialog dialog;
    dialog.show();
    Enter(&dialog, "passwordEdit", "  n3w pass ");
    Click(&dialog, "okButton");
    EXPECT_FALSE(dialog.isVisible());
    // The frame carries the trimmed password with its inner blank kept; the stored password is not
    // updated by the change.
    const QByteArray expected = qttest::Frame(qttest::Bytes().u32(SM_CHANGE_PASSWORD).str("n3w pass"));
    ASSERT_TRUE(qttest::WaitUntil([&] { return central.received.size() >= before + expected.size(); }));
    EXPECT_EQ(qttest::Hex(central.received.mid(before)), qttest::Hex(expected));
    EXPECT_EQ(GlobalSetting("password"), "old");
}

TEST_F(AccountDialogsTest, InvalidPasswordClosesBeforeOfferingTheLoginDialog)
{
    auto* dialog = new InvalidPasswordDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Invalid Username and Password");
    const QString text = Child<QTextEdit>(dialog, "textEdit")->toPlainText();
    EXPECT_TRUE(text.startsWith("Login failed due to a wrong username/password combination."));
    EXPECT_TRUE(text.endsWith("via the 'Login As' button above the Options->Login tab."));
    EXPECT_EQ(Child<QPushButton>(dialog, "loginAsButton")->text(), "Log In with Different Username/Password");
    // The dialog deletes itself on close, so it is watched through a QPointer.
    QPointer<QDialog> watched(dialog);
    bool hiddenBeforeLogin = false;
    // Runs on accepted. No login form may be visible yet, so the invalid-password dialog finishes
    // before the login form opens.
    QObject::connect(dialog, &QDialog::accepted,
                     [&] { hiddenBeforeLogin = VisibleWindows("LoginAsDialog").isEmpty(); });
    Click(dialog, "loginAsButton");
    EXPECT_TRUE(hiddenBeforeLogin);
    ASSERT_TRUE(qttest::WaitUntil([&] { return watched.isNull(); }));
    // Exactly one login form appears afterwards, with the title of the non-first-run form.
    const QList<QWidget*> login = VisibleWindows("LoginAsDialog");
    ASSERT_EQ(login.size(), 1);
    EXPECT_EQ(login.first()->windowTitle(), "Login As...");
}

TEST_F(AccountDialogsTest, AdminMessagesOpenOneWindowEachShowingMarkupFormatted)
{
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"<b>Server</b> restarts at noon", "Server restarts at noon"},
        {"plain & simple < text", "plain & simple < text"},
    };
    for (const Case& c : cases) {
        auto* dialog = new AdminMessageDialog(QString::fromUtf8(c.message));
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), "MarlpineQt Admin Message");
        EXPECT_EQ(Child<QTextEdit>(dialog, "textEdit")->toPlainText(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(Child<QLineEdit>(dialog, "timeEdit")->text().isEmpty());
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    }
    // Neither dialog was closed, so one window per message is still visible.
    EXPECT_EQ(VisibleWindows("AdminMessageDialog").size(), 2);
}

class ColorSelectionTest : public StoreFixture {
protected:
    void SetUp() override
    {
        // A color_setting entity related to a value type and a text type: the two items AddColor
        // links to each setting.
        StoreFixture::SetUp();
        Type& setting = m_store.CreateType("color_setting", TypeKind::Entity, true);
        setting.Relate(m_store.CreateType("color_setting_value", TypeKind::Value, true), 1, 0);
        setting.Relate(m_store.CreateType("color_setting_text", TypeKind::Value, true), 1, 0);
    }
    void TearDown() override
    {
        // The picker is reset because the tests install lambdas that capture locals of a finished
        // case.
        ColorSelectionDialog::SetColorPicker(nullptr);
        StoreFixture::TearDown();
    }
    static void AddColor(const char* name, const char* label, const char* value)
    {
        const Item setting = Item::FromKey("color_setting", name);
        // A null label leaves the setting without text, and such a setting is not listed.
        if (label)
            setting.Relate(Item::FromKey("color_setting_text", label));
        setting.Relate(Item::FromKey("color_setting_value", value));
    }
    static QString Value(const char* name)
    {
        return Item::FromKey("color_setting", name).Get("color_setting_value").toQString();
    }
    static QStringList Entries(QComboBox* box)
    {
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries.append(box->itemText(i));
        return entries;
    }
    static QColor Shown(QWidget* dialog)
    {
        // The display shows the colour as the Base colour of the line edit's active palette.
        return dialog->findChild<QLineEdit*>("colorDisplay")->palette().color(QPalette::Active, QPalette::Base);
    }
};

TEST_F(ColorSelectionTest, ListsLabelledColoursSortedAndShowsTheFirst)
{
    AddColor("window_background", "Window Background", "#101010");
    AddColor("chat_usernames", "Chat - Usernames", "#202020");
    AddColor("button_text", "Button Text", "#303030");
    AddColor("unlabelled", nullptr, "#404040");
    AddColor("broken", "a Broken One", "not a colour");
    auto* dialog = new ColorSelectionDialog();
    EXPECT_EQ(dialog->windowTitle(), "Select Colors");
    auto* box = Child<QComboBox>(dialog, "colorSelectionBox");
    // Only labelled settings are listed, in case-sensitive order, so "a Broken One" sorts after
    // the capitalised labels; the first entry is shown at once.
    EXPECT_EQ(Entries(box), (QStringList{"Button Text", "Chat - Usernames", "Window Background", "a Broken One"}));
    EXPECT_EQ(Shown(dialog), QColor("#303030"));
    box->setCurrentIndex(2);
    EXPECT_EQ(Shown(dialog), QColor("#101010"));
    // A value that is no colour leaves the display as it was.
    box->setCurrentIndex(3);
    EXPECT_EQ(Shown(dialog), QColor("#101010"));
}

TEST_F(ColorSelectionTest, ChangeStoresThePickedColourAndCancelKeepsIt)
{
    AddColor("button_text", "Button Text", "#303030");
    struct Case {
        QColor picked;
        const char* stored;
    } cases[] = {
        {QColor(), "#303030"},
        {QColor(255, 0, 0), "#ff0000"},
        {QColor(0xAB, 0xCD, 0xEF), "#abcdef"},
    };
    for (const Case& c : cases) {
        QColor initial;
        // The stub records the colour the picker was opened with and returns the case's choice. An
        // invalid QColor acts as a cancelled picker and leaves "#303030" stored.
        ColorSelectionDialog::SetColorPicker([&](const QColor& from, QWidget*) {
            initial = from;
            return c.picked;
        });
        auto* dialog = new ColorSelectionDialog();
        // Read before the click so it can be compared with the colour the picker was given.
        const QColor before = Value("button_text");
        Click(dialog, "changeColorButton");
        EXPECT_EQ(initial, before);
        // A picked colour is stored as its lowercase #rrggbb name and shown at once.
        EXPECT_EQ(Value("button_text"), QString::fromLatin1(c.stored));
        EXPECT_EQ(Shown(dialog), QColor(QString::fromLatin1(c.stored)));
        delete dialog;
    }
}

TEST_F(AccountDialogsTest, NewVersionDialogShowsBuildsAndDescriptionAsText)
{
    struct Case {
        qint64 build;
        const char* text;
    } cases[] = {{20181116, "Build 11/16/2018"}, {20190102, "Build 1/2/2019"}, {20201231, "Build 12/31/2020"}};
    for (const Case& c : cases)
        EXPECT_EQ(NewVersionDialog::BuildText(c.build), QString::fromLatin1(c.text));

    NewVersionDialog dialog(20190102, "http://example.invalid/Windows/setup.exe",
                            {"Faster <b>search</b>", "", "Fixes"});
    EXPECT_EQ(dialog.windowTitle(), "MarlpineQt Update");
    // The running build shows as "Build 11/16/2018", the build number that
    // UpdateChecker::kRunningBuild holds.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "currentVersionEdit")->text(), "Build 11/16/2018");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "newVersionEdit")->text(), "Build 1/2/2019");
    // Entries are escaped before they are appended, so "<b>" stays literal; the empty entry
    // becomes an empty paragraph, which gives the blank line.
    EXPECT_EQ(Child<QTextEdit>(&dialog, "descriptionEdit")->toPlainText(), "Faster <b>search</b>\n\nFixes");
    EXPECT_EQ(Child<QPushButton>(&dialog, "skipButton")->text(), "Skip this version");
    EXPECT_EQ(Child<QPushButton>(&dialog, "downloadButton")->text(), "Download");
}

TEST_F(AccountDialogsTest, SkipRemembersTheOfferedBuild)
{
    auto* dialog = new NewVersionDialog(20190102, "http://h/Windows/s.exe", {});
    dialog->show();
    QPointer<QWidget> watched(dialog);
    // Skip stores the build as "skip_version" and closes; the dialog deletes itself on close,
    // which the QPointer waits for.
    Click(dialog, "skipButton");
    EXPECT_EQ(GlobalSetting("skip_version"), "20190102");
    ASSERT_TRUE(qttest::WaitUntil([&] { return watched.isNull(); }));
}

TEST_F(AccountDialogsTest, DownloadOpensOnlyPagesOfTheWebSiteAndQuitsThroughTheEventLoop)
{
    // Links on the configured web host are opened over both http and https, the https one even
    // without the port. Other hosts, the host used as the prefix of a longer name or as user info,
    // file and javascript schemes, and bare paths are not opened.
    struct Case {
        const char* link;
        bool opened;
    } cases[] = {
        {"http://127.0.0.1:9/Windows/setup.exe", true},
        {"https://127.0.0.1/Windows/setup.exe", true},
        // Only the network's own web site: the file came over plain HTTP.
        {"http://dl.example/Windows/setup.exe", false},
        {"http://127.0.0.1.dl.example/Windows/setup.exe", false},
        {"http://127.0.0.1@dl.example/Windows/setup.exe", false},
        {"file:///bin/sh/Windows/x.exe", false},
        {"javascript:alert(1)/Windows/x.exe", false},
        {"/usr/bin/xterm/Windows/x.exe", false},
    };
    // The previous value is kept so that it can be written back after the cases.
    const QByteArray previousHost = qgetenv("MARLPINE_WEB_HOST");
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        UrlCatcher catcher;
        auto* dialog = new NewVersionDialog(20190102, QString::fromLatin1(c.link), {});
        dialog->show();
        // The program's own event loop ends with 0; the main window's
        // shut-down (and its save) then runs as for any other quit.
        QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QPushButton*>("downloadButton")->click(); });
        // After 20 s the loop is ended with 99, so a missing quit fails the test instead of
        // hanging it.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline.start(20000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(catcher.opened.size(), c.opened ? 1 : 0);
        if (c.opened && !catcher.opened.isEmpty()) {
            EXPECT_EQ(catcher.opened.first(), QUrl(QString::fromLatin1(c.link)));
        }
        // Download does not close the dialog, so each case deletes it.
        delete dialog;
    }
    qputenv("MARLPINE_WEB_HOST", previousHost);
}

} // namespace
