// What the Qt client's fuzz targets share: one application object per
// process.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>

namespace fuzz {

// Created at the first call, kept until exit. Qt's own warnings (a write
// on a socket that never connected, and the like) are dropped: printing
// them would cost more than the input.
inline QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "marlpine-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

}  // namespace fuzz
