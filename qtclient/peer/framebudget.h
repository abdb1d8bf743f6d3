// FrameBudget: the memory that frames still arriving may hold, per remote
// address and in all.
//
// Each connection that receives frames holds a Holding: the bytes its frame
// in progress keeps (a message body growing as its bytes arrive, or bytes
// waiting in the socket until a whole frame is there). Only bytes that came
// are counted, never the length a frame announces. A holding that would take
// its address past its share is refused, and its reader closes the
// connection, so a few addresses cannot take the whole budget. When all
// connections together are at their budget, room is made instead, from the
// frames that are not moving first: connections that sit on unfinished
// frames cannot keep a newcomer out, and cannot push out a frame that is
// arriving at a normal pace either.
//
// How a frame moves is told by the bytes of it that came lately, each
// counted less the longer ago it came (halving about every 1.4 s): its pace
// is those bytes spread over the time they count for, kPaceMs, or over the
// less that a frame begun lately had to gather them, so that a steady frame
// reads its own pace from its first second on (early, its mean rate since it
// began) rather than a part of it. A frame is moving while its pace comes to
// kMovingBytesPerSecond or more (or it began less than kYoungMs ago),
// unless it stopped: no byte of it came for kQuietMs, or for kLateMs longer
// than its bytes still to come take at the pace it has kept (see below). A
// byte now and then does not make a frame move, however fresh it is, nor
// does a burst that stopped short of its end. Room is taken, in this order,
// from
//   - frames that are not moving: those from the address that holds the
//     most, then the one whose last byte came the longest ago, then the
//     larger;
//   - the others, moving or begun less than kYoungMs ago: the one that
//     would keep the most memory for the longest first, what it holds
//     times the time its bytes still to come (its length as its header
//     announces it, less what came) take at the pace it has kept: over its
//     last kPaceMs, quarter second by quarter second, leaving out its
//     busiest quarter (none kept: for ever; frames that cost as much go as
//     those that are not moving). A frame that opened with a burst and then
//     slowed down does not keep the pace of its burst, so it cannot outlast
//     a small frame that will be whole in a few seconds. A frame begun less
//     than kYoungMs ago has not kept a pace long enough to tell: its bytes
//     lately, spread over all of kPaceMs, stand for it, at least
//     kMovingBytesPerSecond. A frame whose length the budget was not told
//     counts as half-way.
//
// A frame that makes no progress for kStallMs is closed too: nothing an
// honest peer sends stops for that long in the middle of a frame, and such
// a frame only holds memory.
//
// What came is told by the reader, which may be late: while it reads other
// connections, bytes wait for it in the system. Time spent so is the
// reader's, never the frame's. Bytes read at once came at some time since
// the frame's last bytes did, so they count spread over that time (a
// steady frame read in lumps keeps its pace); and a holding whose
// connection has bytes waiting to be read (a holding may tell them) counts
// them as come now: its frame has not stopped, and they count towards its
// pace. Only a frame that would otherwise go among the first (not moving,
// or keeping no pace) is asked.
//
// Only holdings that were given a way to close their connection are closed
// by the budget; the others count all the same.
//
// IPv6 peers count by their /64 network, which one host can fill with
// addresses of its own. GUI thread only.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <unordered_set>

class FrameBudget {
public:
    // Room for the largest frame from one address, and a few from many.
    static constexpr qint64 kPerAddressBytes = qint64(64) * 1024 * 1024;
    static constexpr qint64 kTotalBytes = qint64(256) * 1024 * 1024;
    // How long an unfinished frame may go without a byte.
    static constexpr qint64 kStallMs = 60 * 1000;
    // How often the stalled frames are looked for.
    static constexpr int kStallCheckMs = 5 * 1000;
    // The pace from which a frame counts as moving: a frame slower than
    // this would take over an hour to fill an address's share.
    static constexpr double kMovingBytesPerSecond = 16 * 1024;
    // How long the bytes that came count towards the pace: each counts
    // e^(-age / kPaceMs) of itself.
    static constexpr qint64 kPaceMs = 2 * 1000;
    // How long a frame is too young for its pace to tell.
    static constexpr qint64 kYoungMs = 1000;
    // How long a moving frame may go without a byte: far longer than
    // between the bytes of a frame at kMovingBytesPerSecond; and how much
    // longer than its bytes still to come take at its pace: longer than a
    // lost packet takes to come again (at least 200 ms) and than a busy
    // sender is late, so that an honest frame near its end is not taken
    // for one that stopped.
    static constexpr qint64 kQuietMs = 1000;
    static constexpr qint64 kLateMs = 500;

