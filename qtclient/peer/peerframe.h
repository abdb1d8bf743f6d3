// The frames of peer connections and the first message that opens each one.
//
// A frame is a u32 little-endian body length and the body. An obfuscated
// frame is a u32 key in clear followed by the plain frame masked with a
// running key: before each group of four bytes (counted from the start of the
// plain frame) the key is rotated left by one bit, and the group is XOR-ed
// with the key's bytes, least significant first. A last, shorter group uses
// the leading bytes of its key. Every frame draws its own key.
#pragma once

#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class PeerFrame {
public:
    // Longest body a peer may announce on a connection.
    static constexpr quint32 kMaxFrameLength = 52428800;
    // Longest first message a connection may open with: a peer init holding
    // two strings of the longest length a reader accepts, and its token.
    static constexpr quint32 kMaxFirstMessageLength = 1 + 4 + kStreamMaxCount + 4 + kStreamMaxCount + 4;
    // Message bodies above this many bytes count as activity every time the
    // received part crosses a multiple of it.
    static constexpr quint32 kActivityStep = 102400;

    static quint32 RotateLeft(quint32 key) { return (key << 1) | (key >> 31); }

    // Masks (or unmasks: the operation is its own inverse) size bytes in place,
    // continuing from runningKey, which is rotated before each group of four
    // and left as the key of the last group.
    static void Mask(char* data, int size, quint32& runningKey);

    // The plain frame of a body.
    static QByteArray Plain(const char* body, int size);
    // The obfuscated frame of a body under the key.
    static QByteArray Obfuscated(const char* body, int size, quint32 key);
    // A fresh key from the C library generator: four draws, the first giving
    // the top byte.
    static quint32 RandomKey();

    // The peer init: byte 1, the sender's user name, the connection type
    // ("P", "F" or "D") and the u32 token (0 from this client).
    static MemStream PeerInit(const QString& user, const QString& type, quint32 token = 0);
    // The answer to a connection request the server relayed: byte 0 and the
    // request's token.
    static MemStream RelayedReply(quint32 token);
};
