// qt-peer-driver: the Qt client without windows, put together by the same
// composition root as the program (Client), logged in at a central server and
// steered line by line from stdin, so that a test in another process can
// exchange peer messages, shares and transfers with it.
//
//   qt-peer-driver <user> <password> <server port> [seed=<client data file>]
//
// The client keeps shares of its own, stores search results and runs the
// transfer queue, downloading into the driver's temporary folder. A seed is
// read as the client's stored data, in place of an empty start.
//
// The server host is MARLPINE_SERVER_HOST. Client data goes to a temporary
// folder removed at the end.
//
// Commands (one per line):
//   send <user> <code> <hex body>        a peer message to the user
//   announce-port <port> <obfuscated>    tells the server other listening ports
//                                        (an obfuscated port of 0: none)
//   address <user>                       asks the server for the user's address
//   upload-speed <bytes per second>      the own speed, which lets the node take children
//   search <hex text>                    a file search through the server
//   share <folder>                       shares the folder with everyone once
//                                        every walk of the disk has ended
//   browse <user>                        asks the user for the shared-file list
//   download <user> <hex folder> <hex name> <size>   queues a download of the
//                                        file the user shares (hex "-": empty)
//   retry <user> <hex folder> <hex name>  queues the download again, as the
//                                        transfers window's retry does
//   place <user> <hex folder> <hex name>  asks the user for the download's place
//   set <setting> <value>                changes a transfer setting as the
//                                        transfers window does (upload_slots,
//                                        upload_speed_limit(_enabled),
//                                        download_speed_limit(_enabled)) or
//                                        any other global setting
//   cut <user>                           ends the file connections with the user
//                                        in both directions, as a broken network
//   join <room> | leave <room>           enters or leaves a chat room
//   say <room> <hex text>                a line in the room
//   pm <user> <hex text>                 a private message
//   ticker <room> <hex text>             the own entry on the room's wall
//   gift <user> <days>                   gives the user days of privileges
//   chat-log <user>                      reports the private chat log kept
//                                        with the user
//   user-info <user>                     asks the user for the user information
//   my-info <hex description> <hex picture> <upload slots>   the own description,
//                                        picture and upload slots, set as the options
//                                        page and the transfers window set them
//   setting <name>                       reports a global setting's value
//   quit
// Reports (one per line on stdout):
//   listening <port> <obfuscated port> | connected | connection-failed <reason>
//   disconnected                          the server connection was lost or ended
//   address <user> <port> <obfuscated port>   the server's answer (0: none)
//   peer-message <user> <code> <hex body>   for the messages this client reads
//       as a file name and its numbers (codes 44, 46 and 60), the body built
//       again from what the messenger read
//   log <area>: <text>                    the messenger's and server's log lines
//   searched <token> <hex text>           the search sent, its text as sent
//   dnet-parent <user> | dnet-child <user>   the distributed network's parent
//       once adopted, and each child that connected
//   dnet-search <user> <token> <hex text>  each search the distributed network read
//   shared <file count>                   the shares once the folder is indexed
//   search-result <user> <token> <count> <hex first name>   each stored batch
//       of results, then one line per folder in it, in name order:
//   search-result-folder <user> <token> <hex folder> <count>
//   user-share <user> <count>             a shared-file list received, then
//       one line per folder in it, in name order:
//   user-share-folder <user> <hex folder> <count>
//   search-result-file <user> <token> <hex folder> <hex name> <size>   after
//       the folder lines, one line per file of the batch, in name order
//   download-status <hex name> <status>   each status a download takes
//   denied <hex name> <hex reason>         a download the uploader refused
//   download-complete <hex path>           the finished file's place
//   download-start <hex name> <offset>     a file connection for a download,
//       with the bytes the incomplete file already holds
//   download-progress <hex name> <offset>  each progress report of a download
//   place-in-line <hex name> <place>       the place the uploader reported
//   upload-status <user> <hex file> <status>   each status an upload takes
//       (the file as the downloader asked for it)
//   set <setting> <value> | cut <user> <count of connections dropped>
//   room-user-joined <room> <user> | room-user-left <room> <user>
//   room-chat <room> <user> <hex text>     a line shown in the room
//   pm <user> <hex text> <1 sent while online | 0 kept by the server>
//   user-info <user> <hex description> <hex picture> <slots> <queued> <free slot 1|0>
//   user-info-requested <user>            a request for the own information
//                                        (the client answers it by itself)
//   chat-log <user> <hex contents>        the log file's bytes ("-": none)
//   setting <name> <value>                the answer to setting
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/client.h"
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void Say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray Hex(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray U64(quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
}

QByteArray Str(const std::string& text)
{
    return U32(quint32(text.size())) + QByteArray(text.data(), int(text.size()));
}

void Report(const QString& user, int code, const QByteArray& body)
{
    Say("peer-message " + user.toUtf8() + " " + QByteArray::number(code) + " " + Hex(body));
}

class StdoutLog : public LogSink {
public:
    void ShowLogLine(const QString& area, const QString& line) override
    {
        Say("log " + area.toUtf8() + ": " + line.toUtf8());
    }
};

// A free loopback port chosen by the system.
// Two different ports nobody listens on now, for the peer layer's plain and
// obfuscated listening ports (it refuses port 0). Both probes stay open
// until both ports are known: a probe closed first could see its port
// handed out again to the second.
std::pair<int, int> FreePorts()
{
    QTcpServer plain;
    QTcpServer obfuscated;
    plain.listen(QHostAddress::LocalHost, 0);
    obfuscated.listen(QHostAddress::LocalHost, 0);
    return {plain.serverPort(), obfuscated.serverPort()};
}

QByteArray FromHex(const QByteArray& word)
{
    return word == "-" ? QByteArray() : QByteArray::fromHex(word);
}

std::string Bytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

class Driver : public QObject, public DataHandler, public ClientOwner {
public:
    Driver(const QString& user, const QString& password, const QString& serverPort, const QString& dataFolder)
        : m_user(user), m_password(password), m_serverPort(serverPort), m_dataFolder(dataFolder)
    {
        SetLogSink(&m_log);
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { ReadInput(); });
    }

    ~Driver() override
    {
        m_client.Shutdown();
        SetLogSink(nullptr);
    }

    void Start() { m_client.Start(); }

private:
    // --- the client's start-up: the driver's reports at their places ---------

    void ServerCreated() override
    {
        Server* server = m_client.server();
        connect(server, &Server::Connected, this, [] { Say("connected"); });
        connect(server, &Server::Disconnected, this, [] { Say("disconnected"); });
        connect(server, &Server::ConnectionFailed, this,
                [](const QString& reason) { Say("connection-failed " + reason.toUtf8()); });
        connect(server, &Server::PeerAddressReceived, this,
                [](const QString& user, quint32, int port, int obfuscatedPort) {
                    Say("address " + user.toUtf8() + " " + QByteArray::number(port) + " " +
                        QByteArray::number(obfuscatedPort));
                });
    }

    void SharesCreated() override
    {
        PeerMessenger* peer = m_client.peerMessenger();
        peer->SetListenAddress(QHostAddress::LocalHost);
        connect(peer, &PeerMessenger::UploadFailed, this,
                [](const QString& user, const std::string& file) { Report(user, 46, Str(file)); });
        connect(peer, &PeerMessenger::DownloadPlaceInLine, this,
                [](const QString& user, const std::string& file, int place) {
                    Report(user, 44, Str(file) + U32(quint32(place)));
                });
        connect(peer, &PeerMessenger::QueueDownloadRequested, this,
                [](const QString& user, const std::string& file, qlonglong size) {
                    Report(user, 60, Str(file) + U64(quint64(size)));
                });
        connect(peer, &PeerMessenger::ConnectionToUserFailed, this, [](const QString& user, const QString& type) {
            Say("connection-to-user-failed " + user.toUtf8() + " " + type.toUtf8());
        });
        ReportShares();
        ReportDNet();
        StartSocial();
    }

    void TransferQueueCreated() override { ReportTransfers(); }

    // The account and the ports stand where the program has its stored
    // data: a seed read next replaces them.
    void TypesDeclared() override
    {
        SetGlobalSetting("show_diagnostics", "yes");
        SetGlobalSetting("username", m_user);
        SetGlobalSetting("password", m_password);
        SetGlobalSetting("server_port", m_serverPort);
        const std::pair<int, int> ports = FreePorts();
        SetGlobalSetting("listening_port", ports.first);
        SetGlobalSetting("obfuscated_listening_port", ports.second);
        SetGlobalSetting("enable_listening_ports", "yes");
        SetGlobalSetting("download_folder", m_dataFolder + "/downloads");
    }

    // Before the auto-connect: the ports the peer layer listens on.
    void SharesRescanStarted() override
    {
        PeerMessenger* peer = m_client.peerMessenger();
        // Another program may have taken a port between its probe and the
        // listen: the pair is chosen again, before the server is told it.
        for (int attempt = 0;
             attempt < 5 && !(peer->PlainServer().isListening() && peer->ObfuscatedServer().isListening()); ++attempt) {
            const std::pair<int, int> ports = FreePorts();
            SetGlobalSetting("listening_port", ports.first);
            SetGlobalSetting("obfuscated_listening_port", ports.second);
            peer->EnableListeningPorts(true);
        }
        Say("listening " + QByteArray::number(peer->PlainServer().serverPort()) + " " +
            QByteArray::number(peer->ObfuscatedServer().serverPort()));
    }

    // --- reports ------------------------------------------------------------

    void ReportShares()
    {
        SharedFoldersManager* shares = m_client.sharesManager();
        PeerMessenger* peer = m_client.peerMessenger();
        // Queued: reported once the command that shared the folder is done
        // (the new root is walked by then).
        connect(
            shares, &SharedFoldersManager::folderScanningFinished, this,
            [this] {
                if (m_sharing) {
                    m_sharing = false;
                    Say("shared " + QByteArray::number(m_client.sharesManager()->SharedFileCount()));
                }
            },
            Qt::QueuedConnection);
        connect(shares, &SharedFoldersManager::searchResults, this, [](const Item& batch) {
            const QByteArray user = batch.Get("user").toQString().toUtf8();
            const QByteArray token = QByteArray::number(batch.Get("search_request").toUInt());
            std::vector<std::pair<QByteArray, QByteArray>> files; // folder, name
            std::map<std::pair<QByteArray, QByteArray>, qint64> sizes;
            for (const Item& result : batch.Related("search_result")) {
                files.emplace_back(result.Get("search_result_file_folder").toByteArray(),
                                   result.Get("search_result_file_name").toByteArray());
                sizes[files.back()] = result.Get("file_size").toLongLong();
            }
            std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            Say("search-result " + user + " " + token + " " + QByteArray::number(int(files.size())) + " " +
                Hex(files.empty() ? QByteArray() : files.front().second));
            std::map<QByteArray, int> folders;
            for (const auto& file : files)
                ++folders[file.first];
            for (const auto& folder : folders) {
                Say("search-result-folder " + user + " " + token + " " + Hex(folder.first) + " " +
                    QByteArray::number(folder.second));
            }
            for (const auto& file : files) {
                Say("search-result-file " + user + " " + token + " " + Hex(file.first) + " " + Hex(file.second) + " " +
                    QByteArray::number(sizes[file]));
            }
        });
        connect(peer, &PeerMessenger::UserShare, this,
                [](const QString& user, FileInfoMapPtr share, FileInfoMapPtr, const AttributeTranslationTable&) {
                    size_t count = 0;
                    for (const auto& folder : *share)
                        count += folder.second.size();
                    Say("user-share " + user.toUtf8() + " " + QByteArray::number(qulonglong(count)));
                    for (const auto& folder : *share) {
                        Say("user-share-folder " + user.toUtf8() + " " +
                            Hex(QByteArray(folder.first.data(), int(folder.first.size()))) + " " +
                            QByteArray::number(qulonglong(folder.second.size())));
                    }
                });
    }

    // Every change of a transfer entry the queue makes.
    void ReportTransfers()
    {
        PeerMessenger* peer = m_client.peerMessenger();
        // Before the queue takes the connection: what the incomplete file
        // holds is the offset the download will start from.
        connect(peer, &PeerMessenger::FileConnectionRequested, this,
                [this](const QString& user, QTcpSocket* socket, uint token) {
                    m_fileConnections.emplace_back(user, socket);
                    DataStore& store = DataStore::Instance();
                    const Item userItem = store["user"].FindItem(ItemKey(user));
                    const Item tokenItem = store["remote_transfer_req"].FindItem(ItemKey::FromUInt(token));
                    const Item download = userItem && tokenItem
                                              ? store.FirstCommonRelatedOfPair(userItem, tokenItem, "download_entry")
                                              : Item();
                    if (!download)
                        return;
                    const QFileInfo incomplete(TransferQueueManager::DownloadFilePath(download, false));
                    Say("download-start " + Hex(download.Get("file_name").toByteArray()) + " " +
                        QByteArray::number(incomplete.exists() ? incomplete.size() : 0));
                });
        connect(peer, &PeerMessenger::FileConnectionAccepted, this,
                [this](const QString& user, QTcpSocket* socket) { m_fileConnections.emplace_back(user, socket); });

        connect(m_client.transferQueue(), &TransferQueueManager::DownloadProgressed, this, [](const Item& download) {
            const qint64* position = TransferQueueManager::PositionValue(download, "write_position");
            Say("download-progress " + Hex(download.Get("file_name").toByteArray()) + " " +
                QByteArray::number(position ? *position : -1));
        });
        DataStore& store = DataStore::Instance();
        store.GetType("download_entry_status")
            .relatedHandlers.Insert(new EventHandler<Driver, ConnectionInfo>(this, &Driver::OnDownloadStatus));
        store.GetType("upload_entry_status")
            .relatedHandlers.Insert(new EventHandler<Driver, ConnectionInfo>(this, &Driver::OnUploadStatus));
        store.GetType("place_in_line")
            .relatedHandlers.Insert(new EventHandler<Driver, ConnectionInfo>(this, &Driver::OnPlaceInLine));
    }

    // (status item, download entry)
    void OnDownloadStatus(const ConnectionInfo& change)
    {
        const Item& download = change.second;
        if (download.GetType().Name() != "download_entry")
            return;
        const QByteArray name = Hex(download.Get("file_name").toByteArray());
        const QString status = change.first.toQString();
        Say("download-status " + name + " " + status.toUtf8());
        if (status == QLatin1String("denied"))
            Say("denied " + name + " " + Hex(download.Get("denial_reason").toByteArray()));
        if (status == QLatin1String("complete"))
            Say("download-complete " + Hex(TransferQueueManager::DownloadFilePath(download, true).toUtf8()));
    }

    // (status item, upload entry)
    void OnUploadStatus(const ConnectionInfo& change)
    {
        const Item& upload = change.second;
        if (upload.GetType().Name() != "upload_entry")
            return;
        Say("upload-status " + upload.Get("user").toQString().toUtf8() + " " +
            Hex(upload.Get("filename_as_requested").toByteArray()) + " " + change.first.toQString().toUtf8());
    }

    // (place item, download entry)
    void OnPlaceInLine(const ConnectionInfo& change)
    {
        const Item& download = change.second;
        if (download.GetType().Name() != "download_entry")
            return;
        Say("place-in-line " + Hex(download.Get("file_name").toByteArray()) + " " +
            QByteArray::number(change.first.toLongLong()));
    }

    // The download a command names: user, hex folder, hex name.
    Item NamedDownload(const QList<QByteArray>& words) const
    {
        return m_client.transferQueue()->FindDownload(QString::fromUtf8(words[1]), Bytes(FromHex(words[3])),
                                                      Bytes(FromHex(words[2])));
    }

    void SetTransferSetting(const QByteArray& key, const QByteArray& value)
    {
        const int number = value.toInt();
        const bool yes = value == "yes";
        if (key == "upload_slots")
            m_client.transferQueue()->SetUploadSlots(number);
        else if (key == "upload_speed_limit")
            m_client.transferQueue()->SetUploadSpeedLimit(number);
        else if (key == "upload_speed_limit_enabled")
            m_client.transferQueue()->SetUploadSpeedLimitEnabled(yes);
        else if (key == "download_speed_limit")
            m_client.transferQueue()->SetDownloadSpeedLimit(number);
        else if (key == "download_speed_limit_enabled")
            m_client.transferQueue()->SetDownloadSpeedLimitEnabled(yes);
        else
            SetGlobalSetting(QString::fromUtf8(key), QString::fromUtf8(value));
        Say("set " + key + " " + value);
    }

    // Ends the user's file connections in both directions under the sockets'
    // feet, as a broken network would; the report comes first, the
    // transfers' reactions after it.
    void Cut(const QString& user)
    {
        std::vector<QPointer<QTcpSocket>> cut;
        for (const auto& connection : m_fileConnections) {
            if (connection.first == user && connection.second &&
                connection.second->state() == QAbstractSocket::ConnectedState)
                cut.push_back(connection.second);
        }
        Say("cut " + user.toUtf8() + " " + QByteArray::number(int(cut.size())));
        for (const QPointer<QTcpSocket>& socket : cut) {
            if (socket)
                ::shutdown(int(socket->socketDescriptor()), SHUT_RDWR);
        }
    }

    // The distributed network's searches and children, and its parent once
    // adopted (the manager has no signal for that).
    void ReportDNet()
    {
        DNetManager* dnet = m_client.dnetManager();
        connect(dnet, &DNetManager::DNetSearchRequest, this,
                [](const QString& user, quint32 token, const QString& text) {
                    Say("dnet-search " + user.toUtf8() + " " + QByteArray::number(token) + " " + Hex(text.toUtf8()));
                });
        connect(m_client.peerMessenger(), &PeerMessenger::DNetConnectionRequested, this,
                [](const QString& user, QTcpSocket*) { Say("dnet-child " + user.toUtf8()); });
        auto* parentWatch = new QTimer(this);
        connect(parentWatch, &QTimer::timeout, this, [this] {
            const QString parent = m_client.dnetManager() ? m_client.dnetManager()->ParentUser() : QString();
            if (parent != m_reportedParent) {
                m_reportedParent = parent;
                Say("dnet-parent " + (parent.isEmpty() ? QByteArray("-") : parent.toUtf8()));
            }
        });
        parentWatch->start(50);
    }

    // Rooms, private messages and user information as the windows use
    // them, reported as lines.
    void StartSocial()
    {
        connect(m_client.server(), &Server::RoomChat, this,
                [](const QString& room, const QString& user, const QString& text) {
                    Say("room-chat " + room.toUtf8() + " " + user.toUtf8() + " " + Hex(text.toUtf8()));
                });
        connect(m_client.server(), &Server::PrivateChat, this,
                [](const QString& user, const QString& text, time_t, bool spontaneous) {
                    Say("pm " + user.toUtf8() + " " + Hex(text.toUtf8()) + (spontaneous ? " 1" : " 0"));
                });
        connect(m_client.peerMessenger(), &PeerMessenger::UserInfoReceived, this,
                [](const QString& user, const QString& description, bool hasPicture, char* picture, int length,
                   int uploadSlots, int queued, bool freeSlot) {
                    const QByteArray bytes = hasPicture && picture ? QByteArray(picture, length) : QByteArray();
                    Say("user-info " + user.toUtf8() + " " + Hex(description.toUtf8()) + " " + Hex(bytes) + " " +
                        QByteArray::number(uploadSlots) + " " + QByteArray::number(queued) + (freeSlot ? " 1" : " 0"));
                });
        // The client answers by itself, as the program does.
        connect(m_client.peerMessenger(), &PeerMessenger::UserInfoRequested, this,
                [](const QString& user) { Say("user-info-requested " + user.toUtf8()); });
        Type& rooms = DataStore::Instance().GetType("room");
        rooms.relatedHandlers.Insert(new EventHandler<Driver, ConnectionInfo>(this, &Driver::OnRoomUserJoined));
        rooms.unrelatedHandlers.Insert(new EventHandler<Driver, ConnectionInfo>(this, &Driver::OnRoomUserLeft));
    }

    // (room, partner)
    void OnRoomUserJoined(const ConnectionInfo& change)
    {
        if (change.second.GetType().Name() == "user")
            Say("room-user-joined " + change.first.toByteArray() + " " + change.second.toByteArray());
    }
    void OnRoomUserLeft(const ConnectionInfo& change)
    {
        if (change.second.GetType().Name() == "user")
            Say("room-user-left " + change.first.toByteArray() + " " + change.second.toByteArray());
    }

    bool SocialCommand(const QList<QByteArray>& words)
    {
        const QByteArray verb = words.value(0);
        if (verb == "join" && words.size() == 2)
            m_client.server()->SendJoinRoom(QString::fromUtf8(words[1]), false);
        else if (verb == "leave" && words.size() == 2)
            m_client.server()->LeaveRoom(QString::fromUtf8(words[1]));
        else if (verb == "say" && words.size() == 3)
            m_client.server()->SendSayChatroom(QString::fromUtf8(words[1]), QString::fromUtf8(FromHex(words[2])));
        else if (verb == "pm" && words.size() == 3) {
            QString text = QString::fromUtf8(FromHex(words[2]));
            m_client.server()->SendMessageUser(QString::fromUtf8(words[1]), text);
        } else if (verb == "chat-log" && words.size() == 2) {
            QFile log(ChatLogger::LogFilePath(ChatLogger::Users, QString::fromUtf8(words[1])));
            const QByteArray contents = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            Say("chat-log " + words[1] + " " + (contents.isEmpty() ? QByteArray("-") : Hex(contents)));
        } else if (verb == "gift" && words.size() == 3) {
            m_client.server()->SendGivePrivilege(QString::fromUtf8(words[1]), words[2].toInt());
            Say("gift " + words[1] + " " + words[2]);
        } else if (verb == "ticker" && words.size() == 3) {
            m_client.server()->SendSetTicker(QString::fromUtf8(words[1]), QString::fromUtf8(FromHex(words[2])));
        } else if (verb == "user-info" && words.size() == 2)
            m_client.peerMessenger()->SendUserInfoRequest(QString::fromUtf8(words[1]));
        else if (verb == "my-info" && words.size() == 4)
            SetMyInfo(FromHex(words[1]), FromHex(words[2]), words[3].toInt());
        else
            return false;
        return true;
    }

    // What the options page and the transfers window's slot box set: the
    // description, the picture (a file the setting names) and the upload
    // slots.
    void SetMyInfo(const QByteArray& description, const QByteArray& picture, int uploadSlots)
    {
        SetGlobalSetting("user_description", QString::fromUtf8(description));
        QString picturePath;
        if (!picture.isEmpty()) {
            picturePath = m_dataFolder + "/my-picture";
            QFile file(picturePath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(picture) != picture.size()) {
                Say("error my-info picture not written");
                return;
            }
        }
        SetGlobalSetting("user_picture_file", picturePath);
        m_client.transferQueue()->SetUploadSlots(uploadSlots);
        Say("my-info set");
    }

    void ReadInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(buffer, int(n));
        for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            Command(line);
        }
    }

    void Command(const QByteArray& line)
    {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray verb = words.value(0);
        if (verb == "send" && words.size() == 4) {
            bool ok = false;
            const quint32 code = words[2].toUInt(&ok);
            const QByteArray body = words[3] == "-" ? QByteArray() : QByteArray::fromHex(words[3]);
            if (!ok) {
                Say("error " + line);
                return;
            }
            MemStream message;
            message.writeNumber<quint32>(code);
            message.write(body.constData(), body.size());
            m_client.peerMessenger()->SendMessageToUser(QString::fromUtf8(words[1]), message);
        } else if (verb == "announce-port" && words.size() == 3) {
            m_client.server()->SendSetWaitPort(words[1].toInt(), words[2].toInt());
            Say("announced " + words[1] + " " + words[2]);
        } else if (verb == "upload-speed" && words.size() == 2) {
            SetGlobalSetting("upload_speed", ItemKey(words[1].toUInt()));
            Say("upload-speed " + words[1]);
        } else if (verb == "search" && words.size() == 2) {
            QString text = QString::fromUtf8(QByteArray::fromHex(words[1]));
            const quint32 token = m_client.server()->StartFileSearch(text);
            Say("searched " + QByteArray::number(token) + " " + Hex(text.toUtf8()));
        } else if (verb == "share" && words.size() >= 2) {
            const QString folder = QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
            m_client.sharesManager()->AddSharedFolder(folder).Ensure("shared_public");
            m_sharing = true;
        } else if (verb == "browse" && words.size() == 2) {
            m_client.peerMessenger()->SendGetSharedFileList(QString::fromUtf8(words[1]));
        } else if (verb == "download" && words.size() == 5) {
            m_client.transferQueue()->AddDownload(QString::fromUtf8(words[1]), Bytes(FromHex(words[3])),
                                                  Bytes(FromHex(words[2])), words[4].toLongLong(), true, 0,
                                                  std::string(), false);
        } else if ((verb == "retry" || verb == "place") && words.size() == 4) {
            const Item download = NamedDownload(words);
            if (!download)
                Say("error no such download: " + line);
            else if (verb == "retry")
                m_client.transferQueue()->QueueDownload(download);
            else
                m_client.transferQueue()->RequestPlaceInLine(download);
        } else if (verb == "set" && words.size() == 3) {
            SetTransferSetting(words[1], words[2]);
        } else if (verb == "cut" && words.size() == 2) {
            Cut(QString::fromUtf8(words[1]));
        } else if (verb == "address" && words.size() == 2) {
            m_client.server()->RequestPeerAddress(QString::fromUtf8(words[1]));
        } else if (SocialCommand(words)) {
        } else if (verb == "setting" && words.size() == 2) {
            // What the server's answers left in a setting (privileges, ...).
            Say("setting " + words[1] + " " + GlobalSetting(QString::fromUtf8(words[1])).toUtf8());
        } else if (verb == "quit") {
            QCoreApplication::quit();
        } else if (!verb.isEmpty()) {
            Say("error " + line);
        }
    }

    QString m_user;
    QString m_password;
    QString m_serverPort;
    QString m_dataFolder;
    Client m_client{this};
    bool m_sharing = false;
    std::vector<std::pair<QString, QPointer<QTcpSocket>>> m_fileConnections;
    QString m_reportedParent;
    StdoutLog m_log;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char** argv)
{
    QString seed;
    if (argc == 5 && qstrncmp(argv[4], "seed=", 5) == 0)
        seed = QString::fromLocal8Bit(argv[4] + 5);
    if (argc != 4 && seed.isEmpty()) {
        std::fprintf(stderr, "usage: %s <user> <password> <server port> [seed=<client data file>]\n", argv[0]);
        return 2;
    }
    // This program runs only where nothing may reach a router.
    if (!qEnvironmentVariableIsSet("MARLPINE_NO_PORT_MAPPING")) {
        std::fprintf(stderr, "MARLPINE_NO_PORT_MAPPING must be set\n");
        return 2;
    }
    // The client's data location lies in a folder of this run only.
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", data.path().toUtf8());
    qputenv("XDG_CACHE_HOME", data.path().toUtf8());

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qt-peer-driver"));
    if (!seed.isEmpty()) {
        const QString copies = DataSaver::CopyFolder(ClientDataLocation(), 1);
        if (!QDir().mkpath(copies) ||
            !QFile::copy(seed, copies + "/" + QString::fromLatin1(DataSaver::kFileName) + ".1000")) {
            std::fprintf(stderr, "cannot read the seed %s\n", qPrintable(seed));
            return 2;
        }
    }
    int result = 0;
    {
        Driver driver(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), data.path());
        driver.Start();
        result = QCoreApplication::exec();
    }
    return result;
}
