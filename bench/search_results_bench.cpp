// The search results tab of the Qt client at 100,000 results from 1,000
// users (100 files each, in 10 folders): the replies inserted as they arrive
// (one batch per user) and sorted once, and a filter applied to the full
// tab, for the grouped tree and the flat list.
#include "bench/qtclientbenchsupport.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The three counts give 1,000 × 10 × 10 = 100,000 results, the same product reported as the
// results counter of the insert benchmark.
constexpr int kUsers = 1000;
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 10;

// One client's components and the stored replies of one search.
struct Fixture {
    // The store's setting types are declared and the server's item types registered before the
    // search starts, since the request is then found in the store by its token.
    Fixture()
    {
        DeclareSettingTypes(DataStore::Instance());
        saver = std::make_unique<DataSaver>(1);
        bench::StopPeriodicTimers();
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        SetGlobalSetting("username", "me");
        peer = std::make_unique<PeerMessenger>(admission, frameBudget);
        peer->SetListenAddress(QHostAddress::LocalHost);
        shares = std::make_unique<SharedFoldersManager>();
        SearchForm::DeclareTypes();
        form = std::make_unique<SearchForm>();
        form->Initialize();

        QString text = QStringLiteral("cobalt");
        token = server->StartFileSearch(text);
        DataStore& store = DataStore::Instance();
        const Item request = store["search_request"].FindItem(ItemKey(token));
        for (int u = 0; u < kUsers; ++u) {
            const QString user = QStringLiteral("user%1").arg(u);
            // Each user gets one reply item holding 100 results, which the tab later takes as one
            // batch.
            const Item reply = store["search_results"].NewItem();
            for (int f = 0; f < kFolders; ++f) {
                for (int n = 0; n < kFilesPerFolder; ++n) {
                    FileInfo record;
                    // The folder number fills %1, the file number %2 and the style %3, so f = 3, n
                    // = 4 gives "Album 3\4 cobalt track live.mp3": odd folders are live and even
                    // ones studio, and the two filters each match a part of the tab.
                    record.m_name = QStringLiteral("@@abcde\\Music\\Album %1\\%2 cobalt track %3.mp3")
                                        .arg(f)
                                        .arg(n)
                                        .arg(f % 2 ? "live" : "studio")
                                        .toStdString();
                    // Sizes run from 1,000,000 for n = 0 to 10,000,000 for n = 9.
                    record.m_size = 1000000 * (1 + n);
                    // Attribute 0 takes values 128 to 320 in steps of 32, repeating every 7 files:
                    // n = 9 gives 128 + 32 × 2 = 192.
                    record.m_attributes.m_attributes.emplace_back(0, 128 + 32 * (n % 7));
                    reply.Relate(shares->CreateSearchResult(record, user, request, Item()));
                }
            }
            reply.Relate(request);
            reply.Relate(store["user"].GetItem(user));
            // Every third user (u % 3 == 0) is marked unavailable; speed and queue cycle over 97
            // and 11 values, so replies differ in each of these columns.
            reply.Relate(store["search_results_user_available"].GetItem(u % 3 ? "yes" : "no"));
            reply.Relate(store["search_results_user_speed"].GetItem(ItemKey(1024 * (u % 97))));
            reply.Relate(store["search_results_uploads_in_queue"].GetItem(ItemKey(u % 11)));
            replies.push_back(reply);
        }
    }

    // A new tab holding every reply, sorted.
    SearchResultsForm* FilledTab()
    {
        // Each call opens a new tab, so the tab from the last round must be closed before the next
        // call.
        SearchResultsForm* tab = form->AddResultsTab(token, QStringLiteral("cobalt"), SearchForm::FileSearch);
        for (const Item& reply : replies)
            tab->AddResults(reply);
        // The sort runs once, after every batch is in.
        tab->Sort();
        return tab;
    }
    void CloseTabs()
    {
        // Only the tab's rows and node items go; the replies stay for the next round.
        while (SearchResultsForm* tab = form->CurrentResultsForm()) {
            tab->WidgetItem().Remove();
            delete tab;
        }
    }

    std::unique_ptr<DataSaver> saver;
    std::unique_ptr<Server> server;
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> peer;
    std::unique_ptr<SharedFoldersManager> shares;
    std::unique_ptr<SearchForm> form;
    quint32 token = 0;
    std::vector<Item> replies;
};

// Made on first use and ended in main while the application still exists:
// its windows cannot outlive it.
std::unique_ptr<Fixture> shared;

// Made lazily, after main has built the application, and kept across benchmarks so the 100,000
// stored results are built once.
Fixture& Shared()
{
    if (!shared)
        shared = std::make_unique<Fixture>();
    return *shared;
}

void SetStyle(bool flat)
{
    // Set before a tab is filled in each benchmark: 1 selects the flat list, 0 the grouped tree.
    SetGlobalSetting("use_old_style_search_results", flat ? "yes" : "no");
}

void BM_InsertReplies(benchmark::State& state)
{
    Fixture& fixture = Shared();
    SetStyle(state.range(0) != 0);
    fixture.form->show();
    for (auto _ : state) {
        SearchResultsForm* tab = fixture.FilledTab();
        benchmark::DoNotOptimize(tab);
        // Closing is untimed, so each round measures only inserting the replies and the sort.
        state.PauseTiming();
        fixture.CloseTabs();
        state.ResumeTiming();
    }
    state.counters["results"] = double(kUsers * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_InsertReplies)->Arg(0)->Arg(1)->ArgName("flat")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ApplyFilter(benchmark::State& state)
{
    Fixture& fixture = Shared();
    SetStyle(state.range(0) != 0);
    fixture.form->show();
    // The tab is filled once outside the loop; only the filter changes are timed.
    SearchResultsForm* tab = fixture.FilledTab();
    int round = 0;
    for (auto _ : state) {
        // Alternates between two filters so that every round changes rows.
        tab->FilterEdit()->setText(round++ % 2 ? QStringLiteral("live -track 3 mbr:200")
                                               : QStringLiteral("studio mfif:5"));
    }
    // Closed at the end so the next benchmark starts with no tabs.
    fixture.CloseTabs();
}
BENCHMARK(BM_ApplyFilter)->Arg(0)->Arg(1)->ArgName("flat")->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    QApplication app(argc, argv);
    // Exits with 1 when the benchmark run reports failure, 0 otherwise.
    const bool ran = bench::RunBenchmarks(&argc, argv);
    shared.reset();
    return ran ? 0 : 1;
}
