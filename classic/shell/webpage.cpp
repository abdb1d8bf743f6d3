#include "classic/shell/webpage.h"

#include "classic/shell/plainwebpage.h"
#ifdef MARLPINE_HAVE_WEBENGINE
#include "classic/shell/enginewebpage.h"
#endif

#include <QGuiApplication>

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
    // of automated runs the address page stands in.
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal"))
        return std::make_unique<CEngineWebPage>(parent);
#endif
    return std::make_unique<CPlainWebPage>(parent);
}
