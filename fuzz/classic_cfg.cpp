// The classic client's settings files ("K.cfg" in the data folder), read the
// way start-up reads them: through the persistence manager into the
// component registered under the key. Each input: one byte choosing the
// file ("login" or "port"), then the file's bytes. Set up once: the manager
// over a scratch folder and the components that own the files.
#include "fuzz/fuzzsupport.h"

#include "classic/core/persistencemanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/files.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

struct Harness {
    std::string folder = fuzz::ScratchFolder() + "/cfg";
    PersistenceManager* persistence;
    LoginManager* login;
    PeerConnector* connector;

    Harness()
    {
        mkdir(folder.c_str(), 0700);
        persistence = new PersistenceManager(folder);
        login = new LoginManager;
        connector = new PeerConnector;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    if (size < 1)
        return 0;
    const bool port = data[0] & 1;
    const std::string key = port ? PeerConnector::kPersistenceKey : LoginManager::kPersistenceKey;
    h->Put(key, data + 1, size - 1);
    if (port)
        h->persistence->Load(key, h->connector);
    else
        h->persistence->Load(key, h->login);
    return 0;
}
