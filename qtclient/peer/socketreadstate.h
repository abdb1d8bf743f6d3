// What the peer messenger knows about the frame it is receiving on one socket.
#pragma once

#include "qtclient/peer/framebudget.h"
#include "qtclient/store/memstream.h"

#include <QString>
#include <QtGlobal>

struct SocketReadState {
    // The current frame's length is known.
    bool headerRead = false;
    // The current frame's body length.
    quint32 messageLength = 0;
    // The next four raw bytes are a file connection's transfer token.
    bool awaitingFileToken = false;
    // The socket went to another component; the receive loop stops reading it.
    bool handedOver = false;
    // The peer's user name, for the file connection's hand-over.
    QString user;
    // The current body; its write position counts the bytes received. Its
    // storage grows with the bytes that actually arrive, never ahead of them.
    MemStream body;
    // The body's storage while its frame is arriving, counted against the
    // frame budget; nothing between frames.
    FrameBudget::Holding held;
    // Frames on this socket are obfuscated.
    bool obfuscated = false;
    // The running key of the current frame after its length field.
    quint32 obfuscationKey = 0;

    // A frame of that body length begins; false when the frame budget has
    // no room for the body's storage.
    bool StartFrame(quint32 length);
    // Makes room in the body for needed bytes, at most doubling its storage:
    // the storage follows the bytes that arrived, never the length the peer
    // announced. False when the frame budget has no room for it.
    bool MakeRoom(qint64 needed);
    // The frame was handled: the next one may begin. A large body's storage
    // goes with its frame, and the frame budget gets back what it held.
    void FinishFrame();
};
