// The Qt client's data file, read as an import reads it (and as start-up
// reads its newest copy): the layout of version 0 or 1 into a store that
// holds the client's persistent types. Each input: one byte choosing the
// version (bit 0), then the file's bytes, written to a scratch file, checked
// by DataSaver::IsReadable (an import's first look at a file) and read by
// DataSaver::Read whatever the check said (start-up reads without it). The store is made afresh every few hundred
// inputs: a read changes it only once the whole file was read, so what earlier inputs loaded is items a later file may
// find there, as a second import would.
#include "fuzz/fuzzsupport.h"
#include "fuzz/qtfuzzsupport.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QFile>
#include <QString>

#include <memory>

namespace {

struct Harness {
    QString path = QString::fromStdString(fuzz::ScratchFolder()) + QStringLiteral("/client.dat");
    std::unique_ptr<Server> server;
    std::unique_ptr<ScopedDataStore> store;
    std::unique_ptr<DataSaver> saver;
    int inputsSinceRebuild = 0;

    Harness()
    {
        fuzz::ApplicationWithoutTimers();
        server = std::make_unique<Server>();
    }

    // The persistent types as the client declares them before loading.
    void FreshStore()
    {
        fuzz::FreshStore(store, saver);
        server->RegisterItemTypes();
        inputsSinceRebuild = 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness* h = new Harness;
    if (size < 1)
        return 0;
    {
        QFile file(h->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    if (!h->store || ++h->inputsSinceRebuild > 256)
        h->FreshStore();
    h->saver->IsReadable(h->path, data[0] & 1);
    h->saver->Read(h->path, data[0] & 1);
    return 0;
}
