// The answer to another user's request for this user's info, byte for byte.
#include "qtclient/app/userinforesponder.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const MemStream& stream)
{
    return QByteArray(stream.data(), stream.size());
}

QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

TEST(UserInfoResponderTest, ReplyCarriesDescriptionPictureSlotsAndQueueState)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    SetGlobalSetting("upload_slots", "2");
    EXPECT_EQ(Bytes(UserInfoResponder::BuildReply(3, false)), U32(16) + U32(0) + '\0' + U32(2) + U32(3) + '\0');

    QTemporaryDir dir;
    const QString picturePath = dir.filePath("me.png");
    QFile picture(picturePath);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("PICTURE");
    picture.close();
    // Line feeds go out as CR LF; nothing after a NUL is sent.
    SetGlobalSetting("user_description", QString::fromUtf8("two\nlines\0hidden", 16));
    SetGlobalSetting("user_picture_file", picturePath);
    SetGlobalSetting("upload_slots", "");
    EXPECT_EQ(Bytes(UserInfoResponder::BuildReply(0, true)),
              U32(16) + U32(10) + "two\r\nlines" + '\x01' + U32(7) + "PICTURE" + U32(0) + U32(0) + '\x01');
    // A picture that cannot be read is left out; the rest stays.
    SetGlobalSetting("user_picture_file", dir.filePath("missing.png"));
    EXPECT_EQ(Bytes(UserInfoResponder::BuildReply(1, true)),
              U32(16) + U32(10) + "two\r\nlines" + '\0' + U32(0) + U32(1) + '\x01');
}

} // namespace
