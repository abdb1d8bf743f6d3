// Every icon the windows name by resource path is there once the kit's
// resources are registered.
#include "qtclient/uikit/uikitresources.h"

#include <QFile>
#include <QIcon>

#include <gtest/gtest.h>

TEST(UiKitResources, EveryNamedIconExists)
{
    InitUiKitResources();
    InitUiKitResources();
    for (const char* name :
         {"browse",         "wishlist", "search",   "online", "offline",   "away",   "transfer", "folder", "pause",
          "download",       "users",    "alert",    "wipe",   "room",      "play",   "lock",     "info",   "gold_star",
          "circular_arrow", "stop",     "shutdown", "save",   "duplicate", "delete", "chat"}) {
        const QString path = QStringLiteral(":/icons/%1_icon").arg(QLatin1String(name));
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull());
    }
}