    using Clock = std::function<qint64()>;

    FrameBudget(qint64 perAddressBytes = kPerAddressBytes, qint64 totalBytes = kTotalBytes);
    ~FrameBudget();
    FrameBudget(const FrameBudget&) = delete;
    FrameBudget& operator=(const FrameBudget&) = delete;

    // Milliseconds of a monotonic clock, for the stall rule and the pace of
    // frames; tests drive it.
    void SetClock(Clock monotonicMs);

    // What a holding's bytes are, which tells what of them came when.
    enum class Kind {
        // Bytes that came and wait to be read: what the holding grows by
        // came now.
        Arrived,
        // Storage made ahead of the bytes it is for (a body that grows by
        // doubling): Progress tells what came.
        Storage,
    };

    struct Record;

    // What one connection holds. A default-constructed holding belongs to no
    // budget and holds nothing.
    class Holding {
    public:
        Holding() = default;
        Holding(Holding&& other) noexcept;
        Holding& operator=(Holding&& other) noexcept;
        ~Holding();

        explicit operator bool() const { return m_record != nullptr; }
        qint64 Bytes() const;
        // Holds bytes from now on; false, holding what it held before, when
        // growing to them would pass the address's budget, when the total
        // cannot be made room in, or when the budget closed this holding's
        // connection. Growth counts as progress of the frame; 0 ends it.
        bool Resize(qint64 bytes);
        // A frame is under way and that many of its bytes came now (none:
        // it began).
        void Progress(qint64 arrived = 0);
        // The frame under way is that many bytes long in all, as its header
        // announces: what it is still to bring. Never counted as held.
        void Expect(qint64 frameBytes);
        // The budget closed this holding's connection.
        bool Closed() const;

    private:
        friend class FrameBudget;
        explicit Holding(Record* record) : m_record(record) {}
        void Release();

        Record* m_record = nullptr;
    };

    // The bytes of a holding's connection that came and wait to be read.
    using Waiting = std::function<qint64()>;

    // A holding, empty, for a connection from that address. With close, the
    // budget may close the connection (see above): close is called once and
    // must not reenter the budget before it returns (queue the work). With
    // waiting, the budget learns what waits to be read on the connection
    // when it judges the frame (it must not reenter the budget either).
    Holding Hold(const QHostAddress& from, std::function<void()> close = nullptr, Kind kind = Kind::Arrived,
                 Waiting waiting = nullptr);

    // Closes the connections whose unfinished frame made no progress for
    // kStallMs; how many. Runs by itself every kStallCheckMs once a holding
    // that can be closed exists.
    int CloseStalled();

    qint64 PerAddressBytes() const { return m_perAddressBytes; }
    qint64 TotalLimit() const { return m_totalLimit; }
    // Bytes held now, in all and by the connections from an address.
    qint64 TotalBytes() const { return m_total; }
    qint64 BytesFrom(const QHostAddress& address) const { return m_byAddress.value(Key(address)); }
    // Holdings that exist (empty or not).
    int Holdings() const { return int(m_records.size()); }

    // The address connections are counted under: IPv4 (also when mapped
    // into IPv6) as it is, IPv6 by its /64 network.
    static QHostAddress Key(const QHostAddress& address);

private:
    qint64 Now() const;
    void Change(Record& record, qint64 bytes);
    // The record's frame is under way, and arrived of its bytes came now.
    void Moved(Record& record, qint64 arrived);
    // Closes connections other than keep's until growth fits in the total;
    // false when it cannot.
    bool MakeRoom(qint64 growth, const Record* keep);
    void CloseRecord(Record& record);

    qint64 m_perAddressBytes;
    qint64 m_totalLimit;
    qint64 m_total = 0;
    QHash<QHostAddress, qint64> m_byAddress;
    std::unordered_set<Record*> m_records;
    Clock m_clock;
    QTimer* m_stallTimer = nullptr;
};
