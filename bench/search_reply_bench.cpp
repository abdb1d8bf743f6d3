// One search reply of many records answering a search of MarlpineQt, read as
// the peer layer reads it (expanded, decoded, handed to the shares manager)
// and shown in the search window's tab, as in the program: the replies are
// of 16,384 to 131,072 records, each of distinct paths and of copies of one
// path (each copy a byte on the wire), against the default limit of 10,000
// results a search. Reported beside their goals: the results the search
// keeps, the window thread's time (the reply read, stored and shown, and the
// tab sorted once), the growth of the resident memory that stays after the
// reply and at its peak while it is read, and how the time grows with the
// reply.
#include "bench/benchsupport.h"
#include "bench/qtclientbenchsupport.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/peer/peermessagereader.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QtEndian>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::ThreadCpuMs;

constexpr int kLimit = 10000;
constexpr int kLargest = 131072;
// The window thread's time of the largest reply beside that of one half its
// size (its CPU time: the wall clock also counts what other programs take).
constexpr double kGoalGrowth = 2.5;
// What stays after the largest reply beside what stays after a reply of
// exactly the limit's results.
constexpr double kGoalKeptRatio = 1.25;
constexpr double kGoalKeptSlackMiB = 4;

// The peak resident memory since the last reset, in MiB.
double PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void PutU8(std::string& bytes, quint8 value)
{
    bytes += char(value);
}

void PutU64(std::string& bytes, quint64 value)
{
    bench::PutU32(bytes, quint32(value));
    bench::PutU32(bytes, quint32(value >> 32));
}

// The reply as a peer sends it after its code: the sender, the token, the
// records, the free slot, speed and queue, an empty attribute table and no
// locked records, compressed. Copies are records of code 0 after the first.
std::string Reply(const std::string& user, quint32 token, int records, bool copies)
{
    std::string body;
    bench::PutString(body, user);
    bench::PutU32(body, token);
    bench::PutU32(body, quint32(records));
    for (int i = 0; i < records; ++i) {
        if (copies && i > 0) {
            PutU8(body, 0);
            continue;
        }
        const std::string name = copies ? std::string("@@abcde\\Music\\Album\\cobalt track.mp3")
                                        : "@@abcde\\Music\\Album " + std::to_string(i / 100) + "\\cobalt track " +
                                              std::to_string(i) + ".mp3";
        PutU8(body, 1);
        bench::PutString(body, name);
        PutU64(body, 4000000 + quint64(i));
        bench::PutString(body, std::string("mp3"));
        bench::PutU32(body, 1);
        bench::PutU32(body, 0);
        bench::PutU32(body, 320);
    }
    PutU8(body, 1);
    bench::PutU32(body, 50000);
    bench::PutU32(body, 0);
    bench::PutU32(body, 0);
    bench::PutU32(body, 0);
    uLongf size = compressBound(uLong(body.size()));
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&compressed[0]), &size, reinterpret_cast<const Bytef*>(body.data()),
              uLong(body.size()), Z_DEFAULT_COMPRESSION);
    compressed.resize(size);
    return compressed;
}

// The messenger's answers to list requests: none come here.
class NoLists : public PeerMessageReader::ListReplies {
public:
    bool CanListShares() const override { return false; }
    MemStream SharedFileList(const QString&) override { return MemStream(); }
    bool ListReplyInFlight(const QString&) override { return false; }
    void SendListReply(const QString&, const MemStream&) override {}
};

struct Figures {
    int records = 0;
    qint64 kept = 0;
    double ms = 0;
    double cpuMs = 0;
    double keptMiB = 0;
    double peakMiB = 0;
    int wireBytes = 0;
};

// The client's components as the program wires them for a search reply.
class Client {
public:
    Client()
    {
        DeclareSettingTypes(DataStore::Instance());
        m_saver = std::make_unique<DataSaver>(1);
        bench::StopPeriodicTimers();
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        SetGlobalSetting("username", "me");
        SetGlobalSetting("max_results_per_search_enabled", "yes");
        SetGlobalSetting("max_results_per_search", QString::number(kLimit));
        SetGlobalSetting("show_private_search_results", "yes");
        m_peer = std::make_unique<PeerMessenger>(m_admission, m_frameBudget);
        m_peer->SetListenAddress(QHostAddress::LocalHost);
        m_shares = std::make_unique<SharedFoldersManager>();
        QObject::connect(m_peer.get(), &PeerMessenger::ReceivedSearchResults, m_shares.get(),
                         &SharedFoldersManager::onReceivedSearchResults);
        m_form = std::make_unique<SearchForm>();
        m_form->Initialize();
        m_form->resize(1000, 700);
        m_form->show();
        m_reader = std::make_unique<PeerMessageReader>(*m_peer, m_lists);
    }

