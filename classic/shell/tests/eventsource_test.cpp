// The window thread's loop on Qt: the pump's calls run while Qt's events
// are dispatched, and a modal dialog opened from a pump call keeps serving
// calls posted from other threads until it closes.
#include "classic/core/functor.h"
#include "classic/core/pumpapp.h"
#include "classic/core/threadpump.h"
#include "classic/platform/qteventsource.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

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
        // A safety net: a pump that never ran the call fails the test here
        // instead of hanging it.
        QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(7); });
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
    events.SetNestedWork([&app] { app.GetPump()->RunPostedCalls(); });
    Window window(app);
    app.GetPump()->Post(new member_call0<Window>(&window, &Window::OpenModal));
    app.Run();
    EXPECT_EQ(window.result, QDialog::Accepted);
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
