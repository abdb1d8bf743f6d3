// PeerAdmission: how many connections from other users the client takes in,
// so that they never take the descriptors its own work needs.
//
// Every open file, socket and listening port of the process takes a
// descriptor, and the process may hold only so many (its soft open-file
// limit). Connections accepted on the listening ports may hold at most the
// cap; the rest of the limit is the reserve, for the client's own work: the
// server connection, connections it opens to other users, files being
// transferred, the client data and logs, and the toolkit's own.
//
// The table holds each accepted connection from its acceptance until it is
// gone, also once it was handed to another component (which keeps its
// descriptor). When the table is full, a new connection first pushes out the
// oldest connection that has done nothing useful yet: one that has not said
// who it is, or has said so but sent no message since. When every connection
// has been useful, the new one is refused.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <map>
#include <unordered_map>

class PeerAdmission {
public:
    // Never more accepted connections than this, however high the limit.
    static constexpr int kMaxAdmitted = 4096;
    // The soft open-file limit the start-up asks for when it is lower and
    // the hard limit allows: room for the largest table and its reserve.
    static constexpr qint64 kWantedOpenFiles = 8192;
    // The reserve is a quarter of the limit, and at least this many
    // descriptors (within half the limit).
    static constexpr int kMinReserve = 128;

    struct Limits {
        qint64 openFiles = 0; // the soft open-file limit in force
        int reserve = 0;      // descriptors kept for the client's own work
        int cap = 0;          // accepted connections at most
    };
    // The reserve and the cap for a process that may hold that many
    // descriptors.
    static Limits LimitsFor(qint64 openFiles);
    // Raises the process's soft open-file limit towards the hard limit, to
    // kWantedOpenFiles at most, never lowering it; returns the soft limit in
    // force afterwards.
    static qint64 RaiseOpenFileLimit();

    explicit PeerAdmission(Limits limits);
    PeerAdmission(const PeerAdmission&) = delete;
    PeerAdmission& operator=(const PeerAdmission&) = delete;

    const Limits& GetLimits() const { return m_limits; }
    int Cap() const { return m_limits.cap; }

    struct Decision {
        bool admitted = false;
        // An older connection that makes room: the caller closes it (and
        // then Releases it). Null when there was room.
        QObject* pushedOut = nullptr;
    };
    // Takes a connection just accepted into the table, making room when it
    // is full.
    Decision Admit(QObject* connection);
    // The connection has been useful: it sent a message, answered our own
    // request or went to the component that serves it. It is never pushed
    // out from now on.
    void Useful(const QObject* connection);
    // The connection is gone (closed, or never admitted).
    void Release(const QObject* connection);

    // Connections in the table (gone handed-over ones still counted until
    // the table next needs room).
    int Count() const { return int(m_entries.size()); }
    // Connections that may be pushed out.
    int Idle() const { return int(m_idle.size()); }
    bool Holds(const QObject* connection) const { return m_entries.count(connection) != 0; }

private:
    struct Entry {
        QPointer<QObject> connection;
        quint64 order = 0;
        bool idle = true;
    };
    // Drops the entries whose connection no longer exists.
    void ForgetGone();

    Limits m_limits;
    quint64 m_nextOrder = 0;
    std::unordered_map<const QObject*, Entry> m_entries;
    // The idle connections, oldest first.
    std::map<quint64, const QObject*> m_idle;
};
