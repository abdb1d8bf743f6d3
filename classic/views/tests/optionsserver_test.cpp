// The messages the option windows and the user popup send, as the local
// central server receives them, byte for byte: message-all's private
// messages to the users downloading from us, the privileges report to the
// administrator's account, the administrator command and the privilege
// gift, and the distributed network's two commands of the user popup's
// handler. The server program prints each received frame of those codes.
#include "classic/core/tests/sockettestsupport.h"
#include "classic/network/tests/networktestsupport.h"
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/network/distributionmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/sharing/queuemanager.h"
#include "classic/shell/reportinfodialog.h"
#include "classic/social/messagingmanager.h"
#include "classic/views/messagealldialog.h"
#include "classic/views/usermenu.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nettest;

namespace {

// The server program with its frame print-out on a pipe.
class FrameServer {
public:
    // Forks the local server program, whose path the build defines, with its standard output on a
    // pipe and its errors sent to /dev/null. The parent then reads the pipe until a "listening"
    // line gives the port. It polls up to 200 times for 100 ms each, so it waits about 20 seconds
    // at most. If the pipe, the fork or the start fails, m_port stays 0, and SetUp's assertion
    // reports that the server did not start.
    explicit FrameServer(const char *codes)
    {
        int out[2];
        // On failure nothing is started: m_pid stays -1 and m_out stays -1, so the destructor has
        // nothing to kill or close.
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // In the child, the write end becomes standard output. Both original ends are then
            // closed, so the child keeps only that one descriptor on the pipe.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
            // Port 0 is passed, and the port actually used is read back from the server's
            // "listening" line. The codes say which received frames the server prints.
            execl(MARLPINE_LOCALSERVER, MARLPINE_LOCALSERVER, "--port", "0", "--quiet", "--show-frames", codes,
                  static_cast<char *>(nullptr));
            // execl returns only when it failed. _exit leaves the child without running the
            // parent's exit handlers and destructors.
            _exit(127);
        }
        // The parent closes its copy of the write end; from here on only the child writes into the
        // pipe.
        close(out[1]);
        m_out = out[0];
        // Non-blocking, so ReadLines takes whatever is buffered and returns instead of waiting for
        // more.
        fcntl(m_out, F_SETFL, O_NONBLOCK);
        for (int i = 0; i < 200 && m_port == 0; ++i) {
            pollfd pfd{m_out, POLLIN, 0};
            if (poll(&pfd, 1, 100) == 1)
                ReadLines();
            for (const std::string &line : m_lines) {
                if (line.rfind("listening 127.0.0.1:", 0) == 0)
                    m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 20));
            }
        }
        // The start-up lines are dropped so that Frames sees only what the server prints
        // afterwards.
        m_lines.clear();
    }
    ~FrameServer()
    {
        if (m_pid > 0) {
            // SIGTERM, then waitpid, so the child is reaped before the pipe is closed.
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    uint16_t Port() const { return m_port; }

    // The frames printed so far, without waiting.
    std::vector<std::string> Frames()
    {
        // m_lines keeps growing between calls, so each call returns every frame printed since the
        // last Clear, in print order, with the "frame " prefix cut off.
        ReadLines();
        std::vector<std::string> frames;
        for (const std::string &line : m_lines) {
            if (line.rfind("frame ", 0) == 0)
                frames.push_back(line.substr(6));
        }
        return frames;
    }
    void Clear()
    {
        // Drains the pipe before forgetting the lines, so nothing already printed turns up in a
        // later Frames.
        ReadLines();
        m_lines.clear();
    }

private:
    // Reads until read returns 0 or fails with nothing buffered. Only complete lines go to
    // m_lines; an unfinished tail waits in m_partial for the next call.
    void ReadLines()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_out, buffer, sizeof buffer)) > 0)
            m_partial.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = m_partial.find('\n')) != std::string::npos) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    uint16_t m_port = 0;
    std::string m_partial;
    std::vector<std::string> m_lines;
};

