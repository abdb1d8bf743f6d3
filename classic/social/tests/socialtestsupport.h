#pragma once

// Support for the social managers' tests: the messages they would send to
// the server, bodies built byte by byte, server messages handed to the
// messenger's subscribers, a data folder of their own, and one pass of the
// window thread's pump.

#include "classic/social/serverlink.h"

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"
#include "classic/network/userstatusmanager.h"
#include "classic/social/autoawaysetter.h"
#include "classic/social/userinfomanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace socialtest {

// The upload queue's figures as the user information answer reads them.
struct StubUploadQueue : UploadQueueInfo {
    uint32_t GetMaxUploads() override { return maxUploads; }
    uint32_t GetQueuedUploadCount() override { return queued; }
    bool HasFreeUploadSlot(const std::string &) override { return freeSlot; }
    int GetAcceptUploadsFrom() override { return acceptFrom; }
    uint32_t maxUploads = 2;
    uint32_t queued = 0;
    bool freeSlot = true;
    int acceptFrom = 1;
};

// The automatic away setter's collaborators: the own status and the main
// frame's hidden state in the test's variables, the away toggle flipping
// the status.
inline AutoAwaySetter::Hooks AwayHooks(UserStatus *status, const bool *hidden)
{
    AutoAwaySetter::Hooks hooks;
    hooks.ownStatus = [status] { return *status; };
    hooks.toggleAway = [status] { *status = *status == US_AWAY ? US_ONLINE : US_AWAY; };
    hooks.isHidden = [hidden] { return *hidden; };
    return hooks;
}

inline std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

inline std::string U8(uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

inline std::string Str(const std::string &text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

inline std::string Bytes(const MemStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
}

inline MemStream Body(const std::string &bytes)
{
    return MemStream(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Every message the managers hand to the server, while it lives.
class SentMessages {
public:
    SentMessages()
    {
        m_previous = social::SetServerSendHook([this](uint32_t code, const MemStream &body) {
            messages.emplace_back(code, Bytes(body));
            return true;
        });
    }
    ~SentMessages() { social::SetServerSendHook(m_previous); }
    SentMessages(const SentMessages &) = delete;
    SentMessages &operator=(const SentMessages &) = delete;

    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const auto &message : messages)
            codes.push_back(message.first);
        return codes;
    }

    std::vector<std::pair<uint32_t, std::string>> messages;

private:
    social::ServerSendHook m_previous;
};

// A message from the server, as the messenger hands it to its subscribers.
inline void Receive(ServerMessenger &messenger, uint32_t code, const std::string &body)
{
    MemStream stream = Body(body);
    messenger.MessageReceived.Fire(code, stream);
}

// A data folder removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/varn-social-XXXXXX";
        const char *made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string File(const std::string &name) const { return path + "/" + name; }
    std::string Read(const std::string &name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        if (!in)
            return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string path;
};

// The window thread of a test: the application pump, run on the test
// thread one pass at a time.
class Pump {
public:
    Pump() { SetApplicationPump(&pump); }
    ~Pump()
    {
        // Objects released on the window thread go now.
        RunPass();
        RunPass();
        if (GetApplicationPump() == &pump)
            SetApplicationPump(nullptr);
    }
    // Runs what is due now: posted calls (those posted meanwhile too, over
    // as many passes as they take) and the timed calls whose time has come
    // on the tick clock.
    void RunPass() { pumptest::RunPassesUntilNoneWait(pump); }

    ThreadPump pump;
};

} // namespace socialtest
