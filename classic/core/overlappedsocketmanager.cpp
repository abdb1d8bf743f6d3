/*
 * Carries socket receives and sends from their request queues to the I/O engine, and carries their
 * results back to the window thread. A request posted on a queue is submitted to the engine with
 * the request's id. The I/O thread polls the engine, and each completion reaches OnOperationDone,
 * which wraps it in a DoneCall and posts that to the application pump. On the window thread, the
 * call completes the request and then frees the buffer and the result. m_closing and the global
 * instance pointer are shared across threads; operations are only carried out after Initialize has
 * started the thread.
 */
#include "classic/core/overlappedsocketmanager.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

namespace {
std::atomic<OverlappedSocketManager *> g_theOverlappedSocketManager{nullptr};
// How long one step of the I/O thread waits; bounds how long a stop waits.
constexpr int kIoWaitMs = 1000;
} // namespace

// The bound call that carries a result to the window thread. It owns the
// result until it runs, so a result that never runs (the manager died, or
// the pump was destroyed first) still has its buffer freed.
class OverlappedSocketManager::DoneCall : public func_call {
public:
    DoneCall(OverlappedSocketManager *manager, bool receive, uint32_t id, OverlappedResult *result)
        : m_manager(manager), m_receive(receive), m_id(id), m_result(result)
    {
        m_target = static_cast<Weakable *>(manager);
    }
    ~DoneCall() override
    {
        if (m_result) {
            FreeBuffer(m_result->buffer);
            delete m_result;
        }
    }

    void Invoke() override
    {
        // Taking the result out before the handler hands ownership to OnReceiveDone/OnSendDone,
        // which free it; otherwise the destructor would free it a second time.
        OverlappedResult *result = m_result;
        m_result = nullptr;
        if (m_receive)
            m_manager->OnReceiveDone(m_id, result);
        else
            m_manager->OnSendDone(m_id, result);
    }
    size_t Size() const override { return sizeof(*this); }

private:
    OverlappedSocketManager *m_manager;
    bool m_receive;
    uint32_t m_id;
    OverlappedResult *m_result;
};

// The thread polls m_io, which is declared before m_thread and so is built first.
OverlappedSocketManager::OverlappedSocketManager()
    : m_io([this](const plat::AsyncIo::Completion &c) { OnOperationDone(c); }), m_thread(m_io)
{
    // Each request posted on a queue reaches the engine at once, carrying its id as the
    // completion's tag.
    m_receiveQueue.Started().Connect(this, &OverlappedSocketManager::OnReceiveRequested);
    m_sendQueue.Started().Connect(this, &OverlappedSocketManager::OnSendRequested);
    g_theOverlappedSocketManager.store(this, std::memory_order_release);
}

OverlappedSocketManager::~OverlappedSocketManager()
{
    // Set first, so completions that arrive during the stop or the cancel only free their buffers
    // instead of posting calls to a manager being destroyed.
    m_closing.store(true, std::memory_order_release);
    if (m_active.load()) {
        // Interrupt wakes a Poll that is waiting, so Stop need not sit out the full second.
        m_thread.RequestStop();
        m_io.Interrupt();
        m_thread.Stop();
    }
    m_io.CancelAll(); // frees the buffers; nobody is called back
    OverlappedSocketManager *self = this;
    // Clears the global only while it still names this manager, so a newer instance stays
    // registered.
    g_theOverlappedSocketManager.compare_exchange_strong(self, nullptr);
}

bool OverlappedSocketManager::Initialize()
{
    if (m_active.load())
        return true;
    if (!m_io.Open())
        return false;
    if (!m_thread.Start())
        return false;
    // Set only once both the engine and the thread have started.
    m_active.store(true, std::memory_order_release);
    return true;
}

std::string OverlappedSocketManager::GetStateText() const
{
    return IsActive() ? "Overlapped socket manager is active." : "Overlapped socket manager is inactive.";
}

OverlappedSocketManager *OverlappedSocketManager::GetInstance()
{
    return g_theOverlappedSocketManager.load(std::memory_order_acquire);
}

void OverlappedSocketManager::CancelSocket(plat::net::SOCKET sock)
{
    if (OverlappedSocketManager *manager = GetInstance())
        manager->m_io.CancelFd(sock);
}

void *OverlappedSocketManager::AllocateBuffer(size_t length)
{
    // A zero length still gets a one-byte array, so FreeBuffer's delete[] always has a matching
    // new[].
    return new char[length > 0 ? length : 1];
}

void OverlappedSocketManager::FreeBuffer(void *buffer)
{
    delete[] static_cast<char *>(buffer);
}

void OverlappedSocketManager::OverlappedThread::Run()
{
    m_io.Poll(kIoWaitMs);
}

void OverlappedSocketManager::OnReceiveRequested(uint32_t id, unsigned int sock, void *buffer, int length)
{
    m_io.Submit(plat::AsyncIo::Kind::Receive, static_cast<int>(sock), buffer, length, id);
}

void OverlappedSocketManager::OnSendRequested(uint32_t id, unsigned int sock, void *buffer, int length)
{
    m_io.Submit(plat::AsyncIo::Kind::Send, static_cast<int>(sock), buffer, length, id);
}

void OverlappedSocketManager::OnOperationDone(const plat::AsyncIo::Completion &completion)
{
    ThreadPump *pump = GetApplicationPump();
    // Without a pump there is nowhere to deliver the result, so the buffer is freed and no
    // callback runs.
    if (m_closing.load(std::memory_order_acquire) || !pump) {
        FreeBuffer(completion.buffer);
        return;
    }
    auto *result = new OverlappedResult;
    result->success = completion.success;
    result->buffer = completion.buffer;
    result->length = completion.length;
    pump->Post(new DoneCall(this, completion.kind == plat::AsyncIo::Kind::Receive, completion.id, result));
}

void OverlappedSocketManager::OnReceiveDone(uint32_t id, OverlappedResult *result)
{
    // The requester's callback runs inside Complete, so the buffer is still valid there; it is
    // freed only afterwards.
    m_receiveQueue.Complete(id, result);
    FreeBuffer(result->buffer);
    delete result;
}

void OverlappedSocketManager::OnSendDone(uint32_t id, OverlappedResult *result)
{
    m_sendQueue.Complete(id, result);
    FreeBuffer(result->buffer);
    delete result;
}
