// Room chat in a busy room: one line rendered and appended to a room tab's
// view that is already at its history bound, as every further line of the
// room is; and the chat filter's test of a line against many filter words.
#include "bench/benchsupport.h"
#include "qtclient/app/chatfilter.h"
#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

namespace {

const QDateTime kTime(QDate(2026, 12, 3), QTime(16, 5, 9));

void BM_RoomLineAtHistoryBound(benchmark::State& state)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    QTextBrowser view;
    ChatHistory history(&view);
    const QString text = QStringLiteral("a fairly ordinary line of room chat with a link http://127.0.0.1/x & <tags>");
    while (history.HtmlSize() <= ChatRenderer::kMaxHistoryCharacters)
        history.Append(ChatRenderer::ChatLineHtml("per_message_short", "bob", text, kTime, "me"));
    history.ShowPending();
    for (auto _ : state) {
        history.Append(ChatRenderer::ChatLineHtml("per_message_short", "bob", text, kTime, "me"));
        history.ShowPending();
    }
}
BENCHMARK(BM_RoomLineAtHistoryBound)->Unit(benchmark::kMillisecond);

void BM_FilterLineAgainstWords(benchmark::State& state)
{
    ScopedDataStore store;
    Type& words = store.CreateType("filter_word", TypeKind::Entity, true);
    for (int i = 0; i < state.range(0); ++i)
        words.CreateItem(QStringLiteral("word%1").arg(i));
    const QString line = QStringLiteral("An Ordinary Line Of Room Chat That Holds None Of The Filter Words At All");
    for (auto _ : state)
        benchmark::DoNotOptimize(ChatFilter::IsFiltered(line));
}
BENCHMARK(BM_FilterLineAgainstWords)->Arg(10)->Arg(1000);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(&argc, argv) ? 0 : 1;
}
