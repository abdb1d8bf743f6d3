#include "qtclient/peer/framebudget.h"

#include <utility>

FrameBudget::FrameBudget(qint64 perAddressBytes, qint64 totalBytes)
    : m_perAddressBytes(perAddressBytes), m_totalLimit(totalBytes)
{}

QHostAddress FrameBudget::Key(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(v4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR network = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        network[i] = 0;
    return QHostAddress(network);
}

FrameBudget::Holding FrameBudget::Hold(const QHostAddress& from)
{
    ++m_holdings;
    return Holding(this, Key(from));
}

FrameBudget::Holding::Holding(Holding&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_address(std::move(other.m_address)),
      m_bytes(std::exchange(other.m_bytes, 0))
{}

FrameBudget::Holding& FrameBudget::Holding::operator=(Holding&& other) noexcept
{
    if (this != &other) {
        Release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_address = std::move(other.m_address);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

FrameBudget::Holding::~Holding()
{
    Release();
}

void FrameBudget::Holding::Release()
{
    if (!m_budget)
        return;
    Resize(0);
    --m_budget->m_holdings;
    m_budget = nullptr;
}

bool FrameBudget::Holding::Resize(qint64 bytes)
{
    if (!m_budget)
        return bytes <= 0;
    bytes = qMax<qint64>(bytes, 0);
    const qint64 growth = bytes - m_bytes;
    if (growth == 0)
        return true;
    FrameBudget& budget = *m_budget;
    auto held = budget.m_byAddress.find(m_address);
    const qint64 fromAddress = held == budget.m_byAddress.end() ? 0 : held.value();
    if (growth > 0 &&
        (fromAddress + growth > budget.m_perAddressBytes || budget.m_total + growth > budget.m_totalLimit))
        return false;
    budget.m_total += growth;
    if (fromAddress + growth == 0) {
        if (held != budget.m_byAddress.end())
            budget.m_byAddress.erase(held);
    } else if (held == budget.m_byAddress.end()) {
        budget.m_byAddress.insert(m_address, growth);
    } else {
        held.value() += growth;
    }
    m_bytes = bytes;
    return true;
}
