// MarlpineQt's upload queue at the strangers' bound while a peer asks it for
// one file under a new made-up name each time: the client as the program
// puts it together (Client), logged in at the local central server, which
// says nobody has those names, so each of them counts as offline and each
// request finds room by pushing out the oldest upload of such a name.
//
// The strangers' share is first filled by 5,000 made-up names, one upload
// each; 10,000 more names then ask, one after the other, each 1,000 bytes
// long, and then 10,000 more again. Figures, after the fill and after each
// 10,000, each after the client's five-minute clean-up: the client's heap in
// use, its user items, and the users it would ask the server to report again
// at its next log-in. Goal: no more users are kept or followed than the
// uploads waiting hold, and the second 10,000 names leave the heap under
// 1 MiB larger than the first did (the first may leave the store room it
// keeps for the values that many requests leave between two clean-ups, the
// same for names of any length).
#include "bench/benchsupport.h"
#include "qtclient/app/client.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "tests/support/qttestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <malloc.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFill = 5000;
constexpr int kNames = 10000;
constexpr int kNameBytes = 1000;
constexpr int kBatch = 50;
constexpr int kWaitMs = 120000;

struct Figures {
    double heapMiB = -1;
    int users = 0;
    int followed = 0;
    int queued = 0;
};
Figures g_filled;
Figures g_after[2];
double g_msPerName = -1;

double HeapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) / (1024.0 * 1024.0);
}

// After the client's five-minute clean-up, which lets go of the values no
// item refers to any more.
Figures Measure(Client& client)
{
    client.everyFiveMinutes();
    DataStore& store = DataStore::Instance();
    Figures figures;
    figures.heapMiB = HeapInUseMiB();
    figures.users = store["user"].ItemCount();
    figures.followed = ItemSet::HavingRelated(store["user"].AllItems(), "is_tracked").Size();
    figures.queued = store["upload_entry"].ItemCount();
    return figures;
}

std::string MadeUpName(const char* kind, int n)
{
    std::string name = std::string(kind) + "-" + std::to_string(n) + "-";
    name.resize(kNameBytes, 'x');
    return name;
}

// Peers asking, a batch at a time, each under its own name, for the file;
// waits until the client has queued each. False when one was not queued.
bool AskUnderNames(quint16 port, const std::string& file, const char* kind, int count)
{
    Type& users = DataStore::Instance()["user"];
    for (int first = 0; first < count; first += kBatch) {
        std::vector<int> sockets;
        std::vector<QString> names;
        for (int n = first; n < std::min(count, first + kBatch); ++n) {
            const std::string name = MadeUpName(kind, n);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return false;
            std::string request;
            bench::PutU32(request, 43);
            bench::PutString(request, file);
            const std::string bytes = bench::FramedPeerInit(name, "P") + bench::FrameOf(request);
            if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
                return false;
            sockets.push_back(fd);
            names.push_back(QString::fromStdString(name));
        }
        const bool queued = qttest::WaitUntil(
            [&] {
                for (const QString& name : names) {
                    const Item user = users.FindItem(name);
                    if (!user || !user.Has("upload_entry"))
                        return false;
                }
                return true;
            },
            kWaitMs);
        for (int fd : sockets)
            ::close(fd);
        if (!queued)
            return false;
    }
    return true;
}

// Lets the client answer and tidy up (its five-second housekeeping among
// it) until the server has answered about the last name.
void Settle(const QString& last)
{
    Type& users = DataStore::Instance()["user"];
    qttest::WaitUntil(
        [&] {
            const Item user = users.FindItem(last);
            return user && user.Has("is_offline");
        },
        kWaitMs);
    QElapsedTimer settled;
    settled.start();
    qttest::WaitUntil([&] { return settled.elapsed() > 6000; }, 10000);
}

