#include "classic/network/process.h"

#include <utility>

void Process::AddTransition(const std::string &from, const std::string &to)
{
    m_chart[from].insert(to);
}

void Process::EnterState(std::string name)
{
    // The chart is declarative: an unlisted transition is taken all the same
    // and nothing is reported.
    m_state = std::move(name);
}

bool Process::IsTransitionListed(const std::string &from, const std::string &to) const
{
    auto found = m_chart.find(from);
    return found != m_chart.end() && found->second.count(to) != 0;
}
