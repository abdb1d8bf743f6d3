/*
 * Runs the data phase of one transfer over an already open stream: it exchanges the token and
 * start offset, then copies blocks between the file and the socket until the announced size is
 * reached. One TransferThrottle is shared by the transfers it is given to, and each Run registers
 * with it through Enter and Leave around its loop. Progress, speed and the last-activity tick are
 * atomics, so another thread can read them while the loop runs. A stop flag and a stop signal end
 * the loop and any throttle wait early. Each failure records an AbortReason and returns false.
 */
#include "classic/sharing/transferdataphase.h"

#include "classic/core/paths.h"
#include "classic/platform/files.h"
#include "classic/platform/tick.h"
#include "classic/sharing/speedrecorder.h"

#include <algorithm>

// The limit is in KB per second, and a block's target time is multiplied by the active count. For
// example, 8192 bytes at limit 64 with 2 active gives 8/64 s × 2 = 250 ms, so a block that took
// 100 ms waits 150. Time a block ran over its target is banked in m_poolMs, up to m_poolCapMs. The
// next call subtracts it once and then empties it.
uint32_t TransferThrottle::Delay(uint32_t bytes, uint32_t elapsedMs)
{
    const double limit = m_limit.load();
    if (limit <= 0)
        return 0;
    const int active = std::max(1, m_active.load());
    // Milliseconds this block may take so that all transfers of the
    // direction together keep to the limit.
    const double target = static_cast<double>(bytes) / 1024.0 * 1000.0 / limit * active;
    std::lock_guard<std::mutex> lock(m_mutex);
    const double wanted = target - m_poolMs;
    m_poolMs = 0;
    if (elapsedMs >= wanted) {
        m_poolMs = std::min<double>(elapsedMs - wanted, m_poolCapMs);
        return 0;
    }
    return static_cast<uint32_t>(wanted - elapsedMs);
}

TransferDataPhase::TransferDataPhase(const Params &params, TransferThrottle *throttle)
    : m_params(params), m_throttle(throttle), m_buffer(kUnlimitedBlockSize)
{}

bool TransferDataPhase::Fail(AbortReason reason)
{
    m_reason = reason;
    return false;
}

bool TransferDataPhase::Run(Stream &socket)
{
    m_lastActivity.store(plat::TickCount());
    if (m_params.sendToken && !WriteValue(socket, m_params.token))
        return Fail(AR_SEND_START_OFFSET_ERROR);
    std::FILE *file = nullptr;
    if (m_params.direction == TD_DOWNLOAD) {
        m_resumeOffset = m_params.resumeOffset;
        // An offset past the announced size would make a negative block.
        if (m_resumeOffset > m_params.size)
            return Fail(AR_FILE_ERROR);
        if (!CreateFolderPath(GetParentFolder(m_params.filePath)))
            return Fail(AR_FILE_ERROR);
        // "r+b" keeps the bytes before the resume offset, while "wb" starts an empty file when the
        // offset is 0.
        file = plat::OpenFile(m_params.filePath, m_resumeOffset > 0 ? "r+b" : "wb");
        if (!file || !plat::SeekFile(file, m_resumeOffset)) {
            if (file)
                std::fclose(file);
            return Fail(AR_FILE_ERROR);
        }
        if (!WriteValue(socket, m_resumeOffset)) {
            std::fclose(file);
            return Fail(AR_SEND_START_OFFSET_ERROR);
        }
    } else {
        if (!ReadValue(socket, m_resumeOffset))
            return Fail(AR_RECEIVE_START_OFFSET_ERROR);
        file = plat::OpenFile(m_params.filePath, "rb");
        if (!file)
            return Fail(AR_FILE_ERROR);
        // The peer's offset must lie within the announced size, and the file position must really
        // land there.
        if (m_resumeOffset > m_params.size || !plat::SeekFile(file, m_resumeOffset) ||
            plat::TellFile(file) != static_cast<int64_t>(m_resumeOffset)) {
            std::fclose(file);
            return Fail(AR_FILE_ERROR);
        }
    }
    m_bytesDone.store(m_resumeOffset);
    // Enter and Leave bracket only the loop, so Delay shares the limit just among loops that are
    // running.
    if (m_throttle)
        m_throttle->Enter();
    const bool done = Loop(socket, file);
    if (m_throttle)
        m_throttle->Leave();
    // A close error counts only when the loop succeeded, so the loop's own reason is kept.
    if (std::fclose(file) != 0 && done)
        return Fail(AR_FILE_ERROR);
    return done;
}

// Sleeps in slices of at most kWaitSliceMs so that a stop is seen promptly. It refreshes the
// activity tick so that long throttle waits do not look like a stall.
bool TransferDataPhase::Wait(uint32_t ms)
{
    while (ms > 0) {
        if (m_stop.load())
            return false;
        const uint32_t slice = std::min(ms, kWaitSliceMs);
        if (m_stopSignal.WaitFor(slice))
            return false;
        ms -= slice;
        m_lastActivity.store(plat::TickCount());
    }
    return !m_stop.load();
}

bool TransferDataPhase::Loop(Stream &socket, std::FILE *file)
{
    const bool download = m_params.direction == TD_DOWNLOAD;
    uint32_t sampleStart = plat::TickCount();
    uint64_t sampleBytes = 0;
    uint32_t lastBlock = sampleStart;
    uint64_t done = m_bytesDone.load();
    while (done < m_params.size) {
        if (m_stop.load())
            return Fail(AR_LOCAL_ABORT);
        const bool limited = m_throttle && m_throttle->GetLimit() > 0;
        const uint32_t unit = limited ? kBlockSize : kUnlimitedBlockSize;
        uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(unit, m_params.size - done));
        if (download) {
            // ReadSome may return fewer bytes than asked for; 0 ends the download as a receive
            // error.
            block = socket.ReadSome(m_buffer.data(), block);
            if (block == 0)
                return Fail(AR_FILE_BLOCK_RECEIVE_ERROR);
            m_lastActivity.store(plat::TickCount());
            if (std::fwrite(m_buffer.data(), 1, block, file) != block)
                return Fail(AR_FILE_ERROR);
        } else {
            if (std::fread(m_buffer.data(), 1, block, file) != block)
                return Fail(AR_FILE_ERROR);
            if (!socket.Write(m_buffer.data(), block))
                return Fail(AR_FILE_BLOCK_SEND_ERROR);
            m_lastActivity.store(plat::TickCount());
        }
        done += block;
        m_bytesDone.store(done);
        if (m_params.onBlock)
            m_params.onBlock(done);
        // The final block skips the throttle wait and the speed sample.
        if (done == m_params.size)
            break;
        if (m_throttle) {
            const uint32_t wait = m_throttle->Delay(block, plat::TickCount() - lastBlock);
            if (!Wait(wait))
                return Fail(AR_LOCAL_ABORT);
        }
        sampleBytes += block;
        const uint32_t after = plat::TickCount();
        // A speed sample is taken once more than kSampleMs has passed since the last one, and its
        // counters then restart.
        if (static_cast<uint32_t>(after - sampleStart) > kSampleMs) {
            m_speed.store(SpeedRecorder::SampleSpeed(sampleBytes, after - sampleStart));
            sampleStart = after;
            sampleBytes = 0;
        }
        // Because this tick is taken after the wait, the next Delay measures only that block's own
        // transfer time.
        lastBlock = after;
    }
    if (download && std::fflush(file) != 0)
        return Fail(AR_FILE_ERROR);
    return true;
}
