// The Qt client's import of the classic client's user list file: each input
// is the file, written to a scratch file and taken in by ImportUserList into
// a store that holds the client's types. The store is set up once; the
// users and list entries an import added stay for the next few hundred
// inputs (so a later file meets names already on the list, as a second
// import would) and are then removed.
#include "fuzz/fuzzsupport.h"
#include "fuzz/qtfuzzsupport.h"

#include "qtclient/forms/users/userlistimport.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/type.h"

#include <QFile>
#include <QString>

#include <memory>

namespace {

struct Harness {
    QString path = QString::fromStdString(fuzz::ScratchFolder()) + QStringLiteral("/hotlist.cfg");
    std::unique_ptr<ScopedDataStore> store;
    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    int inputsSinceClear = 0;

    Harness()
    {
        fuzz::ApplicationWithoutTimers();
        fuzz::FreshStoreAndServer(store, saver, server);
    }

    void ClearList()
    {
        DataStore& data = DataStore::Instance();
        data.GetType("in_user_list").RemoveAllItems();
        data.GetType("user").RemoveAllItems();
        inputsSinceClear = 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    {
        QFile file(h->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ImportUserList(h->path);
    if (++h->inputsSinceClear > 256)
        h->ClearList();
    return 0;
}