std::string Hex(const std::string &bytes)
{
    // Expected payloads are written as lowercase hex, two digits per byte, so they compare
    // directly with the hex the server prints.
    return QByteArray::fromStdString(bytes).toHex().toStdString();
}

// Members are built in declaration order. The server starts first so that port can publish its
// real port in MARLPINE_SERVER_PORT before any manager connects, and folder exists before
// persistence takes its path.
class OptionsServerTest : public ::testing::Test {
protected:
    OptionsServerTest()
        : server("22,58,82,123"), port("MARLPINE_SERVER_PORT", std::to_string(server.Port())),
          persistence(folder.Path())
    {
        // Dialogs and boxes are answered by driver instead of waiting for a user.
        ui::SetModalDriver(&driver);
        login = std::make_unique<LoginManager>();
        statuses = std::make_unique<UserStatusManager>();
        messaging = std::make_unique<MessagingManager>();
        QueueManager::Services services = sharingtest::QueueServices();
        // The queue's private messages go through the real messaging manager, so they travel to
        // the local server as frames.
        services.sendPrivateMessage = [this](const std::string &user, const std::string &text) {
            return messaging->SendPrivateMessage(user, text);
        };
        queue = std::make_unique<QueueManager>(services);
        // With processing off, the entries keep the states the tests set on them.
        queue->SetProcessingEnabled(false);
    }
    ~OptionsServerTest() override
    {
        // Logs out first, then destroys the managers in the reverse of their creation, before the
        // sockets are closed and the driver unset.
        if (login)
            login->Logout();
        queue.reset();
        messaging.reset();
        statuses.reset();
        login.reset();
        CloseAllMessageSockets(env);
        ui::SetModalDriver(nullptr);
    }

    void SetUp() override
    {
        ASSERT_NE(server.Port(), 0) << "the local server did not start";
        login->SetUserName("alice");
        login->SetPassword("alicepw");
        login->Login();
        // Logs in as alice against the local server and waits for the logged-in state. Clear then
        // drops the login's frames, so each test counts only its own.
        ASSERT_TRUE(PumpUntil(env, [this] { return login->GetState() == LS_LOGGED_IN; }));
        server.Clear();
    }

    // Waits until the server printed that many frames.
    std::vector<std::string> Frames(size_t count)
    {
        std::vector<std::string> frames;
        // Gives up when PumpUntil does, and returns whatever frames were printed by then, so a
        // failing comparison shows how many arrived.
        PumpUntil(env, [&] {
            frames = server.Frames();
            return frames.size() >= count;
        });
        return frames;
    }

    FrameServer server;
    ScopedEnv port;
    sockettest::PumpEnv env;
    TempFolder folder;
    PersistenceManager persistence;
    ServerMessenger messenger;
    sockettest::TestConnector connector;
    ui::RecordingDriver driver;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<UserStatusManager> statuses;
    std::unique_ptr<MessagingManager> messaging;
    std::unique_ptr<QueueManager> queue;
};

TEST_F(OptionsServerTest, MessageAllReachesTheServerOncePerDownloadingUser)
{
    // Five uploads: bob has two entries, dan is awaiting the user and erin is finished. The
    // expected frames go only to bob, once, and to carol.
    const std::pair<const char *, QueueEntryState> uploads[] = {{"carol", QES_TRANSFERRING},
                                                                {"bob", QES_LOCALLY_QUEUED},
                                                                {"bob", QES_INITIALIZING},
                                                                {"dan", QES_AWAITING_USER},
                                                                {"erin", QES_FINISHED}};
    int file = 0;
    for (const auto &upload : uploads) {
        auto *entry = new QueueEntry(TD_UPLOAD, upload.first, "c:\\shared\\" + std::to_string(file++) + ".ogg");
        entry->SetState(upload.second);
        queue->AddEntry(entry);
    }
    auto *dialog = new CMessageAllDownloadingUsersDialog;
    dialog->show();
    // The non-ASCII bytes check that the text reaches the server unchanged.
    const std::string text = "Slots free again \xe2\x80\x94 thanks for waiting";
    dialog->findChild<QPlainTextEdit *>("messageText")->setPlainText(QString::fromStdString(text));
    dialog->findChild<QPushButton *>("sendButton")->click();
    // Each printed frame is the sender, the code and the payload in hex. Here the payload is the
    // recipient followed by the text.
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"alice 22 " + Hex(Str("bob") + Str(text)),
                                                   "alice 22 " + Hex(Str("carol") + Str(text))}));
}

