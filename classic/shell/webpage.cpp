#include "classic/shell/webpage.h"

#include "classic/shell/plainwebpage.h"
#ifdef MARLPINE_HAVE_WEBENGINE
#include "classic/shell/enginewebpage.h"
#endif

#include <QGuiApplication>

#include <unistd.h>

bool WebEngineBuiltIn()
{
#ifdef MARLPINE_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

std::unique_ptr<CWebPage> CreateWebPage(QWidget *parent)
{
#ifdef MARLPINE_HAVE_WEBENGINE
    // The engine draws through a window system: on the offscreen platform
    // of automated runs the address page stands in. Run as root, the
    // engine refuses to start with its sandbox and ends the program; the
    // sandbox stays on, so the address page stands in there too unless the
    // user turned the sandbox off himself.
    const bool drawable = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                          QGuiApplication::platformName() != QLatin1String("minimal");
    const bool sandboxRefused = geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
    if (drawable && !sandboxRefused)
        return std::make_unique<CEngineWebPage>(parent);
#endif
    return std::make_unique<CPlainWebPage>(parent);
}
