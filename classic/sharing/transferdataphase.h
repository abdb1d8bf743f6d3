#pragma once

// The data phase of one transfer on its file connection, run on the
// transfer's worker thread: the side that sent the request writes the u32
// token, the downloader writes its u64 resume offset, and the uploader sends
// the file from that offset to its end in raw bytes. Moves blocks through a
// buffer of its own, paced by the shared limit of its direction, measuring
// the speed. Touches nothing of the window thread: the caller reads the
// result once Run has returned.

#include "classic/core/stream.h"
#include "classic/platform/manualevent.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The speed limit of one direction shared by all its transfers: a pool of
// unused time lets the next blocks of any of them go without waiting.
class TransferThrottle {
public:
    explicit TransferThrottle(uint32_t poolCapMs) : m_poolCapMs(poolCapMs) {}
    // Kilobytes (1024 bytes) per second for the whole direction; 0: none.
    void SetLimit(double kilobytesPerSecond) { m_limit.store(kilobytesPerSecond); }
    double GetLimit() const { return m_limit.load(); }
    int GetActive() const { return m_active.load(); }
    double GetPool() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_poolMs;
    }
    void Enter() { ++m_active; }
    void Leave() { --m_active; }
    // Milliseconds to sleep after a block of `bytes` that took `elapsedMs`.
    uint32_t Delay(uint32_t bytes, uint32_t elapsedMs);

private:
    std::atomic<double> m_limit{0};
    std::atomic<int> m_active{0};
    mutable std::mutex m_mutex;
    double m_poolMs = 0;
    const uint32_t m_poolCapMs;
};

class TransferDataPhase {
public:
    // Under a speed limit the bytes move in blocks of 1024, each followed
    // by its share of the wait, so no wait grows long and the limit holds
    // evenly. Without one nothing waits, and larger blocks keep the copy
    // cheap. A download takes what has arrived, up to a block.
    static constexpr uint32_t kBlockSize = 1024;
    static constexpr uint32_t kUnlimitedBlockSize = 64 * 1024;
    static constexpr uint32_t kSampleMs = 2000;
    // A limit's wait is slept in pieces of at most this, each counting as
    // activity for the stall check and each ending early on a stop.
    static constexpr uint32_t kWaitSliceMs = 1000;

    struct Params {
        TransferDirection direction = TD_DOWNLOAD;
        bool sendToken = false;
        uint32_t token = 0;
        uint64_t size = 0;
        // Downloads: the bytes of the incomplete file already held.
        uint64_t resumeOffset = 0;
        // Downloads: the incomplete file; uploads: the real file.
        std::string filePath;
        // Called on the worker thread after every block with the bytes done.
        std::function<void(uint64_t)> onBlock;
    };

    TransferDataPhase(const Params &params, TransferThrottle *throttle = nullptr);

    // The whole exchange; true when every byte moved. Worker thread.
    bool Run(Stream &socket);
    // Any thread: the loop ends before its next block with AR_LOCAL_ABORT,
    // and a limit's wait ends at once.
    void RequestStop()
    {
        m_stop.store(true);
        m_stopSignal.Set(true);
    }

    const Params &GetParams() const { return m_params; }
    AbortReason GetAbortReason() const { return m_reason; }
    uint64_t GetBytesDone() const { return m_bytesDone.load(); }
    uint64_t GetResumeOffset() const { return m_resumeOffset; }
    uint32_t GetSpeed() const { return m_speed.load(); }
    // Tick of the start of the exchange, of the last block moved or of the
    // last piece of a limit's wait: a connection that never moves a byte
    // still counts as stalled, one that keeps to a low limit never does.
    uint32_t GetLastActivity() const { return m_lastActivity.load(); }

private:
    bool Fail(AbortReason reason);
    bool Loop(Stream &socket, std::FILE *file);
    // The limit's wait after a block; false when a stop came meanwhile.
    bool Wait(uint32_t ms);

    Params m_params;
    TransferThrottle *m_throttle;
    std::atomic<bool> m_stop{false};
    plat::ManualEvent m_stopSignal{false};
    std::atomic<uint64_t> m_bytesDone{0};
    std::atomic<uint32_t> m_speed{0};
    std::atomic<uint32_t> m_lastActivity{0};
    uint64_t m_resumeOffset = 0;
    AbortReason m_reason = AR_COMM_ERROR;
    std::vector<unsigned char> m_buffer;
};
