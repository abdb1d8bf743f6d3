// MarlpineQt's upload picker ("Upload files to user") on a share of 100,000
// files in 5,000 folders: opening it for a user and closing its tab again,
// with the new folders expanded, as the user's command and the tab's close
// button do. The figure is printed next to its goal at the end.
#include "bench/qtclientbenchsupport.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/uikit/tabwidget.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 20;

// The own share in the index, as a scan leaves it: one root shared with
// everyone, 50 top folders of 10 artists of 9 albums.
struct Share {
    std::unique_ptr<Server> server;
    std::unique_ptr<SharedFoldersManager> shares;
    std::unique_ptr<SharesForm> form;
    int folders = 0;
    int files = 0;

    Share()
    {
        DataStore& store = DataStore::Instance();
        server = std::make_unique<Server>();
        server->RegisterItemTypes();
        store.CreateType("user_address", TypeKind::Value, true);
        store["user"].Relate(store["user_address"], 1, 0);
        shares = std::make_unique<SharedFoldersManager>();
        SetGlobalSetting("username", "me");
        SetGlobalSetting("expand_new_shares", "yes");
        const QString rootPath = QStringLiteral("/bench/me/Share");
        const Item root = store["shared_folder"][rootPath];
        root.Ensure("shared_public");
        Type& folderType = store["shared_file_folder"];
        Type& fileType = store["shared_file"];
        Type& names = store["shared_file_name"];
        Type& sizes = store["shared_file_size"];
        const Item bitrate = store["bitrate"]["320"];
        auto addFolder = [&](const QString& path) {
            const Item folder = folderType[path];
            folder.Relate(root);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const Item file = fileType.NewItem();
                file.Relate(folder);
                file.Relate(names[QStringLiteral("track %1.mp3").arg(f)]);
                file.Relate(sizes[ItemKey(static_cast<long long>(4000000 + f))]);
                file.Relate(bitrate);
                ++files;
            }
            ++folders;
        };
        for (int top = 0; top < 50 && folders < kFolders; ++top) {
            const QString a = rootPath + QStringLiteral("/Top%1").arg(top);
            addFolder(a);
            for (int middle = 0; middle < 10 && folders < kFolders; ++middle) {
                const QString b = a + QStringLiteral("/Artist%1").arg(middle);
                addFolder(b);
                for (int leaf = 0; leaf < 9 && folders < kFolders; ++leaf)
                    addFolder(b + QStringLiteral("/Album%1").arg(leaf));
            }
        }
        form = std::make_unique<SharesForm>();
        form->Initialize(nullptr, nullptr);
    }
};

// The slowest open and close of the run, for the summary.
double g_openAndCloseMs = 0;
int g_files = 0;

void BM_UploadPickerOpenAndClose(benchmark::State& state)
{
    static Share share;
    g_files = share.files;
    int rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        UploadForm* picker = share.form->UploadToUser(QStringLiteral("bob"));
        rows = picker->folderTree()->topLevelItemCount();
        share.form->OnTabCloseRequested(share.form->tabControl()->indexOf(picker));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        g_openAndCloseMs = std::max(g_openAndCloseMs, spent.count());
    }
    state.counters["files"] = double(share.files);
    state.counters["folders"] = double(share.folders);
    state.counters["top_rows"] = double(rows);
}
BENCHMARK(BM_UploadPickerOpenAndClose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::RunWindowBenchmarks(argc, argv))
        return 1;
    if (g_openAndCloseMs > 0)
        std::printf("upload picker on %d shared files: open and close %.0f ms at the slowest (goal: under 500 ms)\n",
                    g_files, g_openAndCloseMs);
    return 0;
}
