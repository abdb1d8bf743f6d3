// The fuzz leak probe: a libFuzzer target made as the fuzz targets are
// (libFuzzer, the sanitizers, fuzz/fuzzsupport.cpp with their environment and
// leak suppressions) around a QApplication, as several targets have, which
// leaks one object of its own for each input, where its name says:
//
//   <name>_none    leaks nothing of its own
//   <name>_slot    in a queued call's slot, run by Qt's event loop
//   <name>_event   in the handler of an event posted to one of its objects
//
// scripts/fuzz runs it under these names (tests/scripts/fuzzstage_test.sh):
// the first must pass, the others must fail the run.
#include "tests/support/leakprobesupport.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using leakprobe::LeakOneProbeRecord;

enum class Where { Nowhere, Slot, Event };
Where g_where = Where::Nowhere;

class ProbeReceiver : public QObject {
protected:
    void customEvent(QEvent*) override { LeakOneProbeRecord(); }
};

ProbeReceiver* g_receiver = nullptr;

bool EndsWith(const std::string& text, const char* end)
{
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string name = *argc > 0 ? (*argv)[0] : "";
    if (EndsWith(name, "_slot")) {
        g_where = Where::Slot;
    } else if (EndsWith(name, "_event")) {
        g_where = Where::Event;
    } else if (!EndsWith(name, "_none")) {
        std::fprintf(stderr, "fuzz leak probe: run it as <name>_none, <name>_slot or <name>_event\n");
        std::exit(2);
    }
    // Kept until exit, as the targets keep theirs.
    static int qtArgc = 1;
    static char qtName[] = "fuzz-leak-probe";
    static char* qtArgv[] = {qtName, nullptr};
    new QApplication(qtArgc, qtArgv);
    g_receiver = new ProbeReceiver;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t)
{
    if (g_where == Where::Slot)
        QMetaObject::invokeMethod(
            g_receiver, [] { LeakOneProbeRecord(); }, Qt::QueuedConnection);
    else if (g_where == Where::Event)
        QCoreApplication::postEvent(g_receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents();
    return 0;
}
