// One side of a loopback file copy, run as a process of its own by
// bench_transfer so that each side's peak memory is its own.
//
//   transfer_bench_peer client-recv <folder> <file> <size> <token>
//   transfer_bench_peer client-send <port> <file> <token>
//   transfer_bench_peer plain-recv <file> <size> <token>
//   transfer_bench_peer plain-send <port> <file> <token>
//
// The receiving side listens on 127.0.0.1 (as a downloader's listening port
// does) and prints "port <n>"; the sending side connects to it. The client
// sides move the bytes with the client's own DownloadTask and UploadTask:
// the uploader sends the 4-byte token, the downloader reads it as its peer
// layer does, answers with the 8-byte start offset and takes the file. The
// plain sides are a bare read-send / recv-write loop after the same token
// and offset, so that any side can face any other.
//
// Every side ends with the lines
//   elapsed_us <n>        receivers: from the accepted connection to the
//                         last byte written and the file closed
//   cpu_us <user> <system>  CPU time from just before the connection was
//                         made or accepted to the end, so that the start-up
//                         of the process (libraries, Qt, the item store)
//                         does not count as the copy's
//   vmhwm_kb <n>          the peak resident set size of the process
//   result ok | result error <text>
//
// With MARLPINE_BENCH_CPU=<n> in its environment a side runs on that CPU
// only, so that both copies of a pair run with the same placement.
#include "qtclient/store/datastore.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/transferratemeter.h"
#include "qtclient/transfers/uploadtask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kPlainBuffer = 65536;

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long PeakRssKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

qint64 Microseconds(const timeval& time)
{
    return qint64(time.tv_sec) * 1000000 + time.tv_usec;
}

rusage g_copyStart{};

// Marks the start of the copy for the CPU time reported.
void StartCopy()
{
    getrusage(RUSAGE_SELF, &g_copyStart);
}

// The closing lines every side prints; the exit code of the process.
int Finish(qint64 elapsedUs, const std::string& error)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (elapsedUs >= 0)
        Say("elapsed_us " + std::to_string(elapsedUs));
    Say("cpu_us " + std::to_string(Microseconds(usage.ru_utime) - Microseconds(g_copyStart.ru_utime)) + " " +
        std::to_string(Microseconds(usage.ru_stime) - Microseconds(g_copyStart.ru_stime)));
    Say("vmhwm_kb " + std::to_string(PeakRssKb()));
    Say(error.empty() ? "result ok" : "result error " + error);
    return error.empty() ? 0 : 1;
}

// --- the client's transfer code ----------------------------------------------

int ClientReceive(int argc, char** argv, const QString& folder, const QString& file, qint64 size, quint32 token)
{
    QCoreApplication app(argc, argv);
    ScopedDataStore store;
    TransferPacing pacing; // speed limits off
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return Finish(-1, "listen failed");
    Say("port " + std::to_string(server.serverPort()));

    QElapsedTimer clock;
    QTcpSocket* socket = nullptr;
    std::string error = "no connection";
    qint64 elapsedUs = -1;
    auto startTask = [&] {
        // As the peer layer does: the file connection is handed over once
        // its token has arrived.
        if (socket->bytesAvailable() < 4)
            return;
        uchar bytes[4];
        socket->read(reinterpret_cast<char*>(bytes), 4);
        socket->disconnect();
        if (qFromLittleEndian<quint32>(bytes) != token) {
            error = "wrong token";
            QCoreApplication::exit(1);
            return;
        }
        auto* task = new DownloadTask(socket, folder, file, size, &pacing);
        QObject::connect(task, &DownloadTask::downloadComplete, [&] {
            elapsedUs = clock.nsecsElapsed() / 1000;
            error.clear();
            QCoreApplication::exit(0);
        });
        QObject::connect(task, &DownloadTask::downloadError, [&](const QString& reason) {
            error = reason.toStdString();
            QCoreApplication::exit(1);
        });
        task->Start();
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        if (socket)
            return;
        StartCopy();
        clock.start();
        socket = server.nextPendingConnection();
        server.close();
        QObject::connect(socket, &QTcpSocket::readyRead, startTask);
        startTask();
    });
    QCoreApplication::exec();
    // The task and its socket go with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Finish(elapsedUs, error);
}

int ClientSend(int argc, char** argv, quint16 port, const QString& file, quint32 token)
{
    QCoreApplication app(argc, argv);
    ScopedDataStore store;
    TransferPacing pacing; // speed limits off
    StartCopy();
    auto* socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(30000)) {
        delete socket;
        return Finish(-1, "connect failed");
    }
    std::string error = "not finished";
    auto* task = new UploadTask(socket, file, token, &pacing);
    QObject::connect(task, &UploadTask::uploadComplete, [&] {
        error.clear();
        QCoreApplication::exit(0);
    });
    QObject::connect(task, &UploadTask::uploadError, [&](const QString& reason) {
        error = reason.toStdString();
        QCoreApplication::exit(1);
    });
    task->Start();
    QCoreApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Finish(-1, error);
}

