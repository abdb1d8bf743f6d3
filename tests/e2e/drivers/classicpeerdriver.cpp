// classic-peer-driver: the classic client's network layer without windows,
// logged in at a central server and steered line by line from stdin, so that
// a test in another process can exchange peer messages with it.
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
//   user-share <user> <count>             a shared-file list received, then
//   user-share-folder <user> <hex folder> <count>
//   user-share-failed <user>              a list that could not be decoded
#include "connector.h"
#include "distributionmanager.h"
#include "functor.h"
#include "loginmanager.h"
#include "memstream.h"
#include "messagesocket.h"
#include "overlappedsocketmanager.h"
#include "peerconnector.h"
#include "peerproxy.h"
#include "persistencemanager.h"
#include "pumpapp.h"
#include "servermessenger.h"
#include "stream.h"
#include "threadpump.h"
#include "upnpportmapper.h"
#include "useraddressmanager.h"
#include "userstatusmanager.h"

#include "classic/core/paths.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include "platform/headlesseventsource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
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

// Reports every message of one code.
class CodeWatcher : public Weakable
{
public:
    explicit CodeWatcher(int code) : m_code(code) {}
    void OnMessage(std::string user, MemStream &body)
    {
        std::string bytes(body.GetRemaining(), '\0');
        if (!bytes.empty())
            body.Read(&bytes[0], static_cast<unsigned>(bytes.size()));
        Say("peer-message " + user + " " + std::to_string(m_code) + " " + ToHex(bytes));
    }

private:
    int m_code;
};

// Ends a run of the pump after its pass.
class PassEnd : public Weakable
{
public:
    explicit PassEnd(ThreadPump *pump) : m_pump(pump) {}
    void Stop() { m_pump->RequestStop(); }

private:
    ThreadPump *m_pump;
};

class Driver : public Weakable
{
public:
    Driver(CPumpApp &app, const std::string &folder)
        : m_app(app), m_persistence(folder)
    {
        m_peers.SetBindAddress(kLoopbackAddress);
        // A port the system picks, on the loopback only.
        m_peers.SetListenFunction([this](uint16_t) { return m_connector.Listen(0, kLoopbackAddress); });
        m_login.StateChanged.Connect(this, &Driver::OnState);
        StartDNet();
        m_shares.IndexingFinished.Connect(this, &Driver::OnIndexed);
    }
    ~Driver() override
    {
        for (auto &watcher : m_watchers)
            watcher.reset();
    }

    void Watch(int code)
    {
        m_watchers.emplace_back(new CodeWatcher(code));
        m_proxy.MessageReceived.Connect(m_watchers.back().get(), &CodeWatcher::OnMessage, code);
    }

    void Start(const std::string &user, const std::string &password)
    {
        m_persistence.LoadAll();
        m_peers.Start();
        Say("listening " + std::to_string(m_peers.GetListenPort()));
        m_login.SetUserName(user);
        m_login.SetPassword(password);
        m_login.Login();
    }

    // The manager has no event for an adopted parent: it is looked at often.
    void StartDNet()
    {
        m_distribution.DistributedMessageReceived.Connect(this, &Driver::OnDistributedSearch, kSearchCode);
        if (ThreadPump *pump = GetApplicationPump())
            pump->Schedule(new member_call0<Driver>(this, &Driver::CheckParent), 50, true);
    }

    void CheckParent()
    {
        const std::string &parent = m_distribution.GetParentUser();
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
        if (!m_sharing || m_shares.IsIndexing())
            return;
        m_sharing = false;
        size_t files = 0;
        for (const auto &folder : m_shares.GetFolderIndex())
            files += folder.second.files.size();
        Say("shared " + std::to_string(files));
    }

