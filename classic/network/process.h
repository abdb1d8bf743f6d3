#pragma once

// A multi-step network negotiation: a short-lived object with named states,
// one member function per state. Each state function first records its own
// name through EnterState, then either calls the next state's function, issues
// requests whose callbacks are bound weakly to the process, or ends the
// process by firing Finished.
//
// Subclasses derive from Process first and Weakable second (a reference
// counted one from Process, ReferenceCounted and Weakable), declare a virtual
// BuildChart that lists the allowed transitions, and a Start that calls
// BuildChart and then the "Begin" state. The chart is documentation for
// readers and diagnostics: a transition it does not list is still taken.
//
// A callback that can arrive after the process has left the state that issued
// its request (a completion racing a time-out) checks IsInState first and does
// nothing when the state has moved on.

#include "classic/core/event.h"

#include <map>
#include <set>
#include <string>

class Process {
public:
    using Chart = std::map<std::string, std::set<std::string>>;

    // Fired once by the terminal state with (success, this process).
    event2<bool, Process *> Finished;

    Process() = default;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Allows `to` to follow `from`; adding a transition again changes nothing.
    void AddTransition(const std::string &from, const std::string &to);

    // Makes `name` the current state. Never fails, whatever the chart says.
    void EnterState(std::string name);

    const std::string &GetState() const { return m_state; }

    // Byte-for-byte comparison with the current state: the re-check a late
    // callback makes before it acts.
    bool IsInState(const std::string &name) const { return m_state == name; }

    // True when the chart lists `to` after `from`.
    bool IsTransitionListed(const std::string &from, const std::string &to) const;

    const Chart &GetChart() const { return m_chart; }

protected:
    // Not virtual: a process is deleted through its subclass's virtual
    // destructor (the one it inherits from Weakable), never through Process.
    ~Process() = default;

    // Fires Finished with (success, this). A self-deleting subclass deletes
    // itself right after this returns, on the same call stack.
    void FireFinished(bool success) { Finished.Fire(success, this); }

private:
    Chart m_chart;
    std::string m_state;
};
