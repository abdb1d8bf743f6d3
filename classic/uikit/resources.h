#pragma once

// The program's pictures by resource id: icons (program, status, alert,
// view kinds) and bitmaps (status button, command images), drawn at run
// time so the program carries no image files.

#include <QIcon>
#include <QPixmap>

namespace res {

QIcon Icon(int id);
QPixmap Bitmap(int id);

} // namespace res
