#pragma once

// What the frames still arriving may take of memory. Each message socket
// that draws on the budget is a holder: the bytes it keeps of the frame it
// is receiving are counted as they arrive (never the length the frame
// announces), and given back when the frame is complete or the connection
// ends. A holder that would take its remote address past its share is
// refused, and its socket closes, so a few addresses cannot take the whole
// budget. When all holders together are at the total, room is made
// instead, from the frames that are not moving first: connections that sit
// on unfinished frames make way for a newcomer rather than keep it out, and
// cannot push out a frame that arrives at a normal pace either.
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
// An unfinished frame that gets no byte for kStallMs is closed as well:
// nothing an honest peer sends stops that long in the middle of a frame.
//
// What came is told by the reader, which may be late: while it reads other
// connections, bytes wait for it in the system. Time spent so is the
// reader's, never the frame's. Bytes read at once came at some time since
// the frame's last bytes did, so they count spread over that time (a
// steady frame read in lumps keeps its pace); and a holder whose connection
// has bytes waiting to be read (a holder may tell them) counts them as come
// now: its frame has not stopped, and they count towards its pace. Only a
// frame that would otherwise go among the first (not moving, or keeping no
// pace) is asked.
//
// The message sockets hold and give back on the window thread; the budget
// is locked all the same, so that nothing else can see it half changed.
// The close functions run outside the lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class FrameBudget {
public:
    static constexpr uint64_t kPerAddressBytes = 64u << 20;
    static constexpr uint64_t kTotalBytes = 256u << 20;
    // How long an unfinished frame may go without a byte.
    static constexpr uint32_t kStallMs = 60 * 1000;
    // How often the program looks for such frames.
    static constexpr uint32_t kStallCheckMs = 5 * 1000;
    // The pace from which a frame counts as moving: a frame slower than
    // this would take over an hour to fill an address's share.
    static constexpr double kMovingBytesPerSecond = 16 * 1024;
    // How long the bytes that came count towards the pace: each counts
    // e^(-age / kPaceMs) of itself.
    static constexpr uint32_t kPaceMs = 2 * 1000;
    // How long a frame is too young for its pace to tell.
    static constexpr uint32_t kYoungMs = 1000;
    // How long a moving frame may go without a byte: far longer than
    // between the bytes of a frame at kMovingBytesPerSecond; and how much
    // longer than its bytes still to come take at its pace: longer than a
    // lost packet takes to come again (at least 200 ms) and than a busy
    // sender is late, so that an honest frame near its end is not taken
    // for one that stopped.
    static constexpr uint32_t kQuietMs = 1000;
    static constexpr uint32_t kLateMs = 500;

    using HolderId = uint64_t;

    explicit FrameBudget(uint64_t perAddressBytes = kPerAddressBytes, uint64_t totalBytes = kTotalBytes);

    FrameBudget(const FrameBudget &) = delete;
    FrameBudget &operator=(const FrameBudget &) = delete;

    // Milliseconds, compared by unsigned differences, for the stall rule
    // and the pace of frames: plat::TickCount unless set (tests drive their
    // own).
    void SetClock(std::function<uint32_t()> clock);

    // The bytes of a holder's connection that came and wait to be read.
    using Waiting = std::function<uint64_t()>;

    // A holder for a connection from the address (IPv4, host order),
    // holding nothing. The budget may close it through close, which runs
    // once and must not reenter the budget (post the work). With waiting,
    // the budget learns what waits to be read on the connection when it
    // judges the frame; it runs under the budget's lock and must not
    // reenter the budget either.
    HolderId Join(uint32_t address, std::function<void()> close, Waiting waiting = nullptr);
    // Gives back what the holder holds and forgets it.
    void Leave(HolderId holder);
    // The holder keeps bytes from now on. False, keeping what it held,
    // when growing to them would take its address past its share, when no
    // other holder can be closed to make room in the total, or when the
    // budget has closed this holder. Growth counts as progress; 0 ends the
    // frame.
    bool Hold(HolderId holder, uint64_t bytes);
    // A frame of the holder is under way and that many of its bytes came
    // now (none: it began). What Hold grows by is storage for bytes still
    // to come, so only this tells the pace.
    void Progress(HolderId holder, uint64_t arrived = 0);
    // The holder's frame under way is that many bytes long in all, as its
    // header announces: what it is still to bring. Never counted as held.
    void Expect(HolderId holder, uint64_t frameBytes);
    // Closes the holders whose unfinished frame got no byte for kStallMs
    // by the clock; how many.
    size_t CloseStalled();

    uint64_t GetHeld(HolderId holder) const;
    bool IsClosed(HolderId holder) const;
    uint64_t GetClaimed(uint32_t address) const;
    uint64_t GetTotalClaimed() const;
    size_t GetHolderCount() const;
    uint64_t GetPerAddressBytes() const { return m_perAddress; }
    // Expires with the budget: a holder that may outlive it asks first.
    std::weak_ptr<void> GetLifetime() const { return m_lifetime; }
    uint64_t GetTotalBytes() const { return m_total; }

private:
    struct Holder {
        uint32_t address = 0;
        uint64_t bytes = 0;
        uint32_t lastProgress = 0;
        // When the frame under way began, how long it is in all (whether
        // told) and how many of its bytes came.
        uint32_t frameStart = 0;
        uint64_t length = 0;
        bool lengthTold = false;
        uint64_t came = 0;
        // When the frame's last bytes came (its start, before any).
        uint32_t lastArrival = 0;
        // The frame's bytes that came lately, each counted less the longer
        // ago it came, as they stood at recentAt.
        double recent = 0;
        uint32_t recentAt = 0;
        // The bytes of the frame that came in each of its last kSlots
        // quarter seconds: quarter k of the frame, from frameStart +
        // k * kSlotMs on, in byQuarter[k % kSlots]; the latest that had bytes is
        // quarter `quarter`.
        static constexpr uint32_t kSlotMs = 250;
        static constexpr uint32_t kSlots = kPaceMs / kSlotMs;
        std::array<uint64_t, kSlots> byQuarter{};
        uint32_t quarter = 0;
        bool underWay = false;
        bool closed = false;
        std::function<void()> close;
        Waiting waiting;
    };
    // The seconds the holder's frame takes to be whole at the pace it has
    // kept, at now, with `pending` bytes more that came now (see above).
    static double SecondsToFinish(const Holder &holder, uint32_t now, uint64_t pending);
    // What waits to be read on the holder's connection: bytes that came now.
    static uint64_t Pending(const Holder &holder);

    uint32_t Now() const;
    // Under the lock.
    void Change(Holder &holder, uint64_t bytes);
    uint64_t ClaimedLocked(uint32_t address) const;
    // The holder's frame is under way, and arrived of its bytes came at now.
    static void Moved(Holder &holder, uint32_t now, uint64_t arrived);
    // Closes holders other than keep until growth fits in the total; false
    // when those that can be closed are not enough. Their close functions
    // go to closes.
    bool MakeRoom(uint64_t growth, const Holder &keep, uint32_t now, std::vector<std::function<void()>> &closes);
    // Takes the holder's bytes back and its close function out.
    std::function<void()> CloseLocked(Holder &holder);

    const uint64_t m_perAddress;
    const uint64_t m_total;
    mutable std::mutex m_mutex; // guards what follows
    std::unordered_map<uint32_t, uint64_t> m_claimed;
    std::unordered_map<HolderId, Holder> m_holders;
    HolderId m_nextId = 1;
    std::function<uint32_t()> m_clock;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    uint64_t m_totalClaimed = 0;
};
