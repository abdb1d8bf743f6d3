// MarlpineQt's transfers window and Browse page at size: one progress round
// (the 50 running downloads each reporting once) while the window shows
// 10,000 queued downloads, and the folder tree of a browsed share of 100,000
// files in 5,000 folders.
#include "bench/qtclientbenchsupport.h"
#include "qtclient/forms/browse/shareform.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/treewidget.h"

#include <QApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The queue holds 10,000 waiting downloads plus 50 active ones (10,050 rows), spread over 100
// users, with files placed in 20 folders per user.
constexpr int kQueued = 10000;
constexpr int kActive = 50;
constexpr int kUsers = 100;
constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 20;

// A client's transfer queue with the transfers window over it.
struct Transfers {
    QTemporaryDir dir;
    std::unique_ptr<Server> server;
    // Declared before peer so that they are built before it and, because members are destroyed in
    // reverse order, outlive it.
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    std::unique_ptr<PeerMessenger> peer;
    std::unique_ptr<TransferQueueManager> queue;
    std::unique_ptr<TransfersForm> form;
    // The 50 downloads set to "downloading", in the order they were added; each progress round
    // walks this list.
    std::vector<Item> active;

    Transfers()
    {
        DataStore& store = DataStore::Instance();
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        store.CreateType("file_size", TypeKind::Value, true);
        Type& file = store.CreateType("shared_file", TypeKind::Link, true);
        file.Relate(store.CreateType("shared_file_folder", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_name", TypeKind::Link, true), 1, 0);
        file.Relate(store.CreateType("shared_file_size", TypeKind::Value, true), 1, 0);
        SetGlobalSetting("username", "me");
        SetGlobalSetting("download_folder", dir.path());
        peer = std::make_unique<PeerMessenger>(admission, frameBudget);
        peer->SetListenAddress(QHostAddress::LocalHost);
        queue = std::make_unique<TransferQueueManager>();
        form = std::make_unique<TransfersForm>();
        form->initialize(queue.get());
        form->onDataLoaded();
        form->onTransfersLoaded();
        // User i % 100 gets download i, so each user has about 100 rows. For example, i = 250 goes
        // to user50 in "Music\Folder2", since (250 / 100) % 20 = 2. The last 50 indices (10000 to
        // 10049) become the active downloads of user0 to user49.
        for (int i = 0; i < kQueued + kActive; ++i) {
            const QString user = QStringLiteral("user%1").arg(i % kUsers);
            const std::string folder = "Music\\Folder" + std::to_string((i / kUsers) % 20);
            const Item download = queue->AddDownload(user, "file" + std::to_string(i) + ".mp3", folder, 5000000, false,
                                                     0, std::string(), false);
            if (i >= kQueued) {
                queue->SetDownloadStatus(download, QStringLiteral("downloading"));
                // Each active download gets a heap counter for its write position, starting at 0,
                // and a fixed rate of 100,000 bytes per second.
                download.Relate(store["write_position"][ItemKey::FromPointer(new qint64(0))]);
                download.Relate(store["bytes_per_second"][ItemKey::FromPointer(new int(100000))]);
                active.push_back(download);
            }
        }
        // Collapsed users show the group sums, the most work per report.
        for (int i = 0; i < form->downloadsList()->topLevelItemCount(); ++i)
            form->downloadsList()->topLevelItem(i)->setExpanded(false);
    }
};

void BM_ProgressRound(benchmark::State& state)
{
    // Static, so the 10,050-row window is built once, outside the timed loop, and reused by later
    // runs.
    static Transfers transfers;
    qint64 step = 0;
    for (auto _ : state) {
        ++step;
        for (const Item& download : transfers.active) {
            *TransferQueueManager::PositionValue(download, "write_position") = step * 1000;
            transfers.form->onDownloadProgress(download);
        }
    }
    // Counts every row in the window, not only the 50 that report.
    state.counters["rows"] = double(kQueued + kActive);
}
BENCHMARK(BM_ProgressRound)->Unit(benchmark::kMillisecond)->UseRealTime();

BrowsedSharePtr BigShare()
{
    auto share = std::make_shared<BrowsedShare>();
    // 50 top folders, each with 10 subfolders of 10 folders: 5,000 folders.
    int made = 0;
    // Each top folder adds 1 + 10 × (1 + 9) = 101 folders. After 49 tops, 4,949 exist, and the
    // made < kFolders checks stop the 50th top at exactly 5,000.
    for (int top = 0; top < 50 && made < kFolders; ++top) {
        const std::string a = "Top" + std::to_string(top);
        (*share)[a];
        ++made;
        for (int middle = 0; middle < 10 && made < kFolders; ++middle) {
            const std::string b = a + "\\Artist" + std::to_string(middle);
            (*share)[b];
            ++made;
            // Both leaf and made advance in the loop header, so the cap is checked before each
            // album.
            for (int leaf = 0; leaf < 9 && made < kFolders; ++leaf, ++made)
                (*share)[b + "\\Album" + std::to_string(leaf)];
        }
    }
    // At 20 tracks per folder, 5,000 folders give 100,000 files.
    for (auto& folder : *share)
        for (int f = 0; f < kFilesPerFolder; ++f)
            folder.second.files.push_back({"track" + std::to_string(f) + ".mp3", 4000000, {{0, 320}}});
    return share;
}

void BM_BrowseTree(benchmark::State& state)
{
    // Built once for the whole run and never freed; only its construction matters here, and
    // Q_UNUSED just keeps the variable from being flagged.
    static SharesForm* shares = [] {
        auto* form = new SharesForm();
        form->Initialize(nullptr, nullptr);
        return form;
    }();
    Q_UNUSED(shares);
    // The share is built once per run, outside the timing loop, and every iteration views the same
    // data.
    const BrowsedSharePtr share = BigShare();
    size_t files = 0;
    for (const auto& folder : *share)
        files += folder.second.files.size();
    for (auto _ : state) {
        auto view = std::make_unique<ShareForm>(QStringLiteral("bob"), nullptr);
        view->SetShare(share);
        // Destruction is left out of the timing, so each iteration times only building the view
        // and filling its tree.
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["folders"] = double(share->size());
    state.counters["files"] = double(files);
}
BENCHMARK(BM_BrowseTree)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Exits with 1 when the window benchmarks report failure, and 0 otherwise.
    return bench::RunWindowBenchmarks(argc, argv) ? 0 : 1;
}
