/*
 * Decodes the bytes once, when the window is built, and only after checking the size the header
 * announces. The painter stretches the image over the whole widget. The first show with a valid
 * image resizes the window to the image's size.
 */
#include "classic/uikit/picturewindow.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

QImage CPictureWindow::Load(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    // QBuffer takes a non-const array, so it reads from a copy of the caller's bytes.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header, so it can refuse a huge picture cheaply; an unreadable format
    // gives an invalid size and an empty image.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return QImage();
    return reader.read();
}

CPictureWindow::CPictureWindow(const QByteArray &bytes, QWidget *parent)
    : QWidget(parent, Qt::Window), m_image(Load(bytes))
{
    setObjectName(QStringLiteral("PictureWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(200, 200, 100, 100);
}

void CPictureWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once: the client area becomes the picture's size, the corner stays.
    if (IsValid() && m_fitted != m_image.size()) {
        m_fitted = m_image.size();
        resize(m_image.size());
    }
}

void CPictureWindow::paintEvent(QPaintEvent *)
{
    if (!IsValid())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_image);
}
