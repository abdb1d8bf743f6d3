#include "qtclient/peer/peerframe.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

void PeerFrame::Mask(char* data, int size, quint32& runningKey)
{
    // Worked example: size 6 gives the groups 0..3 and 4..5, and the key is rotated twice. Bytes 4
    // and 5 take the key's two lowest bytes. A caller that masks in several pieces must pass the
    // same runningKey on, and each piece except the last must be a multiple of four bytes.
    for (int group = 0; group < size; group += 4) {
        runningKey = RotateLeft(runningKey);
        const int end = qMin(group + 4, size);
        for (int i = group; i < end; ++i)
            data[i] = char(quint8(data[i]) ^ quint8(runningKey >> (8 * (i - group))));
    }
}

QByteArray PeerFrame::Plain(const char* body, int size)
{
    QByteArray frame(4 + size, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(size), frame.data());
    if (size > 0)
        memcpy(frame.data() + 4, body, size_t(size));
    return frame;
}

QByteArray PeerFrame::Obfuscated(const char* body, int size, quint32 key)
{
    QByteArray frame(8 + size, Qt::Uninitialized);
    qToLittleEndian<quint32>(key, frame.data());
    qToLittleEndian<quint32>(quint32(size), frame.data() + 4);
    if (size > 0)
        memcpy(frame.data() + 8, body, size_t(size));
    // The key stays in clear; masking begins at the length field, so 4 + size bytes are masked. It
    // works on a copy, so the key written at offset 0 is not rotated.
    quint32 running = key;
    Mask(frame.data() + 4, 4 + size, running);
    return frame;
}

quint32 PeerFrame::RandomKey()
{
    const quint32 r1 = quint32(std::rand());
    const quint32 r2 = quint32(std::rand());
    const quint32 r3 = quint32(std::rand());
    const quint32 r4 = quint32(std::rand());
    // Only the low eight bits of r1 survive the shift by 24, so each draw gives one byte.
    return (r1 << 24) | ((r2 % 256) << 16) | ((r3 % 256) << 8) | (r4 % 256);
}

MemStream PeerFrame::PeerInit(const QString& user, const QString& type, quint32 token)
{
    MemStream message;
    message.writeNumber<quint8>(1);
    message.writeQString(user);
    message.writeQString(type);
    message.writeNumber<quint32>(token);
    return message;
}

MemStream PeerFrame::RelayedReply(quint32 token)
{
    MemStream message;
    message.writeNumber<quint8>(0);
    message.writeNumber<quint32>(token);
    return message;
}
