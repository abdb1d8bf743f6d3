#include "qtclient/store/delayedinvoker.h"

#include <QTimer>

#include <vector>

DelayedInvoker* DelayedInvoker::s_instance = nullptr;

DelayedInvoker::DelayedInvoker(QObject* parent) : QObject(parent)
{
    s_instance = this;
}

DelayedInvoker::~DelayedInvoker()
{
    if (s_instance == this)
        s_instance = nullptr;
}

DelayedInvoker* DelayedInvoker::Instance()
{
    return s_instance;
}

void DelayedInvoker::Invoke(QObject* target, const QString& slot, int delayMs)
{
    if (!target)
        return;
    const Call call(target, slot);
    if (m_pendingCalls.count(call))
        return;

    auto* timer = new QTimer(this);
    // The bookkeeping connection comes first so that the entry is gone when
    // the slot runs, and the slot may schedule itself again.
    connect(timer, &QTimer::timeout, this, &DelayedInvoker::OnTimeout);
    connect(timer, SIGNAL(timeout()), target, slot.toUtf8().constData());
    // A destroyed target's pending calls go with it: another object created
    // at the same address must not find its requests taken for those calls.
    connect(target, &QObject::destroyed, this, &DelayedInvoker::OnTargetDestroyed, Qt::UniqueConnection);
    timer->setInterval(delayMs);
    timer->setSingleShot(true);

    m_pendingCalls[call] = timer;
    m_timers[timer] = call;
    timer->start();
}

bool DelayedInvoker::IsPending(QObject* target, const QString& slot) const
{
    return m_pendingCalls.count(Call(target, slot)) != 0;
}

void DelayedInvoker::OnTimeout()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    if (!timer)
        return;
    const auto entry = m_timers.find(timer);
    if (entry != m_timers.end()) {
        m_pendingCalls.erase(entry->second);
        m_timers.erase(entry);
    }
    timer->deleteLater();
}

void DelayedInvoker::OnTargetDestroyed(QObject* target)
{
    std::vector<QTimer*> orphaned;
    for (auto it = m_pendingCalls.begin(); it != m_pendingCalls.end();) {
        if (it->first.first == target) {
            orphaned.push_back(it->second);
            m_timers.erase(it->second);
            it = m_pendingCalls.erase(it);
        } else {
            ++it;
        }
    }
    for (QTimer* timer : orphaned) {
        timer->stop();
        timer->deleteLater();
    }
}
