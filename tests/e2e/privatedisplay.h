// An X server of the test's own (Xvfb) for the programs a test shows on a
// display, and the environment of a program shown there.
#pragma once

#include "tests/support/waitdeadline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace e2e {

// An X server of our own on a free display.
class PrivateDisplay {
public:
    bool Start()
    {
        testsupport::WaitStarts();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(MARLPINE_XVFB),
                        {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_process.waitForStarted(10000)) {
            if (m_process.error() == QProcess::Timedout)
                testsupport::WaitRanOut("the X server to start", 10000);
            return false;
        }
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            out.append(m_process.readAllStandardOutput());
        }
        if (!out.contains('\n') && m_process.state() == QProcess::Running)
            testsupport::WaitRanOut("the X server's display number", 30000);
        bool ok = false;
        m_display = out.trimmed().toInt(&ok);
        return ok;
    }
    ~PrivateDisplay()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }
    QString Name() const { return QStringLiteral(":%1").arg(m_display); }

    // The environment (e2e::MakePrivateEnvironment's) of a program shown on
    // this display, through Qt's X11 platform; like every program the tests
    // start, without OpenGL (see there).
    void ShowProgramsHere(QProcessEnvironment* environment) const
    {
        environment->insert("DISPLAY", Name());
        environment->insert("QT_QPA_PLATFORM", "xcb");
        environment->remove("WAYLAND_DISPLAY");
    }

private:
    QProcess m_process;
    int m_display = -1;
};

} // namespace e2e
