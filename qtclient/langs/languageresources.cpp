#include "qtclient/langs/languageresources.h"

#include <QtGlobal>

void InitLanguageResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(marlpineqt_langs);
}
