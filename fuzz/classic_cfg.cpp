// The classic client's settings files ("K.cfg" in the data folder), read the
// way start-up reads them: through the persistence manager into the
// component registered under the key. Each input: one byte choosing the
// file (kFiles below), then the file's bytes. Set up once: the manager over
// a scratch folder and the components that own the files; each registers
// its own key, so a new saved file is one more line in kFiles.
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/files.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/serverlink.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// The owners of the files, created once, in the order the client creates
// them; each registers its file with the persistence manager.
struct Owners {
    LoginManager login;
    PeerConnector connector;
    AutoAwaySetter autoAway;
    IgnoreManager ignores;
    ChatroomManager rooms;
    RecommendManager interests;
    RoomTickerManager tickers;
    UserListManager userList;
    UserNoteManager notes;
    UserInfoManager info;
};

// Every saved file of the client's own.
const std::pair<const char*, Persistent* (*)(Owners&)> kFiles[] = {
    {LoginManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.login; }},
    {PeerConnector::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.connector; }},
    {AutoAwaySetter::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.autoAway; }},
    {IgnoreManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.ignores; }},
    {ChatroomManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.rooms; }},
    {RecommendManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.interests; }},
    {RoomTickerManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.tickers; }},
    {UserListManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.userList; }},
    {UserNoteManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.notes; }},
    {UserInfoManager::kPersistenceKey, [](Owners& o) -> Persistent* { return &o.info; }},
};

struct Harness {
    std::string folder = fuzz::ScratchFolder() + "/cfg";
    PersistenceManager* persistence;
    Owners* owners;

    Harness()
    {
        mkdir(folder.c_str(), 0700);
        // What the owners would send to the server goes nowhere.
        social::SetServerSendHook([](uint32_t, const MemStream&) { return true; });
        persistence = new PersistenceManager(folder);
        owners = new Owners;
    }

    void Put(const std::string& key, const uint8_t* data, size_t size)
    {
        const std::string path = plat::ToNativePath(persistence->GetFilePath(key));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    if (size < 1)
        return 0;
    const auto& file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
    h->Put(file.first, data + 1, size - 1);
    h->persistence->Load(file.first, file.second(*h->owners));
    return 0;
}