// --- a plain copy -------------------------------------------------------------

// Repeats op (a send, write or recv of up to n bytes at p) until all size
// bytes went through; false on an error or an early end.
template <typename Byte, typename Op>
bool Whole(Byte* data, size_t size, Op op)
{
    while (size > 0) {
        const ssize_t n = op(data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool SendAll(int socket, const char* data, size_t size)
{
    return Whole(data, size, [socket](const char* p, size_t n) { return ::send(socket, p, n, MSG_NOSIGNAL); });
}

bool WriteAll(int fd, const char* data, size_t size)
{
    return Whole(data, size, [fd](const char* p, size_t n) { return ::write(fd, p, n); });
}

bool ReceiveAll(int socket, char* data, size_t size)
{
    return Whole(data, size, [socket](char* p, size_t n) { return ::recv(socket, p, n, 0); });
}

int PlainReceive(const char* file, qint64 size, quint32 token)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Finish(-1, "listen failed");
    Say("port " + std::to_string(ntohs(address.sin_port)));
    const int socket = ::accept(listener, nullptr, nullptr);
    StartCopy();
    ::close(listener);
    if (socket < 0)
        return Finish(-1, "accept failed");
    QElapsedTimer clock;
    clock.start();
    uchar handshake[8];
    if (!ReceiveAll(socket, reinterpret_cast<char*>(handshake), 4) || qFromLittleEndian<quint32>(handshake) != token)
        return Finish(-1, "no token or the wrong one");
    qToLittleEndian<qint64>(0, handshake);
    if (!SendAll(socket, reinterpret_cast<const char*>(handshake), 8))
        return Finish(-1, "could not send the start offset");
    const int out = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0)
        return Finish(-1, "open failed");
    std::vector<char> buffer(kPlainBuffer);
    qint64 received = 0;
    std::string error;
    while (received < size) {
        const ssize_t n = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "connection ended early";
            break;
        }
        if (!WriteAll(out, buffer.data(), size_t(n))) {
            error = "write failed";
            break;
        }
        received += n;
    }
    ::close(out);
    const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
    ::close(socket);
    return Finish(elapsedUs, error);
}

int PlainSend(quint16 port, const char* file, quint32 token)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    StartCopy();
    if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Finish(-1, "connect failed");
    uchar handshake[8];
    qToLittleEndian<quint32>(token, handshake);
    if (!SendAll(socket, reinterpret_cast<const char*>(handshake), 4) ||
        !ReceiveAll(socket, reinterpret_cast<char*>(handshake), 8) || qFromLittleEndian<qint64>(handshake) != 0)
        return Finish(-1, "no start offset, or not 0");
    const int in = ::open(file, O_RDONLY);
    if (in < 0)
        return Finish(-1, "open failed");
    std::vector<char> buffer(kPlainBuffer);
    std::string error;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = "read failed";
        if (n <= 0)
            break;
        if (!SendAll(socket, buffer.data(), size_t(n))) {
            error = "send failed";
            break;
        }
    }
    ::close(in);
    // The receiver closes once it has everything.
    ::shutdown(socket, SHUT_WR);
    while (::recv(socket, buffer.data(), buffer.size(), 0) > 0) {}
    ::close(socket);
    return Finish(-1, error);
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* cpu = std::getenv("MARLPINE_BENCH_CPU")) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(std::atoi(cpu), &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::perror("sched_setaffinity");
            return 2;
        }
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "client-recv" && argc == 6) {
        return ClientReceive(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             std::stoll(argv[4]), quint32(std::stoul(argv[5])));
    }
    if (mode == "client-send" && argc == 5)
        return ClientSend(argc, argv, quint16(std::stoi(argv[2])), QString::fromLocal8Bit(argv[3]),
                          quint32(std::stoul(argv[4])));
    if (mode == "plain-recv" && argc == 5)
        return PlainReceive(argv[2], std::stoll(argv[3]), quint32(std::stoul(argv[4])));
    if (mode == "plain-send" && argc == 5)
        return PlainSend(quint16(std::stoi(argv[2])), argv[3], quint32(std::stoul(argv[4])));
    std::fprintf(stderr,
                 "usage: %s client-recv <folder> <file> <size> <token> | client-send <port> <file> <token>"
                 " | plain-recv <file> <size> <token> | plain-send <port> <file> <token>\n",
                 argv[0]);
    return 2;
}