void BM_MadeUpStrangersAtTheBound(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
        qttest::LocalServerProcess server{QStringLiteral(MARLPINE_BENCH_LOCALSERVER)};
        const quint16 serverPort = server.Start(0, {"--quiet"}, kWaitMs);
        if (serverPort == 0) {
            state.SkipWithError("no local server");
            return;
        }
        QTcpServer plain;
        QTcpServer obfuscated;
        plain.listen(QHostAddress::LocalHost, 0);
        obfuscated.listen(QHostAddress::LocalHost, 0);
        const quint16 port = plain.serverPort();
        const QByteArray obfuscatedPort = QByteArray::number(obfuscated.serverPort());
        plain.close();
        obfuscated.close();
        const QString copies = DataSaver::CopyFolder(ClientDataLocation(), 1);
        QDir().mkpath(copies);
        QFile seed(copies + "/marlpine-client.dat.1000");
        seed.open(QIODevice::WriteOnly);
        seed.write(qttest::ClientDataWithSettings({{"username", "alice"},
                                                   {"password", "alicepw"},
                                                   {"server_port", QByteArray::number(serverPort)},
                                                   {"listening_port", QByteArray::number(port)},
                                                   {"obfuscated_listening_port", obfuscatedPort},
                                                   {"enable_listening_ports", "yes"},
                                                   {"use_upnp", "no"},
                                                   {"use_natpmp", "no"},
                                                   {"upload_slots", "1"},
                                                   {"immediately_upload_small_files_enabled", "no"}}));
        seed.close();

        Client client;
        client.Start();
        if (!qttest::WaitUntil([&] { return client.server()->IsLoggedIn(); }, kWaitMs)) {
            state.SkipWithError("not logged in");
            return;
        }
        const QString folder = home.filePath("share");
        QDir().mkpath(folder);
        QFile song(folder + "/song.mp3");
        song.open(QIODevice::WriteOnly);
        song.write(QByteArray(200 * 1024, 's'));
        song.close();
        SharedFoldersManager* shares = client.sharesManager();
        shares->AddSharedFolder(folder).Ensure("shared_public");
        qttest::WaitUntil([&] { return !shares->IsScanning() && shares->SharedFileCount() == 1; }, kWaitMs);
        const std::string file =
            shares->VirtualFilePath(ItemSet::AllOfType("shared_file").First()).toUtf8().toStdString();

        if (!AskUnderNames(port, file, "filler", kFill)) {
            state.SkipWithError("a name of the fill was not queued");
            return;
        }
        Settle(QString::fromStdString(MadeUpName("filler", kFill - 1)));
        g_filled = Measure(client);

        for (int round = 0; round < 2; ++round) {
            const char* kind = round == 0 ? "made-up" : "made-up-again";
            QElapsedTimer clock;
            clock.start();
            if (!AskUnderNames(port, file, kind, kNames)) {
                state.SkipWithError("a made-up name was not queued");
                return;
            }
            g_msPerName = double(clock.elapsed()) / kNames;
            Settle(QString::fromStdString(MadeUpName(kind, kNames - 1)));
            g_after[round] = Measure(client);
        }
        client.Shutdown();
    }
}
BENCHMARK(BM_MadeUpStrangersAtTheBound)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    qputenv("MARLPINE_SERVER_HOST", "127.0.0.1");
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        result = bench::RunBenchmarks(&argc, argv) ? 0 : 1;
    }
    if (g_filled.heapMiB >= 0 && g_after[1].heapMiB >= 0) {
        std::printf("strangers' share filled by %d made-up names: heap in use %.1f MiB, %d users, %d followed, "
                    "%d uploads waiting\n",
                    kFill, g_filled.heapMiB, g_filled.users, g_filled.followed, g_filled.queued);
        for (int round = 0; round < 2; ++round) {
            const Figures& after = g_after[round];
            std::printf("after %d more made-up names of %d bytes at the bound: heap in use %.1f MiB (%+.1f MiB), %d "
                        "users, %d followed again at the next log-in, %d uploads waiting (goal: no more users kept "
                        "or followed than uploads wait)\n",
                        (round + 1) * kNames, kNameBytes, after.heapMiB, after.heapMiB - g_filled.heapMiB, after.users,
                        after.followed, after.queued);
        }
        std::printf("the second %d made-up names (%.2f ms each): the heap %+.1f MiB (goal: under 1 MiB more)\n", kNames,
                    g_msPerName, g_after[1].heapMiB - g_after[0].heapMiB);
    }
    return result;
}
