// Pieces the benchmarks that start the programs as users run them share:
// which build's program to start, and the private environment it runs in.
#pragma once

#include "tests/e2e/childprogram.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace bench {

// The program the variable names (another build's, to compare), else the
// one this build made.
inline QString ProgramPath(const char* variable, const char* built)
{
    const QByteArray named = qgetenv(variable);
    return named.isEmpty() ? QString::fromLocal8Bit(built) : QString::fromLocal8Bit(named);
}

// A private environment for a program under root (e2e::PutPrivateFolders),
// against the server at the port.
inline QProcessEnvironment PrivateEnvironment(const QTemporaryDir& root, quint16 serverPort)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    e2e::PutPrivateFolders(root, &environment);
    environment.insert("MARLPINE_SERVER_PORT", QString::number(serverPort));
    return environment;
}

} // namespace bench
