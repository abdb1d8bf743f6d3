#pragma once

// The worker thread of one transfer's data phase: runs the token and offset
// exchange and the block loop on the file connection, closes the connection
// with linger once every byte moved, and hands the result to its transfer on
// the window thread when it has ended. It touches the transfer only through
// posted calls; a transfer destroyed meanwhile is simply not told.

#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/thread.h"
#include "classic/core/weakref.h"
#include "classic/sharing/transferdataphase.h"

#include <atomic>
#include <memory>

class Transfer;

class TransferThread : public Thread {
public:
    // How long a finished upload leaves the downloader before it reports
    // the end (the bytes have drained by then).
    static constexpr uint32_t kUploadSettleMs = 3000;

    TransferThread(Transfer *transfer, RCPtr<Socket> socket, std::shared_ptr<TransferDataPhase> phase,
                   uint32_t uploadSettleMs = kUploadSettleMs);
    ~TransferThread() override;
    TransferThread(const TransferThread &) = delete;
    TransferThread &operator=(const TransferThread &) = delete;

    // Any thread: the data loop ends before its next block, a settling
    // upload stops waiting.
    void Cancel();

protected:
    void Run() override;
    void OnFinish() override;

private:
    WeakRef m_transfer;
    Transfer *m_target;
    RCPtr<Socket> m_socket;
    std::shared_ptr<TransferDataPhase> m_phase;
    uint32_t m_uploadSettleMs;
    bool m_done = false;
    ManualEvent m_cancel{false};
};
