// Helpers every Qt test shares: waiting on the event loop for socket traffic,
// little-endian bytes built field by field as another program writes them,
// and the local central server program in a child process.
#pragma once

#include "tests/support/waituntil.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtEndian>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace qttest {

// Whether the bytes written on one end of a loopback connection have been
// taken off the other end by its Qt socket: none wait in the sender's
// buffers or in the receiver's kernel queue. The receiver's readyRead
// handlers have run by then.
inline bool AllTaken(const QAbstractSocket& sender, const QAbstractSocket& receiver)
{
    auto queued = [](const QAbstractSocket& socket, unsigned long request) {
        int count = 0;
        return ioctl(int(socket.socketDescriptor()), request, &count) == 0 ? count : -1;
    };
    // Loopback acknowledges what the receiving end has queued: nothing
    // unacknowledged on the sender and nothing queued on the receiver.
    return sender.bytesToWrite() == 0 && queued(sender, SIOCOUTQ) == 0 && queued(receiver, SIOCINQ) == 0;
}

// Waits until they have (see AllTaken).
inline bool WaitTaken(const QAbstractSocket& sender, const QAbstractSocket& receiver)
{
    return WaitUntil([&] { return AllTaken(sender, receiver); });
}

// Bytes as spaced hexadecimal text, which a failed comparison prints legibly.
inline std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// The body behind its little-endian length.
inline QByteArray Frame(const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

// Little-endian fields appended one by one. Self is the derived builder, so
// that a chain of fields keeps the derived type's own members in reach.
template <typename Self>
class ByteWriter {
public:
    Self& u8(quint8 v)
    {
        m_bytes.append(char(v));
        return self();
    }
    Self& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        m_bytes.append(b, 4);
        return self();
    }
    Self& u64(quint64 v)
    {
        char b[8];
        qToLittleEndian<quint64>(v, b);
        m_bytes.append(b, 8);
        return self();
    }
    // A length-prefixed string.
    Self& str(const QByteArray& text)
    {
        u32(static_cast<quint32>(text.size()));
        m_bytes.append(text);
        return self();
    }
    Self& raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return self();
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    Self& self() { return static_cast<Self&>(*this); }

    QByteArray m_bytes;
};

// A plain body built field by field.
class Bytes : public ByteWriter<Bytes> {
public:
    operator QByteArray() const { return bytes(); }
};

// A copy of the client data file holding only the given global settings,
// laid out as the data file's writer lays it out.
inline QByteArray ClientDataWithSettings(const QList<QPair<QByteArray, QByteArray>>& settings)
{
    Bytes keys, values, pairs;
    quint32 id = 1;
    for (const auto& setting : settings) {
        keys.u32(id).str(setting.first);
        values.u32(id + 1).str(setting.second);
        pairs.u32(id).u32(id + 1);
        id += 2;
    }
    const auto count = quint32(settings.size());
    return Bytes()
        .u32(2)
        .str("global")
        .u32(count)
        .raw(keys)
        .str("global_value")
        .u32(count)
        .raw(values)
        .u32(count)
        .raw(pairs);
}

// marlpine-localserver in a child process; the program's path is given by the
// test target that builds it next to the tests.
class LocalServerProcess {
public:
    explicit LocalServerProcess(QString program) : m_program(std::move(program)) {}
    LocalServerProcess(const LocalServerProcess&) = delete;
    LocalServerProcess& operator=(const LocalServerProcess&) = delete;
    ~LocalServerProcess() { Kill(); }

    // Starts on the port (0: a free one) and waits for "ready"; returns the
    // port bound, or 0.
    quint16 Start(quint16 port, const QStringList& extraArguments = {}, int deadlineMs = 20000)
    {
        m_log.clear();
        m_process = std::make_unique<QProcess>();
        QObject::connect(m_process.get(), &QProcess::readyReadStandardError,
                         [this] { m_log.append(m_process->readAllStandardError()); });
        m_process->start(m_program, QStringList{"--port", QString::number(port)} + extraArguments);
        if (!m_process->waitForStarted(10000))
            return 0;
        QByteArray out;
        WaitUntil(
            [&] {
                out.append(m_process->readAllStandardOutput());
                return out.contains("ready\n") || m_process->state() == QProcess::NotRunning;
            },
            deadlineMs);
        const int ready = out.indexOf("ready\n");
        m_output = ready < 0 ? QByteArray() : out.mid(ready + 6);
        const int at = out.indexOf("listening 127.0.0.1:");
        if (at < 0)
            return 0;
        return static_cast<quint16>(out.mid(at + 20, out.indexOf('\n', at) - at - 20).toUInt());
    }

    // What the server has printed on standard output since it was ready
    // (the frames --show-frames asks for).
    QByteArray Output()
    {
        if (m_process)
            m_output.append(m_process->readAllStandardOutput());
        return m_output;
    }

    void Kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }

    // The names of the messages received, in order, as the server logged them.
    QStringList Received() const
    {
        QStringList names;
        const QList<QByteArray> lines = m_log.split('\n');
        for (const QByteArray& line : lines) {
            const int at = line.indexOf(" SM_");
            if (at >= 0 && line.indexOf(' ', at + 1) < 0)
                names.append(QString::fromUtf8(line.mid(at + 1)));
        }
        return names;
    }

private:
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
    QByteArray m_output;
};

} // namespace qttest
