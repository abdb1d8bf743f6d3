// Program entry of MarlpineQt. The command line has no options of its own.
#include "qtclient/langs/languageresources.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/program/testcontrolchannel.h"
#include "qtclient/shell/ui/application.h"
#include "qtclient/shell/ui/terminationsignalwatcher.h"

#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace {

struct Translation {
    const char* setting;
    const char* resource;
    QLocale::Language language;
};

// Compared exactly and case-sensitively; the first match wins. Any other value
// (English, empty, unknown) keeps the interface in English.
const Translation kTranslations[] = {
    {"Spanish", ":/langs/spanish.qm", QLocale::Spanish}, {"Dutch", ":/langs/dutch.qm", QLocale::Dutch},
    {"French", ":/langs/french.qm", QLocale::French},    {"Russian", ":/langs/russian.qm", QLocale::Russian},
    {"Polish", ":/langs/polish.qm", QLocale::Polish},    {"German", ":/langs/german.qm", QLocale::German},
    {"Italian", ":/langs/italian.qm", QLocale::Italian}, {"Estonian", ":/langs/estonian.qm", QLocale::Estonian},
};

} // namespace

int main(int argc, char* argv[])
{
    // Declared first so that it outlives the application object it is
    // installed in.
    std::unique_ptr<QTranslator> translator;
    auto application = std::make_unique<Application>(QStringLiteral("MarlpineQt"), argc, argv);
    if (application->isRunning())
        return 0;

    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(-1));

    auto settings = std::make_unique<QSettings>(QStringLiteral("MarlpineQt"), QStringLiteral("MarlpineQt"));
    const QString language = settings->value(QStringLiteral("Language")).toString();
    InitLanguageResources();
    for (const Translation& translation : kTranslations) {
        if (language != QLatin1String(translation.setting))
            continue;
        // Installed even when the resource is missing, which leaves the
        // interface in English.
        translator = std::make_unique<QTranslator>();
        translator->load(QLocale(translation.language, QLocale::AnyCountry), QString::fromLatin1(translation.resource));
        application->installTranslator(translator.get());
        break;
    }

    // A session logout or service stop quits like the user would, so the
    // main window's destructor still saves the client data.
    TerminationSignalWatcher terminationWatcher;
    // Only when a test or the screenshot script asks for it.
    TestControlChannel testControl;

    int exitCode = 0;
    {
        MainWindow mainWindow;
        mainWindow.show();
        mainWindow.Initialize();
        // A signal during the start-up (while the first-run dialogs wait, say)
        // ends the program without entering the main loop.
        if (!terminationWatcher.IsTerminationRequested())
            exitCode = application->exec();
    }
    settings.reset();
    application.reset();
    return exitCode;
}
