// MarlpineQt under a private message flood: 6,000 messages of 32 KiB from one
// user, sent as the central server sends them (SM_MESSAGE_USER frames over
// 127.0.0.1 to the logged-in server connection), through the chat router to
// the chat log, the private chat tab (shown, as the user would look at it)
// and the stored records with the message list. Reported: the growth of the resident memory and of the
// saved client data file over the flood, each next to its goal (at most
// 64 MiB), and whether the chat log holds every message.
#include "bench/benchsupport.h"
#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/chatrouter.h"
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using bench::PutString;
using bench::PutU32;
using bench::ResidentMiB;

constexpr int kMessages = 6000;
constexpr int kMessageBytes = 32 * 1024;
constexpr double kGoalMiB = 64;

// The size of the client data file a save writes under base.
double SavedMiB(const QString& base)
{
    DataSaver::Instance()->Save(base);
    qint64 newest = 0;
    QDateTime newestTime;
    QDirIterator files(DataSaver::CopyFolder(base, 1), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (!newestTime.isValid() || file.lastModified() >= newestTime) {
            newestTime = file.lastModified();
            newest = file.size();
        }
    }
    return double(newest) / (1024.0 * 1024.0);
}

QByteArray Frame(const QByteArray& body)
{
    QByteArray frame;
    PutU32(frame, quint32(body.size()));
    return frame + body;
}

// The central server's side of one connection on 127.0.0.1: it accepts the
// log-in and then sends what it is given; what the client writes is read and
// dropped.
class FloodServer {
public:
    FloodServer()
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
                m_socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, [socket] { socket->readAll(); });
            }
        });
    }
    quint16 Port() const { return m_listener.serverPort(); }
    bool WaitForClient()
    {
        return WaitFor([this] { return m_socket != nullptr; });
    }
    void Send(const QByteArray& frame) { m_socket->write(frame); }
    void AcceptLogIn()
    {
        QByteArray body;
        PutU32(body, 1); // SM_LOGIN
        body += char(1);
        PutString(body, "welcome");
        PutU32(body, 0x7F000001);
        PutString(body, "x");
        body += char(0);
        Send(Frame(body));
    }
    template <typename Done>
    static bool WaitFor(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

private:
    QTcpServer m_listener;
    QTcpSocket* m_socket = nullptr;
};

QByteArray MessageFrame(quint32 id, const QByteArray& text)
{
    QByteArray body;
    PutU32(body, 22); // SM_MESSAGE_USER
    PutU32(body, id);
    PutU32(body, 1700000000 + id);
    PutString(body, "flooder");
    PutString(body, text);
    body += char(1);
    return Frame(body);
}

void BM_PrivateMessageFlood(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        ScopedDataStore store;
        DataSaver saver(1);
        DeclareSettingTypes(store);
        saver.AddPersistentType("global");
        saver.AddPersistentRelation("global_value", "global");
        Server server;
        server.RegisterItemTypes();
        store.CreateType("user_chat_widget", TypeKind::Entity, true).RelateByName("user", 0, 0);
        store.CreateType("chat_log_form", TypeKind::Entity, true).RelateByName("user", 0, 0);
        store.CreateType("filter_word", TypeKind::Entity, true);
        SetGlobalSetting("username", "me");
        SetGlobalSetting("log_private_chat", "yes");
        SetGlobalSetting("chat_timestamps", "per_message_short");
        SetGlobalSetting("notify_for_messages_from", "everyone");
        ChatLogger logger;
        ChatFilter filter;
        PrivateMessageStore messages;
        ChatRouter router(server, filter, logger, messages);
        ChatsForm chats;
        chats.RegisterItemTypes();
        chats.AddMessageListTab(messages);
        QObject::connect(&router, &ChatRouter::PrivateChat, &chats,
                         [&chats](QString user, QString text, time_t time, bool) {
                             chats.ShowIncoming(user, text, QDateTime::fromSecsSinceEpoch(qint64(time)));
                         });
        chats.resize(800, 600);
        chats.show();
        FloodServer flood;
        SetGlobalSetting("server_port", QString::number(flood.Port()));
        SetGlobalSetting("password", "pw");
        server.Connect();
        if (!flood.WaitForClient()) {
            state.SkipWithError("no connection");
            return;
        }
        flood.AcceptLogIn();
        if (!FloodServer::WaitFor([&server] { return server.IsLoggedIn(); })) {
            state.SkipWithError("no log-in");
            return;
        }

        const double residentBefore = ResidentMiB();
        const double savedBefore = SavedMiB(home.path() + "/before");
        // Sent in batches, so that the bytes on their way stay small.
        int received = 0;
        QObject::connect(&server, &Server::PrivateChat, [&received] { ++received; });
        QByteArray text(kMessageBytes, 'x');
        for (quint32 i = 0; i < quint32(kMessages); ++i) {
            const QByteArray number = QByteArray::number(i);
            text.replace(0, number.size(), number); // no two texts alike
            flood.Send(MessageFrame(i, text));
            if ((i + 1) % 50 == 0 || i + 1 == quint32(kMessages)) {
                const int expected = int(i) + 1;
                if (!FloodServer::WaitFor([&] { return received == expected; })) {
                    state.SkipWithError("the messages did not arrive");
                    return;
                }
            }
        }
        // The user looks at the conversation.
        if (ChatForm* tab = chats.FindOrCreateChat("flooder"))
            tab->Activate();
        QApplication::processEvents();
        const double residentGrowth = ResidentMiB() - residentBefore;
        const double savedGrowth = SavedMiB(home.path() + "/after") - savedBefore;

        QFile log(ChatLogger::LogFilePath(ChatLogger::Users, "flooder"));
        int logged = 0;
        if (log.open(QIODevice::ReadOnly)) {
            while (!log.atEnd())
                logged += log.readLine().startsWith('[') ? 1 : 0;
        }
        state.counters["rss_growth_MiB"] = residentGrowth;
        state.counters["saved_growth_MiB"] = savedGrowth;
        state.counters["logged_lines"] = logged;
        std::printf("MarlpineQt, %d private messages of %d KiB from one user: memory grew by %.1f MiB (goal: at most "
                    "%.0f MiB), the client data file by %.1f MiB (goal: at most %.0f MiB); the chat log holds %d of "
                    "%d lines (goal: all)\n",
                    kMessages, kMessageBytes / 1024, residentGrowth, kGoalMiB, savedGrowth, kGoalMiB, logged,
                    kMessages);
        qunsetenv("XDG_DATA_HOME");
    }
}
BENCHMARK(BM_PrivateMessageFlood)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
