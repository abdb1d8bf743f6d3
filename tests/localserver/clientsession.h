// One client connection of the local server: cuts the byte stream into
// frames (u32 length, then the body) and writes framed replies.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>

class QTcpSocket;

namespace localserver {

class ClientSession : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the socket.
    ClientSession(QTcpSocket* socket, quint64 id, QObject* parent = nullptr);
    ~ClientSession() override;

    quint64 id() const { return m_id; }
    // The client's IPv4 address as the protocol carries it: a number whose
    // most significant byte is the first octet.
    uint32_t address() const { return m_address; }
    quint16 localPort() const { return m_localPort; }

    void send(const QByteArray& body);
    // Sends what is pending, then closes.
    void closeAfterWrite();
    void abort();
    bool isOpen() const;

    // Log-in state, kept here so that the server's handlers find it with the
    // connection.
    QString user;
    bool loggedIn = false;
    quint64 loginOrder = 0;
    uint32_t status = 2; // 1 away, 2 online
    uint32_t listenPort = 0;
    uint32_t obfuscatedPort = 0;
    bool hasObfuscatedPort = false;
    bool wantsDistributions = true; // no distributed parent yet
    bool canParent = false;
    uint32_t dnetLevel = 0;
    QString groupLeader;
    uint32_t parentAddress = 0;
    bool childDepthFlag = false;
    QSet<QString> watched; // users whose status this client follows

signals:
    void frameReceived(localserver::ClientSession* session, uint32_t code, const QByteArray& body);
    void frameRefused(localserver::ClientSession* session, quint64 length);
    void closed(localserver::ClientSession* session);

private slots:
    void onReadyRead();
    void onDisconnected();

private:
    QTcpSocket* m_socket;
    quint64 m_id;
    uint32_t m_address = 0;
    quint16 m_localPort = 0;
    QByteArray m_buffer; // the body being collected; grows with the bytes received
    bool m_readingBody = false;
    uint32_t m_frameLength = 0;
    bool m_closedSignalled = false;
};

} // namespace localserver
