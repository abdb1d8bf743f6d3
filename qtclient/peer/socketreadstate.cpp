/*
 * Tracks one socket's frame: StartFrame charges the frame budget for the storage kept between
 * frames, MakeRoom grows that storage as bytes arrive, and FinishFrame releases it.
 */
#include "qtclient/peer/socketreadstate.h"

#include <cstring>

namespace {

// A body's storage between frames, kept for the next one when no larger.
constexpr int kKeptBodyBytes = 4096;

} // namespace

bool SocketReadState::StartFrame(quint32 length)
{
    messageLength = length;
    headerRead = true;
    if (!held.Resize(body.capacity()))
        return false;
    held.Expect(length);
    return true;
}

bool SocketReadState::MakeRoom(qint64 needed)
{
    if (body.capacity() >= needed)
        return true;
    // Doubling never goes past the announced length unless more is needed: storage 4096, need 5000
    // and length 6000 give min(8192, 6000) = 6000.
    qint64 capacity = qMax<qint64>(needed, qint64(body.capacity()) * 2);
    capacity = qMin<qint64>(capacity, qMax<qint64>(needed, messageLength));
    // The budget is asked first, so a refusal leaves the body as it was.
    if (!held.Resize(capacity))
        return false;
    MemStream grown;
    grown.reserve(int(capacity));
    if (body.size() > 0) {
        std::memcpy(grown.writePointer(), body.data(), size_t(body.size()));
        grown.commitWrite(body.size());
    }
    body = grown;
    return true;
}

void SocketReadState::FinishFrame()
{
    headerRead = false;
    messageLength = 0;
    if (body.capacity() > kKeptBodyBytes)
        body = MemStream();
    else
        body.reset();
    held.Resize(0);
}
