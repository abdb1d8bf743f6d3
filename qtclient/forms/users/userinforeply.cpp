#include "qtclient/forms/users/userinforeply.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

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
