// FrameBudget: the memory that frames still arriving may hold, per remote
// address and in all.
//
// Each connection that receives frames holds a Holding: the bytes its frame
// in progress keeps (a message body growing as its bytes arrive, or bytes
// waiting in the socket until a whole frame is there). A holding grows only
// while both the budget of its address and the budget of all connections
// have room; a connection whose holding cannot grow is closed by its reader.
// A holding gives its bytes back when it shrinks or goes, so the counters
// follow what is held.
//
// IPv6 peers count by their /64 network, which one host can fill with
// addresses of its own. GUI thread only.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QtGlobal>

class FrameBudget {
public:
    // Room for the largest frame from one address, and a few from many.
    static constexpr qint64 kPerAddressBytes = qint64(64) * 1024 * 1024;
    static constexpr qint64 kTotalBytes = qint64(256) * 1024 * 1024;

    FrameBudget(qint64 perAddressBytes = kPerAddressBytes, qint64 totalBytes = kTotalBytes);
    FrameBudget(const FrameBudget&) = delete;
    FrameBudget& operator=(const FrameBudget&) = delete;

    // What one connection holds. A default-constructed holding belongs to no
    // budget and holds nothing.
    class Holding {
    public:
        Holding() = default;
        Holding(Holding&& other) noexcept;
        Holding& operator=(Holding&& other) noexcept;
        ~Holding();

        explicit operator bool() const { return m_budget != nullptr; }
        qint64 Bytes() const { return m_bytes; }
        // Holds bytes from now on; false, holding what it held before, when
        // growing to them would pass the address's or the total budget.
        bool Resize(qint64 bytes);

    private:
        friend class FrameBudget;
        Holding(FrameBudget* budget, const QHostAddress& address) : m_budget(budget), m_address(address) {}
        void Release();

        FrameBudget* m_budget = nullptr;
        QHostAddress m_address;
        qint64 m_bytes = 0;
    };

    // A holding, empty, for a connection from that address.
    Holding Hold(const QHostAddress& from);

    qint64 PerAddressBytes() const { return m_perAddressBytes; }
    qint64 TotalLimit() const { return m_totalLimit; }
    // Bytes held now, in all and by the connections from an address.
    qint64 TotalBytes() const { return m_total; }
    qint64 BytesFrom(const QHostAddress& address) const { return m_byAddress.value(Key(address)); }
    // Holdings that exist (empty or not).
    int Holdings() const { return m_holdings; }

    // The address connections are counted under: IPv4 (also when mapped
    // into IPv6) as it is, IPv6 by its /64 network.
    static QHostAddress Key(const QHostAddress& address);

private:
    qint64 m_perAddressBytes;
    qint64 m_totalLimit;
    qint64 m_total = 0;
    int m_holdings = 0;
    QHash<QHostAddress, qint64> m_byAddress;
};
