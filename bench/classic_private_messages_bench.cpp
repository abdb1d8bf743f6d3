// Varn under a private message flood: 6,000 messages of 32 KiB from one user,
// each dispatched by the server messenger as it arrives (code 22), through
// the messaging manager to the private chat manager and the sender's window.
// Reported: the growth of the resident memory and of the "pchat" file over
// the flood, each next to its goal (at most 64 MiB).
#include "bench/benchsupport.h"
#include "bench/classicfloodsupport.h"
#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/social/messagingmanager.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/views/privatechatview.h"
#include "classic/views/privatechatviewmanager.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kMessages = 6000;
constexpr int kMessageBytes = 32 * 1024;
constexpr double kGoalMiB = 64;

using bench::PutString;
using bench::PutU32;
using bench::ResidentMiB;

// Saves the chat manager through the persistence manager first, so the size read back from
// pchat.cfg covers every message so far; a missing file reads as 0 MiB.
double PchatMiB(PersistenceManager& persistence, PrivateChatViewManager& chats, const std::string& folder)
{
    persistence.Save(&chats);
    return double(QFileInfo(QString::fromStdString(folder + "/pchat.cfg")).size()) / (1024.0 * 1024.0);
}

void BM_ClassicPrivateMessageFlood(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        // The pump is installed as the application pump before the core is built, and cleared only
        // after the inner scope has destroyed everything that could post to it.
        ThreadPump pump;
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        {
            bench::ClassicMessagingCore core(path);
            auto alerts = std::make_unique<AlertManager>();
            auto chats = std::make_unique<PrivateChatViewManager>();
            core.LoadAs("alice");
            QApplication::processEvents();

            // Both baselines are taken after login and its events, so the growth counts only the
            // flood.
            const double residentBefore = ResidentMiB();
            const double savedBefore = PchatMiB(*core.persistence, *chats, path);
            std::string text(kMessageBytes, 'x');
            for (uint32_t i = 0; i < uint32_t(kMessages); ++i) {
                const std::string number = std::to_string(i);
                // Overwrites the leading characters with the index, keeping the text at 32,768
                // bytes: for i = 123 it starts "123xxx".
                text.replace(0, number.size(), number); // no two texts alike
                std::string body;
                // Body fields in order: the index as id, a timestamp, the sender, the text, then a
                // final byte of 1.
                PutU32(body, i);
                PutU32(body, 1700000000 + i);
                PutString(body, "flooder");
                PutString(body, text);
                body += '\1';
                // The stream reads from body's buffer, so body must outlive the Fire call.
                MemStream stream(body.data(), static_cast<unsigned>(body.size()));
                core.messenger->MessageReceived.Fire(MessagingManager::SM_MESSAGE_USER, stream);
                // Drains posted calls and Qt events at i = 0, 100, ..., 5900 (60 times), so queued
                // work cannot pile up over the whole flood.
                if (i % 100 == 0) {
                    pump.RunPostedCalls();
                    QApplication::processEvents();
                }
            }
            // The last drain handles the calls left by the final 99 messages before anything is
            // measured.
            pump.RunPostedCalls();
            QApplication::processEvents();
            const double residentGrowth = ResidentMiB() - residentBefore;
            const double savedGrowth = PchatMiB(*core.persistence, *chats, path) - savedBefore;
            state.counters["rss_growth_MiB"] = residentGrowth;
            state.counters["saved_growth_MiB"] = savedGrowth;
            std::printf("Varn, %d private messages of %d KiB from one user: memory grew by %.1f MiB (goal: at most "
                        "%.0f MiB), pchat by %.1f MiB (goal: at most %.0f MiB)\n",
                        kMessages, kMessageBytes / 1024, residentGrowth, kGoalMiB, savedGrowth, kGoalMiB);

            // The sender's window is deleted through its frame before the manager goes; if no view
            // exists, nothing is deleted.
            if (CPrivateChatView* view = chats->GetView("flooder"))
                delete view->Frame();
            // Both managers are released inside the core's scope, so they go before the core does.
            chats.reset();
            alerts.reset();
        }
        SetApplicationPump(nullptr);
    }
}
BENCHMARK(BM_ClassicPrivateMessageFlood)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, so it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
