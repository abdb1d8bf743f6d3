// classic-peer-driver: the classic client without windows (its composition
// root, as the program puts it together), logged in at a central server and
// steered line by line from stdin, so that a test in another process can
// exchange peer messages with it.
//
//   classic-peer-driver <user> <password> [code ...]
//
// The server is MARLPINE_SERVER_HOST : MARLPINE_SERVER_PORT. The codes listed
// are the peer message codes whose arrivals are reported.
//
// Commands (one per line):
//   send <user> <code> <hex body>   a peer message to the user
//   announce-port <port>            tells the server another listening port
//   address <user>                  asks the server for the user's address
//   share <native folder>           shares the folder (access: everyone)
//   search <hex text>               a file search through the server
//   browse <user>                   asks the user for the shared-file list
//   join <room> | leave <room>      enters or leaves a chat room
//   say <room> <hex text>           a line in the room
//   pm <user> <hex text>            a private message
//   ignore <user> | unignore <user>
//   my-info <hex description> <hex picture> <upload slots>   the own information
//                                   (the slots are the queue's upload maximum)
//   user-info <user>                asks the user for the user information
//   like <hex item>                 adds a thing the user likes
//   interests <user> | similar-users   asks the server
//   download <user> <hex remote path> [<hex folder>]   queues a download, as
//                                   the file windows do, into the save folder
//                                   (the driver's "downloads" folder) or a
//                                   folder below it
//   retry <user> <hex remote path>  the transfers window's retry of a download
//   upload-limit <kilobytes per second>   the upload speed limit (0: none)
//   cut <user>                      shuts the file connections with the user
//                                   down, as a broken network
//   quit
// Reports (one per line on stdout):
//   listening <port> | connected | login-failed
//   sent <request id> ok|failed | announced <port> | address <user> <port>|failed
//   peer-message <user> <code> <hex body>
//   dnet-parent <user>                    the distributed network's parent, once adopted
//   dnet-search <user> <token> <hex text>  each search the distributed network read
//   shared <files>                        the share indexed, with its file count
//   searched <token> <hex text>           the search sent
//   search-result <user> <token> <count>  each reply received, then per folder:
//   search-result-folder <user> <token> <hex folder> <count>
//   search-result-slots <user> <token> <free slot 1|0> <queue length>
//   user-share <user> <count>             a shared-file list received, then
//   user-share-folder <user> <hex folder> <count>
//   user-share-failed <user>              a list that could not be decoded
//   room-joined <room> <member,member...> | room-left <room>
//   room-user-joined <room> <user> | room-user-left <room> <user>
//   room-chat <room> <user> <hex text>     a line the room shows
//   pm-sent ok|failed | pm <user> <hex text> <1 sent while online | 0 kept by the server>
//   ignored <user> | unignored <user> | my-info set | liked <hex item>
//   user-info <user> <hex description> <hex picture> <slots> <queued> <free 1|0> <permission>
//   user-info-failed <user>
//   interests <user> <hex like,...> <hex dislike,...> | similar-users <user:score,...>
//   server-message <code>                 every private message (22) and room line
//       (13) that arrives, whether shown or not
//   transfer <up|down> <user> <hex file> <state> <hex detail>   each state a
//       transfer reaches, up to its first final one (the file: the remote
//       path of a download, the path the downloader asked for of an upload;
//       the detail: the denial reason, or the abort reason's name)
//   transfer-start down <user> <hex file> <offset>   the data phase of a
//       download begins, with the bytes the incomplete file already holds
//   transfer-progress <up|down> <user> <hex file> <bytes>   bytes done so far
//   download-complete <hex native path>   the finished file's place
//   queue-sent <user> <code> <hex body>   each message of the queue to a peer
//   entry <up|down> <user> <hex file> <state> <hex reason>   each state a
//       queue entry takes
//   upload-limit <value> | cut <user> <connections shut>
#include "classic/app/varnclient.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/core/pumpapp.h"
#include "classic/core/servermessenger.h"
#include "classic/core/stream.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/network/upnpportmapper.h"
#include "classic/network/useraddressmanager.h"
#include "classic/platform/files.h"
#include "classic/platform/headlesseventsource.h"
#include "classic/platform/net.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/transfer.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/userinfomanager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// Whether the stdin reader may still post to the window thread.
std::mutex g_readerMutex;
bool g_running = true;

