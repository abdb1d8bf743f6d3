// The window thread's loop on Qt: the pump's calls run while Qt's events
// are dispatched, and a modal dialog opened from a pump call keeps serving
// the pump until it closes: calls posted from other threads, calls that
// were already waiting when it opened, and timed calls as they fall due
// (but never again the timed call that opened it).
#include "classic/core/functor.h"
#include "classic/core/pumpapp.h"
#include "classic/core/threadpump.h"
#include "classic/platform/qteventsource.h"
#include "classic/platform/tick.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace {

// The event source wired to the application's pump as the program wires it.
void ServeInNestedLoops(ui::QtEventSource &events, CPumpApp &app)
{
    events.SetNestedWork([&app] { app.GetPump()->RunNestedPass(); },
                         [&app] { return app.GetPump()->TimeUntilNestedWork(); });
}

// A safety net: a modal loop the pump never served ends here with this
// result, failing the test instead of hanging it.
constexpr int kNeverServed = 7;
void CloseIfNeverServed(QDialog &dialog)
{
    QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(kNeverServed); });
}

class Window : public Weakable {
public:
    explicit Window(CPumpApp &app) : m_app(app) {}
    void OpenModal()
    {
        QDialog dialog;
        m_dialog = &dialog;
        // Another thread asks for the dialog to close, through the pump.
        ThreadPump *pump = m_app.GetPump();
        std::thread worker([pump, this] { pump->Post(new member_call0<Window>(this, &Window::CloseModal)); });
        CloseIfNeverServed(dialog);
        result = dialog.exec();
        worker.join();
        m_dialog = nullptr;
        m_app.RequestQuit();
    }
    void CloseModal()
    {
        if (m_dialog)
            m_dialog->accept();
    }
    int result = -1;

private:
    CPumpApp &m_app;
    QDialog *m_dialog = nullptr;
};

TEST(QtEventSource, AModalLoopKeepsServingPostedCalls)
{
    ui::QtEventSource events;
    CPumpApp app(&events);
    ServeInNestedLoops(events, app);
    Window window(app);
    app.GetPump()->Post(new member_call0<Window>(&window, &Window::OpenModal));
    app.Run();
    EXPECT_EQ(window.result, QDialog::Accepted);
}

// A question asked from a pump call, answered (or timed out) by other pump
// calls; the clock is the test's.
class Question : public Weakable {
public:
    Question(CPumpApp &app, plat::FakeTickClock &clock) : m_app(app), m_clock(clock) {}
    ThreadPump *Pump() const { return m_app.GetPump(); }

    // Asks once; a minute passes while the user reads, when advance says so.
    void Ask()
    {
        if (++asked > 1)
            return;
        QDialog dialog;
        m_dialog = &dialog;
        if (advanceWhileOpen > 0)
            QTimer::singleShot(0, &dialog, [this] { m_clock.Advance(advanceWhileOpen); });
        CloseIfNeverServed(dialog);
        result = dialog.exec();
        m_dialog = nullptr;
        m_app.RequestQuit();
    }
    void Answer()
    {
        askedWhenAnswered = asked;
        if (m_dialog)
            m_dialog->accept();
    }
    // A loop call: posts the question and its answer together, once, so
    // that the loop's next look at the window thread's events takes the
    // one wake-up they made before the question opens.
    void PostBoth()
    {
        if (std::exchange(m_posted, true))
            return;
        Pump()->Post(new member_call0<Question>(this, &Question::Ask));
        Pump()->Post(new member_call0<Question>(this, &Question::Answer));
    }

    uint32_t advanceWhileOpen = 0;
    int asked = 0;
    int askedWhenAnswered = -1;
    int result = -1;

private:
    CPumpApp &m_app;
    plat::FakeTickClock &m_clock;
    QDialog *m_dialog = nullptr;
    bool m_posted = false;
};

class NestedLoopTest : public ::testing::Test {
protected:
    NestedLoopTest() { ServeInNestedLoops(events, app); }

    plat::FakeTickClock clock{1000};
    plat::ScopedTickClock useClock{&clock};
    ui::QtEventSource events;
    CPumpApp app{&events};
    Question question{app, clock};
};

TEST_F(NestedLoopTest, CallsAlreadyWaitingWhenAQuestionOpensAreServedInItsLoop)
{
    app.GetPump()->AddLoopCall(new member_call0<Question>(&question, &Question::PostBoth));
    app.Run();
    EXPECT_EQ(question.result, QDialog::Accepted);
}

TEST_F(NestedLoopTest, TimedCallsFallDueWhileAQuestionIsOpen)
{
    // A time limit of a minute, started before the question.
    question.advanceWhileOpen = 60001;
    app.GetPump()->Schedule(new member_call0<Question>(&question, &Question::Answer), 60000, false);
    app.GetPump()->Post(new member_call0<Question>(&question, &Question::Ask));
    app.Run();
    EXPECT_EQ(question.result, QDialog::Accepted);
}

TEST_F(NestedLoopTest, ARepeatingTimedCallThatAsksIsNotEnteredAgainWhileItsQuestionIsOpen)
{
    // The repeating call asks at its first run and is due again many times
    // while its question is open; the answer comes from another timed call.
    question.advanceWhileOpen = 5000;
    app.GetPump()->Schedule(new member_call0<Question>(&question, &Question::Ask), 1000, true);
    app.GetPump()->Schedule(new member_call0<Question>(&question, &Question::Answer), 3000, false);
    clock.Advance(1001);
    app.Run();
    EXPECT_EQ(question.result, QDialog::Accepted);
    EXPECT_EQ(question.askedWhenAnswered, 1);
}

// An object a pump call deletes later, outside any of Qt's events, goes at
// the loop's next turn, as a window closed from a login-state reaction does.
class LaterDeletion : public Weakable {
public:
    explicit LaterDeletion(CPumpApp &app) : m_app(app) {}
    void DeleteLater()
    {
        object = new QObject;
        QObject::connect(object, &QObject::destroyed, [this] {
            deleted = true;
            m_app.RequestQuit();
        });
        object->deleteLater();
    }
    QObject *object = nullptr;
    bool deleted = false;

private:
    CPumpApp &m_app;
};

TEST(QtEventSource, ObjectsDeletedLaterFromAPumpCallGoAtTheNextTurn)
{
    ui::QtEventSource events;
    CPumpApp app(&events);
    LaterDeletion later(app);
    app.GetPump()->Post(new member_call0<LaterDeletion>(&later, &LaterDeletion::DeleteLater));
    // A safety net: a loop that never deletes it fails the test here instead
    // of hanging it.
    QTimer::singleShot(20000, [&app] { app.RequestQuit(); });
    app.Run();
    EXPECT_TRUE(later.deleted);
    if (!later.deleted)
        delete later.object;
}

} // namespace