    void OnSearchResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool, int, int)
    {
        Say("search-result " + user + " " + std::to_string(token) + " " + std::to_string(files.size()));
        std::map<std::string, int> folders;
        for (const FileInfo &file : files)
            ++folders[GetParentFolder(file.name)];
        for (const auto &folder : folders)
            Say("search-result-folder " + user + " " + std::to_string(token) + " " + ToHex(folder.first) + " " +
                std::to_string(folder.second));
    }

    void OnShareList(std::string user)
    {
        const FolderListing *listing = m_shares.GetReceivedFileList();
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

    void Command(const std::string &line)
    {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "send") {
            std::string user, hex;
            int code = 0;
            std::string body;
            if (!(in >> user >> code >> hex) || !FromHex(hex, body)) {
                Say("error " + line);
                return;
            }
            m_proxy.SendToUser.Start(user, code, MemStream(body.data(), static_cast<unsigned>(body.size())), this,
                                     &Driver::OnSent);
        } else if (verb == "announce-port") {
            uint32_t port = 0;
            if (!(in >> port)) {
                Say("error " + line);
                return;
            }
            MemStream payload;
            WriteValue(payload, port);
            m_messenger.Send(PeerConnector::SM_SET_WAIT_PORT, payload);
            Say("announced " + std::to_string(port));
        } else if (verb == "address") {
            std::string user;
            if (!(in >> user)) {
                Say("error " + line);
                return;
            }
            // Asked of the server, whatever is cached.
            m_addresses.ForgetAddress(user);
            RCPtr<GetAddressProcess> request = m_addresses.GetAddress(user);
            m_addressRequests.push_back(request);
            request->Finished.Connect(this, &Driver::OnAddress);
            request->Start();
        } else if (verb == "share") {
            const std::string folder = line.substr(line.find(' ') + 1);
            m_sharing = true;
            if (!m_shares.ScanFolder(folder, 0, true))
                Say("share-failed " + ToHex(folder));
        } else if (verb == "search") {
            std::string hex, text;
            if (!(in >> hex) || !FromHex(hex, text)) {
                Say("error " + line);
                return;
            }
            const uint32_t token = m_search.Search(text);
            m_search.SearchResults.Connect(this, &Driver::OnSearchResults, token);
            Say("searched " + std::to_string(token) + " " + ToHex(text));
        } else if (verb == "browse") {
            std::string user;
            if (!(in >> user)) {
                Say("error " + line);
                return;
            }
            m_shares.ShareListReceived.Connect(this, &Driver::OnShareList, user);
            m_shares.ShareListFailed.Connect(this, &Driver::OnShareListFailed, user);
            m_shares.m_shareListRequest.Start(user);
        } else if (verb == "quit") {
            m_app.RequestQuit();
        } else if (!verb.empty()) {
            Say("error " + line);
        }
    }

private:
    CPumpApp &m_app;
    PersistenceManager m_persistence;
    ServerMessenger m_messenger;
    Connector m_connector;
    LoginManager m_login;
    UserAddressManager m_addresses;
    UserStatusManager m_statuses;
    PeerConnector m_peers;
    PeerProxy m_proxy;
    DistributionManager m_distribution;
    // The sharing side, made after the peer layer and the distributed
    // network whose messages it follows.
    FileAttributeManager m_attributes;
    StringAttributeTranslator m_translator;
    MP3AttributeExtractor m_mp3;
    FileSharingManager m_shares;
    SearchManager m_search;
    bool m_sharing = false;
    std::string m_reportedParent;
    static constexpr uint32_t kSearchCode = 49;
    std::vector<std::unique_ptr<CodeWatcher>> m_watchers;
    std::vector<RCPtr<GetAddressProcess>> m_addressRequests;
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
    UPnPPortMapper::SetControlPointFactory([] { return std::unique_ptr<UPnPControlPoint>(); });

    char pattern[] = "/tmp/classic-peer-driver-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }

    int result = 0;
    {
        CPumpApp app;
        SetApplicationPump(app.GetPump());
        auto sockets = std::make_unique<OverlappedSocketManager>();
        if (!sockets->Initialize()) {
            std::fprintf(stderr, "socket manager failed to start\n");
            return 1;
        }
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

        // Connections own themselves and go on the pump once closed; the
        // components post the deletion of their threads there too. Each
        // further run of the pump ends after one pass.
        ThreadPump *pump = app.GetPump();
        PassEnd passEnd(pump);
        auto drain = [pump, &passEnd] {
            for (int pass = 0; pass < 20; ++pass) {
                pump->AddLoopCall(new member_call0<PassEnd>(&passEnd, &PassEnd::Stop));
                pump->Run(false);
            }
        };
        for (MessageSocket *socket : std::set<MessageSocket *>(MessageSocket::GetRegistry()))
            if (socket->IsOpen())
                socket->Close();
        drain();
        driver.reset();
        drain();
        sockets.reset();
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