void Say(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string ToHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

bool FromHex(const std::string &hex, std::string &out)
{
    out.clear();
    if (hex == "-")
        return true;
    if (hex.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char *end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        out += static_cast<char>(value);
    }
    return true;
}

// Reports every message of one code. The client's own subscribers to the
// code (the queue's, for instance) get the same body stream, called in the
// order of their addresses, which differs from build to build: the watcher
// reports the whole body whatever they read before it, and reads nothing, so
// it never takes the body from one called after it.
class CodeWatcher : public Weakable {
public:
    explicit CodeWatcher(int code) : m_code(code) {}
    void OnMessage(std::string user, MemStream &body)
    {
        const std::string bytes(reinterpret_cast<const char *>(body.GetData()), body.GetSize());
        Say("peer-message " + user + " " + std::to_string(m_code) + " " + ToHex(bytes));
    }

private:
    int m_code;
};

// Reports the arrival of every server message of one code, reading none
// of it, so that a test can tell a message that came and was dropped.
class ServerWatcher : public Weakable {
public:
    explicit ServerWatcher(uint32_t code) : m_code(code) {}
    void OnMessage(MemStream &) { Say("server-message " + std::to_string(m_code)); }

private:
    uint32_t m_code;
};

// Ends a run of the pump after its pass.
class PassEnd : public Weakable {
public:
    explicit PassEnd(ThreadPump *pump) : m_pump(pump) {}
    void Stop() { m_pump->RequestStop(); }

private:
    ThreadPump *m_pump;
};

std::string Joined(const std::set<std::string> &items, bool hex)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ",") + (hex ? ToHex(item) : item);
    return out.empty() ? "-" : out;
}

// Reports what the transfers of the engine go through.
class TransferReporter : public Weakable {
public:
    explicit TransferReporter(FileTransferManager &engine)
    {
        engine.NewTransferEvent.Connect(this, &TransferReporter::OnNew);
    }

    static std::string Describe(Transfer *transfer)
    {
        const bool down = transfer->GetDirection() == TD_DOWNLOAD;
        return std::string(down ? "down " : "up ") + transfer->GetUser() + " " +
               ToHex(down ? transfer->GetRemotePath() : transfer->GetLocalPath());
    }
    void OnNew(Transfer *transfer)
    {
        transfer->StateChangedEvent.Connect(this, &TransferReporter::OnState);
        transfer->ProgressEvent.Connect(this, &TransferReporter::OnProgress);
        Report(transfer, transfer->GetState());
    }
    void OnState(Transfer *transfer, TransferState state, TransferState)
    {
        if (m_ended.count(transfer))
            return;
        Report(transfer, state);
        if (state == TS_RUNNING && transfer->GetDirection() == TD_DOWNLOAD)
            Say("transfer-start " + Describe(transfer) + " " + std::to_string(transfer->GetResumeOffset()));
        if (state == TS_FINISHED && transfer->GetDirection() == TD_DOWNLOAD)
            Say("download-complete " + ToHex(plat::ToNativePath(transfer->GetLocalPath())));
        if (!Transfer::IsActiveState(state)) {
            m_ended.insert(transfer);
            transfer->DestroyedEvent.Connect(this, &TransferReporter::OnGone);
        }
    }
    void OnProgress(Transfer *transfer)
    {
        Say("transfer-progress " + Describe(transfer) + " " + std::to_string(transfer->GetBytesDone()));
    }
    void OnGone(Transfer *transfer) { m_ended.erase(transfer); }

private:
    void Report(Transfer *transfer, TransferState state)
    {
        std::string detail;
        if (state == TS_LOCAL_DENIAL || state == TS_REMOTE_DENIAL)
            detail = transfer->GetDenialReason();
        else if (state == TS_TRANSFER_ABORTED || state == TS_REQUEST_ABORTED)
            detail = Transfer::AbortReasonName(transfer->GetAbortReason());
        Say("transfer " + Describe(transfer) + " " + Transfer::StateName(state) + " " + ToHex(detail));
    }

