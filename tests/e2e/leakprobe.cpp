// leak-probe: a small window program of ours, built with the sanitizers and
// started as the tests start MarlpineQt and Varn (their environment, their
// leak suppressions, a private X display), which leaks one object of its own
// where it is told and quits once its window has been drawn:
//
//   leak-probe none    leaks nothing of its own
//   leak-probe slot    in a timer's slot, run by Qt's event loop
//   leak-probe paint   in the window's paint handler, called by Qt Widgets
//   leak-probe sound   in a slot of a sound's signal, called by Qt Multimedia
//                      (as Varn lets its alert sound go once played)
//
// Whatever the libraries under it keep stays theirs: only the first fails
// nothing.
//
// Once its window is drawn it reports the graphics drivers loaded into it
// (a vendor library of OpenGL's dispatch, libGLX_* or libEGL_*, or a DRI
// driver), "drivers none" when there are none:
//   drivers <file>|<file>...
#include "tests/support/leakprobesupport.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <link.h>

namespace {

using leakprobe::LeakOneProbeRecord;

// A short sound: a tenth of a second of silence, 8-bit mono at 8 kHz.
QByteArray SilentWave()
{
    const quint32 samples = 800;
    QByteArray wave;
    const auto u32 = [&wave](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wave.append(char((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&wave](quint16 v) {
        wave.append(char(v & 0xff));
        wave.append(char(v >> 8));
    };
    wave.append("RIFF");
    u32(36 + samples);
    wave.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    wave.append("data");
    u32(samples);
    wave.append(QByteArray(int(samples), char(0x80)));
    return wave;
}

QStringList GraphicsDrivers()
{
    QStringList drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            const QString file = path.section(QLatin1Char('/'), -1);
            if (file.startsWith(QLatin1String("libGLX_")) || file.startsWith(QLatin1String("libEGL_")) ||
                path.contains(QLatin1String("/dri/")))
                static_cast<QStringList*>(data)->append(file);
            return 0;
        },
        &drivers);
    return drivers;
}

class ProbeWindow : public QWidget {
public:
    explicit ProbeWindow(bool leakOnPaint) : m_leakOnPaint(leakOnPaint) { resize(200, 100); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        if (m_leakOnPaint)
            LeakOneProbeRecord();
        const QStringList drivers = GraphicsDrivers();
        std::printf("drivers %s\n", drivers.isEmpty() ? "none" : qPrintable(drivers.join(QLatin1Char('|'))));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    const bool m_leakOnPaint;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString where = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (where != QLatin1String("none") && where != QLatin1String("slot") && where != QLatin1String("paint") &&
        where != QLatin1String("sound")) {
        std::fprintf(stderr, "usage: leak-probe none|slot|paint|sound\n");
        return 2;
    }
    ProbeWindow window(where == QLatin1String("paint"));
    window.show();
    if (where == QLatin1String("slot"))
        QTimer::singleShot(0, &window, [] { LeakOneProbeRecord(); });
    QTemporaryDir folder;
    QSoundEffect sound;
    if (where == QLatin1String("sound")) {
        QFile file(folder.filePath(QStringLiteral("probe.wav")));
        if (!file.open(QIODevice::WriteOnly) || file.write(SilentWave()) < 0)
            return 2;
        file.close();
        QObject::connect(&sound, &QSoundEffect::playingChanged, &sound, [] {
            static bool leaked = false;
            if (!leaked)
                LeakOneProbeRecord();
            leaked = true;
        });
        sound.setSource(QUrl::fromLocalFile(file.fileName()));
        sound.play();
    }
    return application.exec();
}
