// Varn's search window answered by a popular search: 200 users reply with
// 1,400 to 5,000 files each (640,000 results), the replies spread over 4 s
// and a private message every 100 ms among them. The window thread is the
// application pump's loop, as in the program: each reply and each message
// is a call posted to it, as the socket layer posts what it reads, and the
// search window is shown, so its list is drawn as rows arrive. Reported,
// each next to its goal: the growth of the resident memory (at its peak and
// at the end), the window thread's time per reply and in all, the longest
// the thread was not free, how late the private messages were acknowledged,
// and the rows the window shows. The window thread's loop is the program's:
// the application pump with Qt's events served by its loop call.
#include "bench/benchsupport.h"
#include "bench/classicbenchsupport.h"
#include "bench/classicfloodsupport.h"
#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/pumpapp.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/fileinfo.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"
#include "classic/views/searchresultslist.h"
#include "classic/views/searchview.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::MsBetween;
using bench::ResidentNowMiB;
using bench::ThreadCpuMs;
using Clock = std::chrono::steady_clock;

constexpr int kUsers = 200;
constexpr int kReplySpacingMs = 20; // 200 replies over 4 s
constexpr int kMessageSpacingMs = 100;
// How often the arrivals that fell due are posted (a tick runs once more
// than this has passed).
constexpr uint32_t kTickMs = 4;
constexpr double kGoalGrowthMiB = 256;
constexpr double kGoalAckMs = 2000;
constexpr double kGoalReplyMs = 50;
constexpr double kGoalStretchMs = 100;
constexpr double kGoalTotalMs = 800; // what the Qt client takes for the same flood

// Files per user, 1,400 to 5,000, pairs summing to 6,400: 640,000 in all.
int FilesOf(int user)
{
    const int even = 1400 + (user / 2 * 1777) % 3601;
    return user % 2 == 0 ? even : 6400 - even;
}

// One user's reply as a peer sends it: compressed, with mp3 attributes
// (bitrate and length) and the trailing fields.
std::string Reply(int user, uint32_t token)
{
    const std::string name = "user" + std::to_string(user);
    MemStream body;
    body << name;
    WriteValue(body, token);
    static const char *const words[] = {
        "blue",    "river",  "night",  "stone", "gold",  "rain",   "fire",   "dust",   "glass",   "iron",  "lake",
        "moon",    "road",   "salt",   "snow",  "storm", "sun",    "tide",   "wind",   "wolf",    "amber", "ash",
        "brass",   "cloud",  "coral",  "dawn",  "ember", "frost",  "garden", "harbor", "ivory",   "jade",  "kite",
        "lantern", "marble", "north",  "ocean", "pearl", "quartz", "raven",  "silver", "thunder", "umber", "velvet",
        "willow",  "yarrow", "zephyr", "echo",  "drift", "bloom",  "cedar",  "delta",  "fable"};
    constexpr uint32_t kWords = sizeof(words) / sizeof(words[0]);
    uint32_t seed = uint32_t(user) * 2654435761u + 1;
    auto word = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return std::string(words[(seed >> 16) % kWords]);
    };
    const int count = FilesOf(user);
    WriteValue(body, uint32_t(count));
    std::string artist, album;
    for (int i = 0; i < count; ++i) {
        if (i % 120 == 0)
            artist = word() + " " + word();
        if (i % 12 == 0)
            album = word() + " of " + word() + " (" + std::to_string(1960 + (seed >> 8) % 60) + ")";
        WriteValue(body, uint8_t(1));
        body << "@@" + name + "\\Music\\" + artist + "\\" + album + "\\" + std::to_string(i % 12 + 1) + " " + word() +
                    " " + word() + " cobalt " + word() + ".mp3";
        WriteValue(body, uint64_t(1000000 + (uint64_t(i) * 104729 + uint64_t(user) * 7) % 9000000));
        body << std::string("mp3");
        WriteValue(body, uint32_t(2));
        WriteValue(body, uint32_t(ATTR_BITRATE));
        WriteValue(body, uint32_t(128 + 32 * (i % 7)));
        WriteValue(body, uint32_t(ATTR_LENGTH));
        WriteValue(body, uint32_t(120 + i % 300));
    }
    WriteValue(body, uint8_t(user % 3 != 0));
    WriteValue(body, uint32_t(1024 * (user % 97)));
    WriteValue(body, uint32_t(user % 11));
    WriteValue(body, uint32_t(0));
    CompressStream(body);
    return std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize());
}

struct Figures {
    double peakGrowthMiB = 0;
    double endGrowthMiB = 0;
    double medianReplyMs = 0;
    double maxReplyMs = 0;
    double totalMs = 0;
    bench::WindowThreadFigures window;
    int rows = 0;
    double compressedMiB = 0;
};

// The replies, posted to the window thread's pump when they fall due with
// the private messages among them, and what the thread did with them.
class Flood : public bench::WindowThreadFlood {
public:
    Flood(CPumpApp &app, SearchManager &searches, ServerMessenger &messenger, bench::AckClock &acks,
          CSearchResultsListCtrl &list, std::vector<std::string> replies, double residentBefore)
        : WindowThreadFlood(*app.GetPump(), messenger, acks, kTickMs, kMessageSpacingMs), m_app(app),
          m_searches(searches), m_list(list), m_replies(std::move(replies)), m_residentBefore(residentBefore)
    {}

    void Finish()
    {
        std::vector<double> sorted = m_replyMs;
        std::sort(sorted.begin(), sorted.end());
        figures.medianReplyMs = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        figures.maxReplyMs = sorted.empty() ? 0 : sorted.back();
        figures.window = Window();
    }