TEST_F(OptionsServerTest, TheReportAndTheAdministratorsMessagesReachTheServerAsSent)
{
    auto *report = new CReportInfoDialog;
    report->show();
    report->findChild<QLineEdit *>("transactionId")->setText("TX-77");
    report->findChild<QRadioButton *>("suppliedYes")->click();
    report->findChild<QRadioButton *>("sameYes")->click();
    report->findChild<QPushButton *>("sendButton")->click();
    const std::string text = "Privileges problem report: Transaction ID: TX-77. Username was supplied in donation. "
                             "It was exactly the same as the one used currently. ";
    // The report goes as a private message to the administrator's account named by the dialog.
    const std::string reportFrame = "alice 22 " + Hex(Str(CReportInfoDialog::kAdminAccount) + Str(text));
    EXPECT_EQ(Frames(1), std::vector<std::string>{reportFrame});

    CUserContextMenu menu;
    menu.Prepare("bob");
    // Each filler fills the next dialog the driver shows and accepts it; the matching result is
    // queued next to it.
    driver.dialogFillers.push_back([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("commandEdit")->setText("kick");
        dialog->findChild<QLineEdit *>("parametersEdit")->setText("10 min");
        dialog->accept();
    });
    driver.dialogResults.push_back(QDialog::Accepted);
    menu.OnCommand(CUserContextMenu::ID_ADMIN_COMMAND);
    driver.dialogFillers.push_back([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("daysEdit")->setText("30");
        dialog->accept();
    });
    driver.dialogResults.push_back(QDialog::Accepted);
    menu.OnCommand(CUserContextMenu::ID_GIVE_PRIVILEGES);
    // Frames accumulate since SetUp's Clear, so the report's frame comes first, then the
    // administrator command and the privilege gift in the order they were given.
    EXPECT_EQ(Frames(3),
              (std::vector<std::string>{
                  reportFrame, "alice 58 " + Hex(Str("admin") + U32(3) + Str("kick") + Str("bob") + Str("10 min")),
                  "alice 123 " + Hex(Str("bob") + U32(30))}));
}

// The two commands no item carries: detaching with no peer parent sends
// nothing; asking for the child-parent map sends code 82 with no payload
// (the server's answer opens the map's window).
TEST_F(OptionsServerTest, TheDistributedNetworkCommandsReachTheServer)
{
    // Made after SetUp. The Clear below drops any frame printed while it starts.
    DistributionManager distribution;
    server.Clear();
    CUserContextMenu menu;
    EXPECT_TRUE(CUserContextMenu::HandlesUserlessCommand(CUserContextMenu::ID_DETACH_FROM_DISTRIBUTED_NETWORK));
    EXPECT_TRUE(CUserContextMenu::HandlesUserlessCommand(CUserContextMenu::ID_REQUEST_CHILD_PARENT_MAP));
    EXPECT_FALSE(CUserContextMenu::HandlesUserlessCommand(CUserContextMenu::ID_BAN));
    // With no peer parent, detaching keeps the server as parent. Since Frames(1) below holds only
    // code 82, the detach printed nothing.
    menu.OnCommand(CUserContextMenu::ID_DETACH_FROM_DISTRIBUTED_NETWORK);
    EXPECT_TRUE(distribution.IsServerParent());
    menu.OnCommand(CUserContextMenu::ID_REQUEST_CHILD_PARENT_MAP);
    // The trailing space is the empty hex of a frame with no payload.
    EXPECT_EQ(Frames(1), std::vector<std::string>{"alice 82 "});
}

} // namespace
