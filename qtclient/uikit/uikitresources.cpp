/*
 * Registers the uikiticons resource once; a static flag skips repeats.
 */
#include "qtclient/uikit/uikitresources.h"

#include <QtGlobal>

void InitUiKitResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(uikiticons);
}
