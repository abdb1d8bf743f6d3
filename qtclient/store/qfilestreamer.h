// A stream over a Qt I/O device that the caller creates, opens and owns.
#pragma once

#include "qtclient/store/stream.h"

class QIODevice;

class QFileStreamer : public Stream {
public:
    explicit QFileStreamer(QIODevice* device);
    ~QFileStreamer() override;

    // True exactly when the device moved all n bytes.
    bool read(void* destination, int n) override;
    bool write(const void* source, int n) override;

    QIODevice* device() const { return mp_device; }

private:
    QIODevice* mp_device;
};