    std::set<Transfer *> m_ended;
};

VarnClient::Options ClientOptions(const std::string &folder)
{
    VarnClient::Options options;
    options.folder = folder;
    // Peers reach the driver on the loopback only.
    options.listenAddress = kLoopbackAddress;
    return options;
}

class Driver : public Weakable, public VarnClientOwner {
public:
    Driver(CPumpApp &app, const std::string &folder) : m_app(app), m_client(app, *this, ClientOptions(folder))
    {
        m_client.CreateManagers();
        m_messenger = m_client.Messenger();
        m_login = m_client.Login();
        m_addresses = m_client.Addresses();
        m_peers = m_client.Peers();
        m_proxy = m_client.Proxy();
        m_distribution = m_client.Distribution();
        m_shares = m_client.Shares();
        m_search = m_client.Searches();
        m_messaging = m_client.Messaging();
        m_ignores = m_client.Ignores();
        m_rooms = m_client.Rooms();
        m_info = m_client.UserInfo();
        m_interests = m_client.Recommendations();
        m_engine = m_client.Transfers();
        m_transferQueue = m_client.Queue();
        m_transferReports = std::make_unique<TransferReporter>(*m_engine);

        m_login->StateChanged.Connect(this, &Driver::OnState);
        StartDNet();
        m_shares->IndexingFinished.Connect(this, &Driver::OnIndexed);
        StartSocial(folder);
        StartTransfers(folder);
    }
    ~Driver() override
    {
        for (auto &watcher : m_watchers)
            watcher.reset();
    }

    // The driver has no window to hide.
    bool IsMainWindowHidden() const override { return false; }

    void Watch(int code)
    {
        m_watchers.emplace_back(new CodeWatcher(code));
        m_proxy->MessageReceived.Connect(m_watchers.back().get(), &CodeWatcher::OnMessage, code);
    }

