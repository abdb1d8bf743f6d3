// Varn, the classic Marlpine client.
#include "classic/network/loginmanager.h"
#include "classic/platform/qteventsource.h"
#include "classic/platform/quitsignals.h"
#include "classic/program/testdrive.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/varnapp.h"
#include "classic/views/userlistbar.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

// MARLPINE_SCREENSHOT=<file>: once logged in, the main frame is drawn into
// the file and the program quits (for the project's pictures).
class ScreenshotHook : public Weakable {
public:
    ScreenshotHook(CMainFrame *frame, QString path) : m_frame(frame), m_path(std::move(path))
    {
        if (LoginManager *login = LoginManager::GetInstance())
            login->StateChanged.Connect(this, &ScreenshotHook::OnState);
    }
    void OnState(LoginState state)
    {
        if (state != LS_LOGGED_IN || m_taken)
            return;
        m_taken = true;
        QPointer<CMainFrame> frame(m_frame);
        const QString path = m_path;
        QTimer::singleShot(0, [frame, path] {
            if (!frame)
                return;
            frame->grab().save(path);
            // MARLPINE_SCREENSHOT_USERLIST=<file>: the user list bar as well.
            const char *users = std::getenv("MARLPINE_SCREENSHOT_USERLIST");
            if (users && CUserListBar::GetInstance() && CUserListBar::GetInstance()->parentWidget())
                CUserListBar::GetInstance()->parentWidget()->grab().save(QString::fromLocal8Bit(users));
            frame->close();
        });
    }

private:
    CMainFrame *m_frame;
    QString m_path;
    bool m_taken = false;
};

} // namespace

int main(int argc, char **argv)
{
#ifdef MARLPINE_HAVE_WEBENGINE
    // The embedded web page shares the window system's drawing contexts,
    // which has to be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MarlPine"));
    QApplication::setQuitOnLastWindowClosed(false);

    ui::QtEventSource events;
    CVarnApp app(&events);
    // The end of the desktop session (or a kill) ends the program as its
    // Quit command does, saving what it keeps.
    ui::QuitSignals quitSignals([&app] { app.QuitBySignal(); });
    // A question open on the screen holds up nothing else: server messages,
    // peers and time limits are served from its loop.
    events.SetNestedWork([&app] { app.GetPump()->RunNestedPass(); },
                         [&app] { return app.GetPump()->TimeUntilNestedWork(); });

    std::unique_ptr<TestDrive> drive;
    if (std::getenv("MARLPINE_TEST_DRIVE")) {
        drive = std::make_unique<TestDrive>();
        ui::SetModalDriver(drive.get());
        CMainFrame::SetClock(&TestDrive::Clock);
    }

    if (!app.InitInstance())
        return 0;

    std::unique_ptr<ScreenshotHook> screenshot;
    if (const char *path = std::getenv("MARLPINE_SCREENSHOT"))
        screenshot = std::make_unique<ScreenshotHook>(app.MainFrame(), QString::fromLocal8Bit(path));
    if (drive)
        drive->Start(app.MainFrame());

    const int result = app.Run();
    ui::SetModalDriver(nullptr);
    return result;
}
