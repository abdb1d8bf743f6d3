#include "qtclient/forms/users/userinforeply.h"

#include "qtclient/store/globalsettings.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

MemStream BuildUserInfoReply(int queuedUploads, bool freeUploadSlot)
{
    MemStream reply;
    reply.writeNumber<quint32>(16);
    QString description = GlobalSetting("user_description");
    description.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QByteArray text = description.toUtf8();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    reply.writeNumber<quint32>(quint32(text.size()));
    reply.write(text.constData(), text.size());

    QByteArray picture;
    bool hasPicture = false;
    const QString path = GlobalSetting("user_picture_file");
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            picture = file.read(size);
            hasPicture = picture.size() == size;
        }
    }
    reply.writeNumber<quint8>(hasPicture ? 1 : 0);
    if (hasPicture) {
        reply.writeNumber<quint32>(quint32(picture.size()));
        reply.write(picture.constData(), picture.size());
    }
    reply.writeNumber<quint32>(quint32(GlobalSetting("upload_slots").toUInt()));
    reply.writeNumber<quint32>(quint32(queuedUploads));
    reply.writeNumber<quint8>(freeUploadSlot ? 1 : 0);
    return reply;
}

QImage DecodeUserPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxUserPictureBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's dimensions are checked before any pixel is decoded, so a
    // small file announcing a huge image allocates nothing.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxUserPictureSide || size.height() > kMaxUserPictureSide ||
        qint64(size.width()) * size.height() > kMaxUserPicturePixels)
        return QImage();
    if (size.width() > 800 || size.height() > 400)
        reader.setScaledSize(size.scaled(800, 400, Qt::KeepAspectRatio));
    return reader.read();
}