    // The account, then the program's start: the saved state (none in a
    // new folder), the listener and the login, at the first turn of the loop.
    void Start(const std::string &user, const std::string &password)
    {
        m_login->SetUserName(user);
        m_login->SetPassword(password);
        m_client.FinishStart();
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<Driver>(this, &Driver::ReportListening));
    }

    // After the listener's start, which the client posted first.
    void ReportListening() { Say("listening " + std::to_string(m_peers->GetListenPort())); }

    // The manager has no event for an adopted parent: it is looked at often.
    void StartDNet()
    {
        m_distribution->DistributedMessageReceived.Connect(this, &Driver::OnDistributedSearch, kSearchCode);
        if (ThreadPump *pump = GetApplicationPump())
            pump->Schedule(new member_call0<Driver>(this, &Driver::CheckParent), 50, true);
    }

    void CheckParent()
    {
        // The client has gone with the end of the loop.
        if (!m_client.Distribution())
            return;
        const std::string &parent = m_distribution->GetParentUser();
        if (parent != m_reportedParent) {
            m_reportedParent = parent;
            Say("dnet-parent " + (parent.empty() ? std::string("-") : parent));
        }
    }

    void OnDistributedSearch(MemStream &payload)
    {
        std::string user, text;
        uint32_t token = 0;
        if (!(payload >> user) || !ReadValue(payload, token) || !(payload >> text)) {
            Say("dnet-search unreadable");
            return;
        }
        Say("dnet-search " + user + " " + std::to_string(token) + " " + ToHex(text));
    }

    void OnIndexed(int32_t)
    {
        if (!m_sharing || m_shares->IsIndexing())
            return;
        m_sharing = false;
        size_t files = 0;
        for (const auto &folder : m_shares->GetFolderIndex())
            files += folder.second.files.size();
        Say("shared " + std::to_string(files));
    }

    void OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool freeSlot, int, int queued)
    {
        Say("search-result " + user + " " + std::to_string(token) + " " + std::to_string(files.size()));
        Say("search-result-slots " + user + " " + std::to_string(token) + (freeSlot ? " 1 " : " 0 ") +
            std::to_string(queued));
        std::map<std::string, int> folders;
        for (const FileInfo &file : files)
            ++folders[GetParentFolder(file.name)];
        for (const auto &folder : folders)
            Say("search-result-folder " + user + " " + std::to_string(token) + " " + ToHex(folder.first) + " " +
                std::to_string(folder.second));
    }

    void OnShareList(std::string user)
    {
        const FolderListing *listing = m_shares->GetReceivedFileList();
        size_t files = 0;
        for (const auto &folder : *listing)
            files += folder.second.size();
        Say("user-share " + user + " " + std::to_string(files));
        for (const auto &folder : *listing)
            Say("user-share-folder " + user + " " + ToHex(folder.first) + " " + std::to_string(folder.second.size()));
    }

    void OnShareListFailed(std::string user) { Say("user-share-failed " + user); }

    void OnState(LoginState state)
    {
        if (state == LS_LOGGED_IN)
            Say("connected");
        else if (state == LS_FAILED)
            Say("login-failed");
    }

    void OnSent(uint32_t id, bool written)
    {
        Say(std::string("sent ") + std::to_string(id) + (written ? " ok" : " failed"));
    }

    void OnAddress(bool success, Process *process)
    {
        auto *request = static_cast<GetAddressProcess *>(process);
        Say("address " + request->GetUser() + " " +
            (success ? std::to_string(request->GetResult().second) : std::string("failed")));
    }

    void StartSocial(const std::string &folder)
    {
        m_folder = folder;
        m_rooms->RoomJoined.Connect(this, &Driver::OnRoomJoined);
        m_messaging->PrivateMessageReceived.Connect(this, &Driver::OnPrivateMessage);
        m_interests->SimilarUsersReceived.Connect(this, &Driver::OnSimilarUsers);
        m_messenger->MessageReceived.Connect(&m_roomLines, &ServerWatcher::OnMessage, ChatroomManager::SM_SAY_CHATROOM);
        m_messenger->MessageReceived.Connect(&m_privateMessages, &ServerWatcher::OnMessage,
                                             MessagingManager::SM_MESSAGE_USER);
    }

    void OnRoomJoined(std::string room, const std::set<std::string> &members)
    {
        Say("room-joined " + room + " " + Joined(members, false));
    }
    void OnRoomLeft(std::string room) { Say("room-left " + room); }
    void OnUserJoined(std::string user) { Say("room-user-joined " + m_room + " " + user); }
    void OnUserLeft(std::string user) { Say("room-user-left " + m_room + " " + user); }
    void OnChat(std::string user, std::string text) { Say("room-chat " + m_room + " " + user + " " + ToHex(text)); }
    void OnPrivateMessage(std::string user, std::string text, bool isNew)
    {
        Say("pm " + user + " " + ToHex(text) + (isNew ? " 1" : " 0"));
    }
    void OnUserInfo(uint32_t, RCPtr<UserInfo> info)
    {
        if (!info) {
            Say("user-info-failed " + m_infoUser);
            return;
        }
        Say("user-info " + info->user + " " + ToHex(info->description) + " " +
            ToHex(std::string(info->picture.begin(), info->picture.end())) + " " + std::to_string(info->totalUploads) +
            " " + std::to_string(info->queuedUploads) + (info->slotAvailable ? " 1 " : " 0 ") +
            std::to_string(info->uploadPermission));
    }
    void OnInterests(const std::set<std::string> &likes, const std::set<std::string> &dislikes)
    {
        Say("interests " + m_interestsUser + " " + Joined(likes, true) + " " + Joined(dislikes, true));
    }
    void OnSimilarUsers(const std::map<std::string, int32_t> &users)
    {
        std::string out;
        for (const auto &entry : users)
            out += (out.empty() ? "" : ",") + entry.first + ":" + std::to_string(entry.second);
        Say("similar-users " + (out.empty() ? std::string("-") : out));
    }

    // ---- transfers
    void StartTransfers(const std::string &folder)
    {
        const std::string downloads = folder + "/downloads";
        mkdir(downloads.c_str(), 0700);
        m_engine->SetSaveFolder(FromNativePath(downloads));
        m_transferQueue->PeerMessageSent.Connect(this, &Driver::OnQueueSent);
        m_transferQueue->EntryAddedEvent.Connect(this, &Driver::OnEntryAdded);
    }

    void OnEntryAdded(QueueEntry *entry)
    {
        entry->EntryStateChangedEvent.Connect(this, &Driver::OnEntryState);
        OnEntryState(entry, entry->GetState(), entry->GetState());
    }
    void OnEntryState(QueueEntry *entry, QueueEntryState, QueueEntryState state)
    {
        Say(std::string("entry ") + (entry->GetDirection() == TD_DOWNLOAD ? "down " : "up ") + entry->GetUser() + " " +
            ToHex(entry->GetFileName()) + " " + std::to_string(state) + " " + ToHex(entry->GetReason()));
    }

    void OnQueueSent(std::string user, int code, MemStream body)
    {
        Say("queue-sent " + user + " " + std::to_string(code) + " " +
            ToHex(std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize())));
    }

    // The commands of the transfer side; false for a verb of another part.
    bool TransferCommand(const std::string &verb, std::istringstream &in)
    {
        std::string user, hex, file, folderHex, folder;
        if (verb == "download" && in >> user >> hex && FromHex(hex, file)) {
            if (in >> folderHex && !FromHex(folderHex, folder))
                return false;
            m_engine->CreateTransfer(TD_DOWNLOAD, user, file, folder);
        } else if (verb == "retry" && in >> user >> hex && FromHex(hex, file)) {
            if (QueueEntry *entry = m_transferQueue->FindEntry(TD_DOWNLOAD, user, file))
                entry->Retry();
            else
                Say("retry-failed " + user + " " + hex);
        } else if (verb == "upload-limit" && in >> hex) {
            m_engine->SetMaxUploadSpeed(std::atof(hex.c_str()));
            Say("upload-limit " + hex);
        } else if (verb == "cut" && in >> user) {
            int shut = 0;
            for (Transfer *transfer : m_engine->GetTransfers())
                if (transfer->GetUser() == user && transfer->GetSocket()) {
                    transfer->GetSocket()->Shutdown(plat::net::SD_BOTH);
                    ++shut;
                }
            Say("cut " + user + " " + std::to_string(shut));
        } else {
            return false;
        }
        return true;
    }

    // The commands of the social side; false for a verb of another part.
    bool SocialCommand(const std::string &verb, std::istringstream &in, const std::string &line)
    {
        std::string first, second, third;
        if (verb == "join" && in >> first) {
            // The driver follows one room at a time.
            m_room = first;
            m_rooms->LeftRoom.Connect(this, &Driver::OnRoomLeft, first);
            m_rooms->UserJoined.Connect(this, &Driver::OnUserJoined, first);
            m_rooms->UserLeft.Connect(this, &Driver::OnUserLeft, first);
            m_rooms->ChatReceived.Connect(this, &Driver::OnChat, first);
            m_rooms->JoinRoom(first);
        } else if (verb == "leave" && in >> first) {
            m_rooms->LeaveRoom(first);
        } else if (verb == "say" && in >> first >> second && FromHex(second, third)) {
            m_rooms->Say(first, third);
        } else if (verb == "pm" && in >> first >> second && FromHex(second, third)) {
            Say(std::string("pm-sent ") + (m_messaging->SendPrivateMessage(first, third) ? "ok" : "failed"));
        } else if (verb == "ignore" && in >> first) {
            m_ignores->Ignore(first);
            Say("ignored " + first);
        } else if (verb == "unignore" && in >> first) {
            m_ignores->Unignore(first);
            Say("unignored " + first);
        } else if (verb == "my-info" && in >> first >> second >> third) {
            m_transferQueue->SetMaxUploads(std::atoi(third.c_str()));
            std::string description, picture;
            if (!FromHex(first, description) || !FromHex(second, picture))
                return false;
            m_info->SetDescription(description);
            const std::string path = m_folder + "/picture";
            std::ofstream(path, std::ios::binary).write(picture.data(), static_cast<std::streamsize>(picture.size()));
            if (!picture.empty() && !m_info->SetPicture(path)) {
                Say("error " + line);
                return true;
            }
            Say("my-info set");
        } else if (verb == "user-info" && in >> first) {
            m_infoUser = first;
            m_info->InfoRequests.Start(first, this, &Driver::OnUserInfo);
        } else if (verb == "like" && in >> first && FromHex(first, second)) {
            m_interests->AddLike(second);
            Say("liked " + ToHex(RecommendManager::LowerCaseAscii(second)));
        } else if (verb == "interests" && in >> first) {
            m_interestsUser = first;
            m_interests->UserInterestsReceived.Connect(this, &Driver::OnInterests, first);
            m_interests->RequestUserInterests(first);
        } else if (verb == "similar-users") {
            m_interests->RequestSimilarUsers();
        } else {
            return false;
        }
        return true;
    }

    void Command(const std::string &line)
    {
        if (!m_client.Queue())
            return; // the loop ended, and the client with it
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (SocialCommand(verb, in, line) || TransferCommand(verb, in)) {
        } else if (verb == "send") {
            std::string user, hex;
            int code = 0;
            std::string body;
            if (!(in >> user >> code >> hex) || !FromHex(hex, body)) {
                Say("error " + line);
                return;
            }
            m_proxy->SendToUser.Start(user, code, MemStream(body.data(), static_cast<unsigned>(body.size())), this,
                                      &Driver::OnSent);
        } else if (verb == "announce-port") {
            uint32_t port = 0;
            if (!(in >> port)) {
                Say("error " + line);
                return;
            }
            MemStream payload;
            WriteValue(payload, port);
            m_messenger->Send(PeerConnector::SM_SET_WAIT_PORT, payload);
            Say("announced " + std::to_string(port));
        } else if (verb == "address") {
            std::string user;
            if (!(in >> user)) {
                Say("error " + line);
                return;
            }
            // Asked of the server, whatever is cached.
            m_addresses->ForgetAddress(user);
            RCPtr<GetAddressProcess> request = m_addresses->GetAddress(user);
            m_addressRequests.push_back(request);
            request->Finished.Connect(this, &Driver::OnAddress);
            request->Start();
        } else if (verb == "share") {
            const std::string folder = line.substr(line.find(' ') + 1);
            m_sharing = true;
            if (!m_shares->ScanFolder(folder, 0, true))
                Say("share-failed " + ToHex(folder));
        } else if (verb == "search") {
            std::string hex, text;
            if (!(in >> hex) || !FromHex(hex, text)) {
                Say("error " + line);
                return;
            }
            const uint32_t token = m_search->Search(text);
            m_search->SearchResults.Connect(this, &Driver::OnSearchResults, token);
            Say("searched " + std::to_string(token) + " " + ToHex(text));
        } else if (verb == "browse") {
            std::string user;
            if (!(in >> user)) {
                Say("error " + line);
                return;
            }
            m_shares->ShareListReceived.Connect(this, &Driver::OnShareList, user);
            m_shares->ShareListFailed.Connect(this, &Driver::OnShareListFailed, user);
            m_shares->m_shareListRequest.Start(user);
        } else if (verb == "quit") {
            m_app.RequestQuit();
        } else if (!verb.empty()) {
            Say("error " + line);
        }
    }

