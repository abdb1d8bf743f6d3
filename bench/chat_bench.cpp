// Room chat in a busy room: one line rendered and appended to a room tab's
// view that is already at its history bound, as every further line of the
// room is; the chat filter's test of a line against many filter words; what
// a room view holds after a flood of lines written with paragraph
// separators, next to the same flood of plain lines (goal: the same bound);
// the chat log viewer opened on a room log of several GiB (goal: as fast as
// on a log of one MiB, well under a second); and a word typed into the
// viewer's search in a log at its bound (goal: the window thread held under
// 0.1 s at once).
#include "bench/benchsupport.h"
#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/chatlogform.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

// What a room view holds after a flood, per kind of line.
struct Held {
    int lines = 0;
    int blocks = 0;
    int characters = 0;
    qint64 html = 0;
    double grewMiB = 0;
};
std::map<std::string, Held> g_held;

constexpr int kFloodLines = 20000;

// A flood of room lines of 500 characters, each holding one paragraph
// separator in its middle (a blank in the plain lines), shown a frame at a
// time as the room tab shows them.
void BM_RoomViewAfterFlood(benchmark::State& state)
{
    const bool separators = state.range(0) != 0;
    ScopedDataStore store;
    DeclareSettingTypes(store);
    for (auto _ : state) {
        const double before = bench::ResidentMiB();
        QTextBrowser view;
        ChatHistory history(&view);
        for (int i = 0; i < kFloodLines; ++i) {
            QString text = QString::number(i);
            while (text.size() < 500)
                text += QStringLiteral(" word");
            text[250] = separators ? QChar(QChar::ParagraphSeparator) : QChar(' ');
            history.Append(ChatRenderer::ChatLineHtml("per_message_short", "bob", text, kTime, "me"));
            if (i % 20 == 19)
                history.ShowPending();
        }
        history.ShowPending();
        Held& held = g_held[separators ? "lines holding a U+2029" : "plain lines"];
        held.lines = history.LineCount();
        held.blocks = view.document()->blockCount();
        held.characters = view.document()->characterCount();
        held.html = view.toHtml().size();
        held.grewMiB = bench::ResidentMiB() - before;
        state.counters["blocks"] = held.blocks;
        state.counters["characters"] = held.characters;
    }
}
BENCHMARK(BM_RoomViewAfterFlood)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The viewer opened on a room log of range(0) MiB of which the newest
// range(1) MiB are lines and the rest a hole of the file system: how long
// until the view holds it, and the longest the window thread was held at
// once meanwhile (the viewer reads the log on another thread).
struct Opened {
    double shownMs = 0;
    double heldMs = 0;
    double missMs = 0;
    double missHeldMs = 0;
    int blocks = 0;
};
std::map<std::pair<int, int>, Opened> g_opened;

void BM_OpenRoomLog(benchmark::State& state)
{
    const qint64 mib = state.range(0);
    const qint64 linesMib = state.range(1);
    ScopedDataStore store;
    DeclareSettingTypes(store);
    const QString path = ChatLogger::LogFilePath(ChatLogger::Rooms, QStringLiteral("busy room"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.resize((mib - linesMib) << 20);
        file.seek((mib - linesMib) << 20);
        QByteArray lines;
        for (int i = 0; lines.size() < (linesMib << 20); ++i)
            lines += "\n[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat " + QByteArray::number(i);
        file.write(lines);
    }
    Opened total;
    int opened = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ChatLogForm viewer(path);
        double held = double(timer.nsecsElapsed()) / 1e6;
        while (!viewer.IsLoaded()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            held = std::max(held, double(turn.nsecsElapsed()) / 1e6);
        }
        total.shownMs += double(timer.nsecsElapsed()) / 1e6;
        total.heldMs = std::max(total.heldMs, held);
        total.blocks = viewer.LogView()->document()->blockCount();
        // A search text the log does not hold: the whole log is looked
        // through, off the window thread.
        QElapsedTimer search;
        search.start();
        viewer.SearchEdit()->setText(QStringLiteral("no such words"));
        held = double(search.nsecsElapsed()) / 1e6;
        while (viewer.IsSearching()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            held = std::max(held, double(turn.nsecsElapsed()) / 1e6);
        }
        total.missMs = std::max(total.missMs, double(search.nsecsElapsed()) / 1e6);
        total.missHeldMs = std::max(total.missHeldMs, held);
        ++opened;
    }
    total.shownMs /= opened;
    g_opened[{int(mib), int(linesMib)}] = total;
    QFile::remove(path);
}
BENCHMARK(BM_OpenRoomLog)
    ->Args({3, 2})
    ->Args({5, 5})
    ->Args({40, 34})
    ->Args({4096, 2})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A word typed into the search line of the viewer of a room log of 40 MiB
