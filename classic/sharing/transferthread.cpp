/*
 * Runs one transfer's data phase on its own thread and reports the outcome through a weak
 * reference, so a transfer that is gone by then gets no call.
 */
#include "classic/sharing/transferthread.h"

#include "classic/sharing/transfer.h"

TransferThread::TransferThread(Transfer *transfer, RCPtr<Socket> socket, std::shared_ptr<TransferDataPhase> phase,
                               uint32_t uploadSettleMs)
    : m_transfer(transfer), m_target(transfer), m_socket(std::move(socket)), m_phase(std::move(phase)),
      m_uploadSettleMs(uploadSettleMs)
{}

TransferThread::~TransferThread() = default;

void TransferThread::Cancel()
{
    // The phase is stopped first so its loop ends; the event then releases an upload that is
    // waiting to settle.
    m_phase->RequestStop();
    m_cancel.Set(true);
}

void TransferThread::Run()
{
    m_done = m_phase->Run(*m_socket);
    if (m_done) {
        m_socket->CloseWithLinger();
        // The downloader ends the exchange: an upload reports its end a
        // little later, unless it is cancelled meanwhile.
        if (m_phase->GetParams().direction == TD_UPLOAD && m_uploadSettleMs > 0)
            m_cancel.WaitFor(m_uploadSettleMs);
    }
    RequestStop();
}

void TransferThread::OnFinish()
{
    if (m_transfer.IsAlive())
        m_target->OnDataPhaseEnded(m_done, m_phase->GetAbortReason());
}
