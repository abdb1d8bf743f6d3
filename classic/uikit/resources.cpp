/*
 * Every picture is painted with QPainter onto a transparent pixmap. Three painters serve all the
 * ids: a ringed dot, a white letter on a rounded square, and a button face that sets a small dot
 * beside a label. Icon and Bitmap turn a resource id into one of these drawings with fixed
 * colours. An id they do not know gives a generic lettered icon or a null pixmap.
 */
#include "classic/uikit/resources.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>

namespace res {

namespace {

// The 1.5 inset keeps the 1.5-wide ring inside the pixmap, since the pen straddles the ellipse
// edge. For size 16, the rect spans 1.5 to 14.5 and the pen reaches 0.75 to 15.25.
QPixmap Dot(const QColor &fill, const QColor &ring, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return pixmap;
}

// The pixmap is always 16 by 16: a 14-pixel rounded square with a 1-pixel margin, and a bold
// 10-pixel white letter centred over the whole pixmap.
QPixmap Glyph(const QColor &fill, const QString &letter)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    // Starting from the application font keeps the platform's family; only the pixel size and the
    // weight are forced.
    QFont font = QApplication::font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return pixmap;
}

// The face is 60 by 22. The 9-pixel dot is centred vertically, because 6.5 + 9/2 = 11, half of 22.
// The text runs from x 16 to the right edge.
QPixmap StatusButton(const QColor &colour, const QString &text)
{
    QPixmap pixmap(60, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // darker(140) gives the rim a darker shade of the same fill, so each status colour gets a
    // matching outline.
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 6.5, 9, 9));
    QFont font = QApplication::font();
    font.setPixelSize(11);
    p.setFont(font);
    // The label takes the palette's button text colour, so it follows the current theme rather
    // than a fixed colour.
    p.setPen(QApplication::palette().color(QPalette::ButtonText));
    p.drawText(QRect(16, 0, 44, 22), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

} // namespace

// Any id not listed falls through to the "V" glyph, so a caller always gets a non-null icon.
QIcon Icon(int id)
{
    switch (id) {
    case 103: // the program
        return QIcon(Dot(QColor(0x2e, 0x7d, 0x9a), QColor(0x1b, 0x4f, 0x63), 32));
    case 218: // offline
        return QIcon(Dot(QColor(0x9e, 0x9e, 0x9e), QColor(0x61, 0x61, 0x61), 16));
    case 219: // away
        return QIcon(Dot(QColor(0xf2, 0xb1, 0x34), QColor(0x9c, 0x6b, 0x0d), 16));
    case 220: // online
        return QIcon(Dot(QColor(0x3c, 0xb3, 0x4a), QColor(0x1e, 0x6b, 0x27), 16));
    case 190: // alert, first step
        return QIcon(Dot(QColor(0xe5, 0x39, 0x35), QColor(0x8e, 0x1c, 0x1a), 16));
    case 191: // alert, second step
        // This uses the same ring as the first alert step with a white fill, so the two steps
        // differ only inside the ring.
        return QIcon(Dot(QColor(0xff, 0xff, 0xff), QColor(0x8e, 0x1c, 0x1a), 16));
    case 117: // web view
        return QIcon(Glyph(QColor(0x3f, 0x6f, 0xb5), QStringLiteral("W")));
    default: return QIcon(Glyph(QColor(0x60, 0x7d, 0x8b), QStringLiteral("V")));
    }
}

// Unlike Icon, an unknown id here yields a null QPixmap, which a caller can test with isNull().
QPixmap Bitmap(int id)
{
    switch (id) {
    case 175: return StatusButton(QColor(0x9e, 0x9e, 0x9e), QStringLiteral("Offline"));
    case 176: return StatusButton(QColor(0x3c, 0xb3, 0x4a), QStringLiteral("Online"));
    case 198: return StatusButton(QColor(0xf2, 0xb1, 0x34), QStringLiteral("Away"));
    case 202: return Glyph(QColor(0xf2, 0xb1, 0x34), QStringLiteral("A"));
    case 207: return Glyph(QColor(0x3f, 0x6f, 0xb5), QStringLiteral("M"));
    case 208: return Glyph(QColor(0x2e, 0x7d, 0x32), QStringLiteral("B"));
    case 209: return Glyph(QColor(0x2e, 0x7d, 0x9a), QStringLiteral("S"));
    case 210: return Glyph(QColor(0x2e, 0x7d, 0x32), QStringLiteral("+"));
    case 211: return Glyph(QColor(0xc6, 0x28, 0x28), QStringLiteral("-"));
    case 212: return Glyph(QColor(0x54, 0x6e, 0x7a), QStringLiteral("T"));
    case 213: return Glyph(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("F"));
    case 215: return Glyph(QColor(0x00, 0x83, 0x8f), QStringLiteral("U"));
    case 261: return Glyph(QColor(0xad, 0x14, 0x57), QStringLiteral("W"));
    case 265: return Glyph(QColor(0xef, 0x6c, 0x00), QStringLiteral("L"));
    default: return QPixmap();
    }
}

} // namespace res
