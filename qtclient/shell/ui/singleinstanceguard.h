// Keeps the program to one running instance per user.
//
// The running instance holds a lock file in the user's runtime folder for its
// whole life and listens on a local socket beside it. A process that cannot
// take the lock asks the socket whether the holder is alive; nothing is sent
// to the running instance. A lock left behind by a crashed instance is taken
// over (QLockFile recognises a dead owner).
#ifndef MARLPINE_QTCLIENT_SHELL_UI_SINGLEINSTANCEGUARD_H
#define MARLPINE_QTCLIENT_SHELL_UI_SINGLEINSTANCEGUARD_H

#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstanceGuard {
public:
    // id names the lock and the socket; folder is where they live (empty: the
    // platform's runtime location for the user).
    explicit SingleInstanceGuard(const QString& id, const QString& folder = QString());
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another live process holds the instance.
    bool isRunning() const { return !m_primary; }

    QString lockFilePath() const;
    QString serverName() const;

private:
    void startListening();

    QString m_folder;
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_primary = false;
};

#endif
