/*
 * Registers the chaticons resource once per process, behind a static flag.
 */
#include "qtclient/forms/chat/chatresources.h"

#include <QtGlobal>

void InitChatResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(chaticons);
}
