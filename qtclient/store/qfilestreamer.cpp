/*
 * Forwards reads and writes to the given Qt device, succeeding only when every requested byte
 * moved; a null device or a negative count fails, and zero bytes succeed without touching the
 * device.
 */
#include "qtclient/store/qfilestreamer.h"

#include <QIODevice>

QFileStreamer::QFileStreamer(QIODevice* device) : mp_device(device) {}

QFileStreamer::~QFileStreamer() = default;

bool QFileStreamer::read(void* destination, int n)
{
    if (n < 0 || !mp_device)
        return false;
    if (n == 0)
        return true;
    return mp_device->read(static_cast<char*>(destination), n) == n;
}

bool QFileStreamer::write(const void* source, int n)
{
    if (n < 0 || !mp_device)
        return false;
    if (n == 0)
        return true;
    return mp_device->write(static_cast<const char*>(source), n) == n;
}
