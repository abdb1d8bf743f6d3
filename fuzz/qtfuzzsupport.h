// What the Qt client's fuzz targets share: one application object per
// process.
#pragma once

#include <QCoreApplication>

namespace fuzz {

// Created at the first call, kept until exit.
inline QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "marlpine-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

}  // namespace fuzz