// (shown up to its bound, 32 MiB), at 150 ms a key, as a user types: the
// longest the window thread was held at once from the first key until the
// word's one match, in the newest lines, is shown. Beside it, the longest
// while the log was opened, when the viewer's width changed, when it closed
// (and when one closed while it read the log), and the memory the open
// viewer holds.
struct Typed {
    double openHeldMs = 0;
    double typingHeldMs = 0;
    double shownAfterMs = 0;
    double closeHeldMs = 0;
    double resizeHeldMs = 0;
    double closeReadingHeldMs = 0;
    double heldMiB = 0;
    bool found = true;
};
Typed g_typed;
constexpr int kKeyIntervalMs = 150;

void BM_TypeIntoRoomLogSearch(benchmark::State& state)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    const QString path = ChatLogger::LogFilePath(ChatLogger::Rooms, QStringLiteral("busy room"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Every line holds "p", "pm" and "room": only the whole word, and all
    // its beginnings from "z" on, are rare.
    const QString word = QStringLiteral("zanzibar");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.resize(qint64(6) << 20);
        file.seek(qint64(6) << 20);
        QByteArray lines;
        for (int i = 0; lines.size() < (34 << 20); ++i)
            lines += "\n[Dec 3 4:05:09 pm][bob] a fairly ordinary line of room chat " + QByteArray::number(i);
        lines += "\n[Dec 3 4:05:10 pm][ann] off to Zanzibar tomorrow\n[Dec 3 4:05:11 pm][bob] have fun";
        file.write(lines);
    }
    Typed worst;
    for (auto _ : state) {
        // A viewer closed while it reads the log: it waits for its thread.
        {
            auto reading = std::make_unique<ChatLogForm>(path);
            QElapsedTimer meanwhile;
            meanwhile.start();
            while (meanwhile.elapsed() < 200 * (1 + state.iterations()))
                QCoreApplication::processEvents();
            QElapsedTimer close;
            close.start();
            reading.reset();
            worst.closeReadingHeldMs = std::max(worst.closeReadingHeldMs, double(close.nsecsElapsed()) / 1e6);
        }

        const double before = bench::ResidentMiB();
        QElapsedTimer open;
        open.start();
        auto viewer = std::make_unique<ChatLogForm>(path);
        viewer->resize(800, 600);
        viewer->show();
        double held = double(open.nsecsElapsed()) / 1e6;
        while (!viewer->IsLoaded()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            held = std::max(held, double(turn.nsecsElapsed()) / 1e6);
        }
        QCoreApplication::processEvents();
        worst.openHeldMs = std::max(worst.openHeldMs, held);
        worst.heldMiB = std::max(worst.heldMiB, bench::ResidentMiB() - before);
        // The window made narrower: the view lays its lines out again.
        QElapsedTimer resize;
        resize.start();
        viewer->resize(700, 600);
        QCoreApplication::processEvents();
        worst.resizeHeldMs = std::max(worst.resizeHeldMs, double(resize.nsecsElapsed()) / 1e6);

        // The keys come at their times whatever the window thread does
        // meanwhile; a key due while it was held comes when it is free.
        const auto shown = [&] {
            const auto selections = viewer->LogView()->extraSelections();
            return selections.size() == 1 &&
                   selections.first().cursor.selectedText().compare(word, Qt::CaseInsensitive) == 0;
        };
        held = 0;
        QElapsedTimer typing;
        typing.start();
        int typed = 0;
        qint64 lastKeyAt = 0;
        while (typed < word.size() || !shown()) {
            if (typed == word.size() && typing.elapsed() - lastKeyAt > 60000) {
                worst.found = false;
                break;
            }
            QElapsedTimer turn;
            turn.start();
            if (typed < word.size() && typing.elapsed() >= typed * kKeyIntervalMs) {
                viewer->SearchEdit()->insert(word.mid(typed, 1));
                lastKeyAt = typing.elapsed();
                ++typed;
            } else {
                QCoreApplication::processEvents();
            }
            held = std::max(held, double(turn.nsecsElapsed()) / 1e6);
        }
        worst.typingHeldMs = std::max(worst.typingHeldMs, held);
        worst.shownAfterMs = std::max(worst.shownAfterMs, double(typing.elapsed() - lastKeyAt));

        QElapsedTimer close;
        close.start();
        viewer.reset();
        QCoreApplication::processEvents();
        worst.closeHeldMs = std::max(worst.closeHeldMs, double(close.nsecsElapsed()) / 1e6);
    }
    g_typed = worst;
    QFile::remove(path);
}
BENCHMARK(BM_TypeIntoRoomLogSearch)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QApplication app(argc, argv);
    if (!bench::RunBenchmarks(&argc, argv))
        return 1;
    const auto plain = g_held.find("plain lines");
    for (const auto& kind : g_held) {
        std::printf("room view after %d %s of 500 characters: %d lines, %d blocks, %d characters, %lld characters "
                    "of HTML held, memory grew %.1f MiB",
                    kFloodLines, kind.first.c_str(), kind.second.lines, kind.second.blocks, kind.second.characters,
                    static_cast<long long>(kind.second.html), kind.second.grewMiB);
        if (plain != g_held.end() && kind.first != plain->first)
            std::printf(" (plain lines: %d blocks, %lld of HTML; goal: bounded like plain lines, HTML at most %d and "
                        "a line)",
                        plain->second.blocks, static_cast<long long>(plain->second.html),
                        ChatRenderer::kMaxHistoryCharacters);
        std::printf("\n");
    }
    for (const auto& open : g_opened)
        std::printf(
            "chat log viewer opened on a room log of %d MiB (the newest %d MiB lines): shown whole or up to "
            "its bound after %.0f ms, %d lines, the window thread held at most %.0f ms at once (goal: under "
            "0.5 s held at once at every size); a search for a text it does not hold: answered after %.0f ms, the "
            "window thread held at most %.0f ms at once\n",
            open.first.first, open.first.second, open.second.shownMs, open.second.blocks, open.second.heldMs,
            open.second.missMs, open.second.missHeldMs);
    if (g_typed.openHeldMs > 0)
        std::printf(
            "chat log viewer of a room log of 40 MiB (shown up to its bound, 32 MiB), a word typed into its "
            "search at %d ms a key: the window thread held at most %.0f ms at once while typing (goal: under "
            "100 ms); the word's match %s %.0f ms after the last key; the window thread held at most %.0f ms "
            "at once while the log opened, %.0f ms when the viewer's width changed, %.0f ms when it closed and %.0f ms "
            "when one closed while it read the log; the open viewer holds %.0f MiB\n",
            kKeyIntervalMs, g_typed.typingHeldMs, g_typed.found ? "shown" : "NOT shown", g_typed.shownAfterMs,
            g_typed.openHeldMs, g_typed.resizeHeldMs, g_typed.closeHeldMs, g_typed.closeReadingHeldMs, g_typed.heldMiB);
    return 0;
}