private:
    CPumpApp &m_app;
    VarnClient m_client;
    // The client's managers the commands use.
    ServerMessenger *m_messenger = nullptr;
    LoginManager *m_login = nullptr;
    UserAddressManager *m_addresses = nullptr;
    PeerConnector *m_peers = nullptr;
    PeerProxy *m_proxy = nullptr;
    DistributionManager *m_distribution = nullptr;
    FileSharingManager *m_shares = nullptr;
    SearchManager *m_search = nullptr;
    MessagingManager *m_messaging = nullptr;
    IgnoreManager *m_ignores = nullptr;
    ChatroomManager *m_rooms = nullptr;
    UserInfoManager *m_info = nullptr;
    RecommendManager *m_interests = nullptr;
    FileTransferManager *m_engine = nullptr;
    QueueManager *m_transferQueue = nullptr;

    bool m_sharing = false;
    std::string m_reportedParent;
    static constexpr uint32_t kSearchCode = 49;
    std::vector<std::unique_ptr<CodeWatcher>> m_watchers;
    std::vector<RCPtr<GetAddressProcess>> m_addressRequests;
    ServerWatcher m_roomLines{ChatroomManager::SM_SAY_CHATROOM};
    ServerWatcher m_privateMessages{MessagingManager::SM_MESSAGE_USER};
    std::string m_folder;
    std::string m_room;
    std::string m_infoUser;
    std::string m_interestsUser;
    std::unique_ptr<TransferReporter> m_transferReports;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <user> <password> [code ...]\n", argv[0]);
        return 2;
    }
    // This program runs only where nothing may reach a router.
    if (!std::getenv("MARLPINE_NO_PORT_MAPPING")) {
        std::fprintf(stderr, "MARLPINE_NO_PORT_MAPPING must be set\n");
        return 2;
    }
    UPnPPortMapper::SetDiscoveryFactory([] { return std::unique_ptr<UPnPDiscovery>(); });

    char pattern[] = "/tmp/classic-peer-driver-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }

    int result = 0;
    {
        CPumpApp app;
        auto *events = static_cast<plat::HeadlessEventSource *>(app.GetEventSource());
        auto driver = std::make_unique<Driver>(app, folder);
        for (int i = 3; i < argc; ++i)
            driver->Watch(std::atoi(argv[i]));
        driver->Start(argv[1], argv[2]);

        // stdin is read on a thread of its own; every line runs on the
        // window thread. The end of stdin ends the program.
        Driver *target = driver.get();
        std::thread reader([events, target, &app] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard<std::mutex> lock(g_readerMutex);
                if (!g_running)
                    return;
                events->PostTask([target, line] { target->Command(line); });
            }
            std::lock_guard<std::mutex> lock(g_readerMutex);
            if (g_running)
                app.RequestQuit();
        });
        reader.detach();
        result = app.Run();
        {
            std::lock_guard<std::mutex> lock(g_readerMutex);
            g_running = false;
        }

        // The client saved and took itself down when the loop ended, as at
        // the program's quit; its components posted the deletion of their
        // threads on the pump. Each further run of the pump ends after one
        // pass; a pass ends after a short time, so more run while calls
        // wait.
        ThreadPump *pump = app.GetPump();
        PassEnd passEnd(pump);
        auto drain = [pump, &passEnd] {
            for (int pass = 0; pass < 20 || (pass < 1000 && pump->HasPendingCalls()); ++pass) {
                pump->AddLoopCall(new member_call0<PassEnd>(&passEnd, &PassEnd::Stop));
                pump->Run(false);
            }
        };
        drain();
        driver.reset();
        drain();
        SetApplicationPump(nullptr);
    }
    const std::string remove = std::string("rm -rf '") + folder + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", folder);
    std::fflush(stdout);
    // The stdin reader may still wait for a line; the end of the process
    // ends it.
    return result;
}
