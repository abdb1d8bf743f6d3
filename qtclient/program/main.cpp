// Program entry of MarlpineQt. The command line has no options of its own.
#include "qtclient/langs/languageresources.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/program/testcontrolchannel.h"
#include "qtclient/shell/ui/application.h"
#include "qtclient/shell/ui/terminationsignalwatcher.h"

#include <QSettings>

#include <limits>
#include <memory>

int main(int argc, char* argv[])
{
    // Declared first so that it outlives the application object it is
    // installed in.
    std::unique_ptr<InterfaceTranslation> translation;
    auto application = std::make_unique<Application>(QStringLiteral("MarlpineQt"), argc, argv);
    if (application->isRunning())
        return 0;

    // The network bearers are not to be polled: a poll stalls the network on
    // some systems. Qt refuses a negative interval with a warning at every
    // start, so the longest interval it takes stands for "never".
    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max()));

    auto settings = std::make_unique<QSettings>(QStringLiteral("MarlpineQt"), QStringLiteral("MarlpineQt"));
    const QString language = settings->value(QStringLiteral("Language")).toString();
    translation = std::make_unique<InterfaceTranslation>(language);

    // A session logout or service stop quits like the user would, so the
    // main window's destructor still saves the client data.
    TerminationSignalWatcher terminationWatcher;
    // Only when a test or the screenshot script asks for it.
    TestControlChannel testControl;

    int exitCode = 0;
    {
        MainWindow mainWindow;
        // Closing the window, unless into the tray, ends the program (the
        // application does not quit when its last window closes).
        bool closed = false;
        QObject::connect(&mainWindow, &MainWindow::closedForGood, application.get(), [&closed] {
            closed = true;
            QCoreApplication::quit();
        });
        mainWindow.show();
        mainWindow.Initialize();
        // A signal or a close during the start-up (while the first-run
        // dialogs wait, say) ends the program without entering the main loop.
        if (!terminationWatcher.IsTerminationRequested() && !closed)
            exitCode = application->exec();
    }
    settings.reset();
    application.reset();
    return exitCode;
}
