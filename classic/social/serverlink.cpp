/*
 * Routes every outgoing social message either to a test hook or to the server messenger, and
 * supplies readers that tolerate short or oversized reply fields. The hook lives in a
 * function-local static, so it exists from its first use, and a test swaps it in and out with
 * SetServerSendHook.
 */
#include "classic/social/serverlink.h"

#include "classic/core/servermessenger.h"

#include <utility>

namespace social {

namespace {

ServerSendHook &Hook()
{
    static ServerSendHook hook;
    return hook;
}

// A string element of a list: its length above the limit fails it.
bool ReadElement(InputStream &in, std::string &text)
{
    return static_cast<bool>(in >> text);
}

} // namespace

bool SendToServer(uint32_t code, const MemStream &body)
{
    // A non-empty hook takes the message on its own, and the messenger is not called.
    if (Hook())
        return Hook()(code, body);
    ServerMessenger *messenger = ServerMessenger::GetInstance();
    return messenger && messenger->Send(code, body);
}

ServerSendHook SetServerSendHook(ServerSendHook hook)
{
    ServerSendHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

MemStream StringBody(const std::string &text)
{
    MemStream body;
    body << text;
    return body;
}

bool ReadLenientString(InputStream &in, std::string &text)
{
    text.clear();
    uint32_t length = 0;
    if (!ReadValue(in, length) || length > kMaxWireLength)
        return false;
    // A value of Available() below zero is taken as unknown, which leaves Read to fail on a short
    // stream.
    const int64_t available = in.Available();
    if (available >= 0 && available < length)
        return false;
    std::string bytes(length, '\0');
    if (length && !in.Read(&bytes[0], length))
        return false;
    // Example: a 5-byte field "ab\0cd" yields "ab", while all five bytes are still consumed.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    text.swap(bytes);
    return true;
}

void ReadPartialSet(InputStream &in, std::set<std::string> &out)
{
    out.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxWireLength)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!ReadElement(in, text))
            return;
        out.insert(std::move(text));
    }
}

void ReadPartialScores(InputStream &in, std::map<std::string, int32_t> &out)
{
    out.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxWireLength)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        int32_t score = 0;
        if (!ReadElement(in, text) || !ReadValue(in, score))
            return;
        // A repeated item keeps the last score read.
        out[text] = score;
    }
}

} // namespace social
