// Another user's info reply as the user info tab shows it: the picture is
// decoded only within bounds.
#pragma once

#include <QImage>

class QByteArray;

// A peer's picture, decoded only when its size and its announced dimensions
// are within bounds, at most 800 x 400 (scaled while decoding, aspect kept).
// A null image when the bytes are too many, no image, or too large.
QImage DecodeUserPicture(const QByteArray& bytes);

// The bounds DecodeUserPicture applies.
constexpr int kMaxUserPictureBytes = 16 * 1024 * 1024;
constexpr int kMaxUserPictureSide = 16384;
constexpr qint64 kMaxUserPicturePixels = 64LL * 1024 * 1024;
