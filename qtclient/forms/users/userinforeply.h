// The answer to another user's request for this user's info: the own
// description and picture from the settings and the upload queue's state.
#pragma once

#include "qtclient/store/memstream.h"

#include <QImage>
#include <QString>

class QByteArray;

// The reply body (code 16) for the settings user_description,
// user_picture_file and upload_slots and the queue's numbers.
MemStream BuildUserInfoReply(int queuedUploads, bool freeUploadSlot);

// A peer's picture, decoded only when its size and its announced dimensions
// are within bounds, at most 800 x 400 (scaled while decoding, aspect kept).
// A null image when the bytes are too many, no image, or too large.
QImage DecodeUserPicture(const QByteArray& bytes);

// The bounds DecodeUserPicture applies.
constexpr int kMaxUserPictureBytes = 16 * 1024 * 1024;
constexpr int kMaxUserPictureSide = 16384;
constexpr qint64 kMaxUserPicturePixels = 64LL * 1024 * 1024;