    Figures figures;

private:
    // Now and then the memory, its sampling not counted in the thread's
    // time.
    void OnTickStart() override
    {
        if (m_ticks++ % 10 == 0) {
            const double cpu = ThreadCpuMs();
            figures.peakGrowthMiB = std::max(figures.peakGrowthMiB, ResidentNowMiB() - m_residentBefore);
            m_samplingMs += ThreadCpuMs() - cpu;
        }
    }

    bool PostDue(double elapsedMs) override
    {
        while (m_nextReply < int(m_replies.size()) && elapsedMs >= double(m_nextReply * kReplySpacingMs)) {
            Pump().Post(new member_call1<Flood, int>(this, &Flood::OnReply, m_nextReply));
            ++m_nextReply;
        }
        return m_nextReply < int(m_replies.size());
    }

    bool AllHandled() const override { return m_repliesDone == int(m_replies.size()) && m_list.PendingRows() == 0; }

    void Finished(double cpuMs) override
    {
        figures.totalMs = cpuMs - m_samplingMs;
        m_app.RequestQuit();
    }

    // A reply read from a peer's connection: decoded, delivered, shown.
    void OnReply(int index)
    {
        MemStream body(m_replies[size_t(index)].data(), unsigned(m_replies[size_t(index)].size()));
        const Clock::time_point start = Clock::now();
        m_searches.OnSearchReply("user" + std::to_string(index), body);
        m_replyMs.push_back(MsBetween(start, Clock::now()));
        ++m_repliesDone;
    }

    CPumpApp &m_app;
    SearchManager &m_searches;
    CSearchResultsListCtrl &m_list;
    std::vector<std::string> m_replies;
    double m_residentBefore;
    double m_samplingMs = 0;
    int m_ticks = 0;
    int m_nextReply = 0;
    int m_repliesDone = 0;
    std::vector<double> m_replyMs;
};

void BM_ClassicPopularSearch(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        bench::ClassicAppLoop loop;
        CPumpApp &app = loop.App();
        ThreadPump &pump = loop.Pump();
        bench::AckClock acks;
        Figures figures;
        {
            bench::ClassicMessagingCore core(folder.path().toStdString());
            auto registry = std::make_unique<FileAttributeManager>();
            auto texts = std::make_unique<StringAttributeTranslator>();
            auto mp3 = std::make_unique<MP3AttributeExtractor>();
            auto searches = std::make_unique<SearchManager>(QuietSearchServices());
            core.LoadAs("alice");
            core.login->SetState(LS_LOGGED_IN);

            auto view = std::make_unique<CSearchView>();
            view->Initialize(CSearchView::kFileSearch, "");
            view->resize(1200, 700);
            view->show();
            view->Term()->setEditText(QStringLiteral("cobalt"));
            view->OnSearch();
            const uint32_t token = view->Token();
            // Sorted by size, largest first: every slice of rows takes its
            // places among the rows shown.
            view->List()->OnHeaderItemClick(CSearchResultsListCtrl::kSize);

            std::vector<std::string> replies;
            size_t compressed = 0;
            for (int user = 0; user < kUsers; ++user) {
                replies.push_back(Reply(user, token));
                compressed += replies.back().size();
            }
            pump.RunPostedCalls();
            QApplication::processEvents();

            const double before = bench::ResidentMiB();
            Flood flood(app, *searches, *core.messenger, acks, *view->List(), std::move(replies), before);
            flood.Start();
            app.Run();
            flood.Finish();
            figures = flood.figures;
            figures.peakGrowthMiB = std::max(figures.peakGrowthMiB, ResidentNowMiB() - before);
            figures.compressedMiB = double(compressed) / (1024.0 * 1024.0);
            figures.endGrowthMiB = bench::ResidentMiB() - before;
            figures.rows = view->List()->topLevelItemCount();

            view.reset();
            searches.reset();
            mp3.reset();
            texts.reset();
            registry.reset();
        }

        state.counters["peak_growth_MiB"] = figures.peakGrowthMiB;
        state.counters["end_growth_MiB"] = figures.endGrowthMiB;
        state.counters["max_reply_ms"] = figures.maxReplyMs;
        state.counters["max_ack_ms"] = figures.window.maxAckMs;
        state.counters["rows"] = figures.rows;
        std::printf("Varn, %d replies to one search, 640,000 results (%.1f MiB compressed) over %.0f s:\n", kUsers,
                    figures.compressedMiB, kUsers * kReplySpacingMs / 1000.0);
        std::printf("  memory grew by %.1f MiB at its peak, %.1f MiB at the end (goal: less than %.0f MiB)\n",
                    figures.peakGrowthMiB, figures.endGrowthMiB, kGoalGrowthMiB);
        std::printf("  window thread per reply: median %.2f ms, longest %.2f ms (goal: at most %.0f ms)\n",
                    figures.medianReplyMs, figures.maxReplyMs, kGoalReplyMs);
        bench::PrintLongestBusy("  ", figures.window, kGoalStretchMs);
        std::printf("  window thread in all: %.0f ms of CPU (goal: at most %.0f ms)\n", figures.totalMs, kGoalTotalMs);
        bench::PrintAcknowledgements("  ", figures.window, kGoalAckMs);
        std::printf("  rows shown: %d (goal: %zu, the bound)\n", figures.rows, CSearchResultsListCtrl::kMaxRows);
    }
}
BENCHMARK(BM_ClassicPopularSearch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
