#include "classic/network/process.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

#include "classic/core/tests/sockettestsupport.h"
#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A self-deleting process that waits for a reply and a time-out at once,
// the shape every multi-step exchange of the client has.
class WaitingProcess : public Process, public Weakable {
public:
    explicit WaitingProcess(std::vector<std::string> &trace, int *deleted) : m_trace(trace), m_deleted(deleted) {}
    ~WaitingProcess() override { ++*m_deleted; }

    void Start()
    {
        BuildChart();
        Begin();
    }

    // Late callbacks: both arrive through the pump, bound weakly.
    void OnReply()
    {
        m_trace.push_back("reply in " + GetState());
        if (!IsInState("Waiting"))
            return;
        Replied();
    }
    void OnTimeout()
    {
        m_trace.push_back("timeout in " + GetState());
        if (!IsInState("Waiting"))
            return;
        TimedOut();
    }

protected:
    virtual void BuildChart()
    {
        AddTransition("Begin", "Waiting");
        AddTransition("Waiting", "Replied");
        AddTransition("Waiting", "TimedOut");
        AddTransition("Replied", "Success");
        AddTransition("TimedOut", "Failure");
        AddTransition("Begin", "Waiting"); // listed twice: no effect
    }

private:
    void Begin()
    {
        EnterState("Begin");
        Waiting();
    }
    void Waiting()
    {
        EnterState("Waiting");
        GetApplicationPump()->Schedule(new member_call0<WaitingProcess>(this, &WaitingProcess::OnTimeout), 1000, false);
    }
    void Replied()
    {
        EnterState("Replied");
        Terminal(true, "Success");
    }
    void TimedOut()
    {
        EnterState("TimedOut");
        Terminal(false, "Failure");
    }
    void Terminal(bool success, const char *name)
    {
        EnterState(name);
        FireFinished(success);
        delete this;
    }

    std::vector<std::string> &m_trace;
    int *m_deleted;
};

class FinishRecorder : public Weakable {
public:
    explicit FinishRecorder(std::vector<std::string> &trace, const char *name, bool leaveInHandler = false)
        : m_trace(trace), m_name(name), m_leave(leaveInHandler)
    {}
    void OnFinished(bool success, Process *process)
    {
        m_trace.push_back(std::string(m_name) + (success ? " ok " : " failed ") + process->GetState());
        if (m_leave)
            process->Finished.Disconnect(WeakRef(this));
    }

private:
    std::vector<std::string> &m_trace;
    const char *m_name;
    bool m_leave;
};

class ProcessTest : public ::testing::Test {
protected:
    ProcessTest() : m_clockScope(&m_clock) {}

    plat::FakeTickClock m_clock{5000};
    plat::ScopedTickClock m_clockScope;
    sockettest::PumpEnv m_env;
    std::vector<std::string> m_trace;
    int m_deleted = 0;
};

} // namespace

TEST(ProcessChart, EnterStateIgnoresTheChartAndAddTransitionIsASet)
{
    struct Bare : Process {
    } process;
    EXPECT_EQ(process.GetState(), "");
    process.AddTransition("A", "B");
    process.AddTransition("A", "B");
    process.AddTransition("A", "C");
    EXPECT_EQ(process.GetChart().at("A").size(), 2u);
    EXPECT_TRUE(process.IsTransitionListed("A", "B"));
    EXPECT_FALSE(process.IsTransitionListed("B", "A"));

    process.EnterState("A");
    process.EnterState("Z"); // not listed after "A": taken all the same
    EXPECT_EQ(process.GetState(), "Z");
    EXPECT_FALSE(process.IsInState("z")) << "state names compare byte for byte";
}

// Whichever of the awaited events comes first decides; the other one finds
// the process gone (weak binding) or in another state (re-check).
TEST_F(ProcessTest, FirstOfReplyAndTimeoutWinsAndTheLaterOneHasNoEffect)
{
    struct Case {
        bool replyFirst;
        std::vector<std::string> callbacks;
        std::vector<std::string> finishes; // sorted: subscribers fire in address order
    };
    const Case cases[] = {
        {true, {"reply in Waiting"}, {"first ok Success", "second ok Success"}},
        {false, {"timeout in Waiting"}, {"first failed Failure", "second failed Failure"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> finishes;
        m_trace.clear();
        m_deleted = 0;
        auto *process = new WaitingProcess(m_trace, &m_deleted);
        // One subscriber leaves inside its own handler; the other is still called.
        FinishRecorder first(finishes, "first", /*leaveInHandler=*/true);
        FinishRecorder second(finishes, "second");
        process->Finished.Connect(&first, &FinishRecorder::OnFinished);
        process->Finished.Connect(&second, &FinishRecorder::OnFinished);
        process->Start();
        EXPECT_EQ(process->GetState(), "Waiting");
        // Bound now, while the process lives, as a real request's callback is.
        func_call *reply = new member_call0<WaitingProcess>(process, &WaitingProcess::OnReply);

        if (c.replyFirst) {
            GetApplicationPump()->Post(reply);
            m_env.RunPass();
            m_clock.Advance(2000); // the time-out falls due after the process is gone
            m_env.RunPass();
        } else {
            m_clock.Advance(2000);
            m_env.RunPass();
            GetApplicationPump()->Post(reply);
            m_env.RunPass();
        }
        std::sort(finishes.begin(), finishes.end());
        EXPECT_EQ(m_trace, c.callbacks) << "the late callback never reached the deleted process";
        EXPECT_EQ(finishes, c.finishes);
        EXPECT_EQ(m_deleted, 1) << "deleted once, right after its report";
    }
}

// A late callback that still finds the process alive but past the state
// that issued its request does nothing.
TEST_F(ProcessTest, LateCallbackOnALiveProcessIsIgnored)
{
    class Lingering : public Process, public Weakable {
    public:
        void Wait() { EnterState("AwaitingAddress"); }
        void Done() { EnterState("Success"); }
        void OnLate()
        {
            if (!IsInState("AwaitingAddress"))
                return;
            ++acted;
        }
        int acted = 0;
    } process;
    process.Wait();
    process.OnLate();
    process.Done();
    process.OnLate();
    EXPECT_EQ(process.acted, 1);
    EXPECT_EQ(process.GetState(), "Success");
}
