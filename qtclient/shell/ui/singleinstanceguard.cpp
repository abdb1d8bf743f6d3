#include "qtclient/shell/ui/singleinstanceguard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString DefaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// Whether a live instance answers on the socket. A connect to a listening
// local socket completes in the kernel even while the owner's event loop is
// busy, so a short wait suffices.
bool InstanceAnswers(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool answered = socket.waitForConnected(1000);
    socket.abort();
    return answered;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& id, const QString& folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : folder), m_id(id)
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A lock whose owner is alive is never stale; the time only decides how
    // old an orphaned lock must be before it is taken over, and QLockFile
    // already takes over the lock of a dead owner at once.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_primary = true;
        startListening();
        return;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock: do not block the user from starting.
        m_primary = true;
        return;
    }
    if (InstanceAnswers(serverName()))
        return;
    // The holder does not answer: it may still be starting up. Give it the
    // benefit of the doubt unless the lock's owner is gone.
    qint64 pid = 0;
    QString host, app;
    if (m_lock->getLockInfo(&pid, &host, &app))
        return;
    if (m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
        m_primary = true;
        startListening();
    }
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_primary && m_lock && m_lock->isLocked())
        m_lock->unlock();
}

QString SingleInstanceGuard::lockFilePath() const
{
    return m_folder + QLatin1Char('/') + m_id + QStringLiteral(".lock");
}

QString SingleInstanceGuard::serverName() const
{
    return m_folder + QLatin1Char('/') + m_id + QStringLiteral(".socket");
}

void SingleInstanceGuard::startListening()
{
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(serverName());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(serverName());
    // Connections are only a sign of life; drop them as they come.
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [server = m_server.get()] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
}