    // A search from the search window answered by one reply of that many
    // records; the tab is closed afterwards.
    Figures Answer(int records, bool copies)
    {
        QString text = QStringLiteral("cobalt");
        const quint32 token = m_server->StartFileSearch(text);
        SearchResultsForm* tab = m_form->AddResultsTab(token, text, SearchForm::FileSearch);
        const std::string reply = Reply("mallory", token, records, copies);
        QCoreApplication::processEvents();

        Figures figures;
        figures.records = records;
        figures.wireBytes = int(reply.size()) + 4;
        const double before = bench::ResidentMiB();
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        {
            MemStream message;
            message.write(reply.data(), int(reply.size()));
            m_reader->Dispatch(QStringLiteral("mallory"), 9, message);
        }
        tab->Sort();
        figures.cpuMs = ThreadCpuMs() - cpuStart;
        figures.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        figures.peakMiB = PeakMiB() - before;
        figures.keptMiB = bench::ResidentMiB() - before;
        const Item request = DataStore::Instance()["search_request"].FindItem(ItemKey(token));
        figures.kept = ItemSet::CountRelated(request.Related("search_results"), "search_result");

        m_form->onTabCloseRequested(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return figures;
    }

private:
    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<Server> m_server;
    PeerAdmission m_admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget m_frameBudget;
    std::unique_ptr<PeerMessenger> m_peer;
    std::unique_ptr<SharedFoldersManager> m_shares;
    std::unique_ptr<SearchForm> m_form;
    NoLists m_lists;
    std::unique_ptr<PeerMessageReader> m_reader;
};

void Print(const char* what, const Figures& f)
{
    std::printf("%-22s %8d %9d %10d %10.0f %10.0f %9.1f %9.1f\n", what, f.records, f.wireBytes, int(f.kept), f.ms,
                f.cpuMs, f.keptMiB, f.peakMiB);
}

bool Run()
{
    Client client;
    // One reply first, so that what is made once (fonts, caches) is not
    // counted against the replies measured.
    client.Answer(1000, false);
    const Figures limit = client.Answer(kLimit, false);

    std::printf("One search reply answering MarlpineQt's search (limit %d results a search)\n\n", kLimit);
    std::printf("%-22s %8s %9s %10s %10s %10s %9s %9s\n", "reply", "records", "wire B", "kept", "ms", "thread ms",
                "kept MiB", "peak MiB");
    Print("distinct, the limit", limit);
    std::vector<Figures> distinct;
    std::vector<Figures> copies;
    for (int records = kLargest / 8; records <= kLargest; records *= 2) {
        distinct.push_back(client.Answer(records, false));
        Print("distinct paths", distinct.back());
    }
    for (int records = kLargest / 8; records <= kLargest; records *= 2) {
        copies.push_back(client.Answer(records, true));
        Print("copies of one path", copies.back());
    }

    bool met = true;
    std::printf("\nGoals:\n");
    for (const auto* series : {&distinct, &copies}) {
        const char* what = series == &distinct ? "distinct paths" : "copies of one path";
        const Figures& largest = series->back();
        const Figures& half = (*series)[series->size() - 2];
        const double growth = largest.cpuMs / qMax(half.cpuMs, 1.0);
        const bool keptOk = largest.kept <= kLimit;
        const bool linear = growth <= kGoalGrowth;
        const double keptGoal = limit.keptMiB * kGoalKeptRatio + kGoalKeptSlackMiB;
        const bool memoryOk = largest.keptMiB <= keptGoal;
        std::printf("  %-18s kept %6d results (goal: at most %d)                  %s\n", what, int(largest.kept),
                    kLimit, keptOk ? "met" : "MISSED");
        std::printf("  %-18s %d records take %.2fx the thread time of %d (goal: linear, at most %.1fx)  %s\n", what,
                    largest.records, growth, half.records, kGoalGrowth, linear ? "met" : "MISSED");
        std::printf("  %-18s %.1f MiB stay after %d records (goal: at most %.1f MiB, bounded by the limit)  %s\n", what,
                    largest.keptMiB, largest.records, keptGoal, memoryOk ? "met" : "MISSED");
        met = met && keptOk && linear && memoryOk;
    }
    std::printf("  (peak: the records decoded by the peer layer before the shares take them; not bounded by the "
                "limit)\n");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    QApplication app(argc, argv);
    const bool met = Run();
    std::printf("\n%s\n", met ? "all goals met" : "some goals missed");
    return 0;
}
