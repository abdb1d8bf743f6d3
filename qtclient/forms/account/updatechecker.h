// Once per run, after the first log-in, fetches the version file from the
// network's web site and announces a build newer than the running one and
// than the one the user chose to skip.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>

class QIODevice;
class QNetworkReply;
class Server;

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // The running build (yyyymmdd).
    static constexpr qint64 kRunningBuild = 20181116;
    // The most of a reply that is read; a larger one offers nothing.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    explicit UpdateChecker(QObject* parent = nullptr);

    // Follows the server connection's Connected.
    void ConnectSignals(Server* server);
    // Issues the one request of the run; later calls do nothing.
    void RequestVersionFile();
    bool RequestMade() const { return m_requestMade; }

    // What a version file offers; valid only when the build is newer than
    // both the running and the skipped build and the link parts are there.
    struct Offer {
        bool valid = false;
        qint64 build = 0;
        QString downloadLink;
        QStringList description;
    };
    static Offer Parse(QIODevice& file, qint64 runningBuild, qint64 skippedBuild);

signals:
    void NewVersion(qint64 i_version, QString i_downloadLink, QStringList i_description);

public slots:
    void OnConnectedToServer();
    void OnRequestFinished(QNetworkReply* ip_reply);

private:
    QNetworkAccessManager m_manager;
    bool m_requestMade = false;
};
