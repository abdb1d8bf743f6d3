#include "classic/core/mutex.h"

Mutex::Mutex(bool /*lazy*/) {}

Mutex::~Mutex()
{
    // Waits while another thread holds the lock; when this thread holds it,
    // the extra hold taken here lets every outstanding one be released.
    m_mutex.lock();
    ++m_lockCount;
    while (m_lockCount > 0) {
        --m_lockCount;
        m_mutex.unlock();
    }
}

void Mutex::Lock()
{
    m_mutex.lock();
    ++m_lockCount;
}

void Mutex::Unlock()
{
    --m_lockCount;
    m_mutex.unlock();
}
