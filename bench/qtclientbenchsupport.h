// Pieces the benchmarks of the Qt client's windows share: the process set up
// as they measure it.
#pragma once

#include "bench/benchsupport.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"

#include <QApplication>
#include <QTimer>

namespace bench {

// No periodic housekeeping runs in the middle of a measurement.
inline void StopPeriodicTimers()
{
    PeriodicTimers* timers = PeriodicTimers::Instance();
    for (QTimer* t : {timers->FiveSecondTimer(), timers->ThirtySecondTimer(), timers->FiveMinuteTimer(),
                      timers->TenMinuteTimer(), timers->HourTimer()})
        t->stop();
}

// Runs the benchmarks the command line names in an application of the
// client's windows: no port mapped on a router, offscreen unless a platform
// is named, the setting types declared and the periodic timers stopped.
// False when the command line holds an argument the library does not know.
inline bool RunWindowBenchmarks(int& argc, char** argv)
{
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DeclareSettingTypes(DataStore::Instance());
    StopPeriodicTimers();
    return RunBenchmarks(&argc, argv);
}

} // namespace bench
