// The classic client's readers of peer messages: each input is one byte of
// user name choice, then a run of frames (u32 length, body starting with the
// u32 code) handed to the components subscribed to the code on the peer
// proxy, as the proxy hands them the messages of a connection (user
// information request and reply). Set up once: the proxy and the
// components, rebuilt every few thousand inputs.
//
// Nothing here reaches another machine: there is no server connection, so
// no user's address is known and an answer cannot open a connection.
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/core/stream.h"
#include "classic/network/peerproxy.h"
#include "classic/network/useraddressmanager.h"
#include "classic/social/serverlink.h"
#include "classic/social/userinfomanager.h"

#include <memory>
#include <string>

namespace {

// The queue's figures of an idle client, as every answer carries them.
struct IdleQueue : UploadQueueInfo {
    uint32_t GetMaxUploads() override { return 2; }
    uint32_t GetQueuedUploadCount() override { return 0; }
    bool HasFreeUploadSlot(const std::string &) override { return true; }
    int GetAcceptUploadsFrom() override { return 1; }
};

struct Components {
    ServerMessenger messenger;
    UserAddressManager addresses;
    PeerProxy proxy;
    IdleQueue queue;
    UserInfoManager info{queue};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<Components> components;
    static int inputsSinceRebuild = 0;
    if (!components)
        social::SetServerSendHook([](uint32_t, const MemStream &) { return true; });
    if (!components || ++inputsSinceRebuild > 4096) {
        components.reset();
        components = std::make_unique<Components>();
        inputsSinceRebuild = 0;
    }
    if (size < 1)
        return 0;
    static const std::string users[] = {"bob", "", "me", std::string("a\0b", 3)};
    const std::string &user = users[data[0] % 4];
    fuzz::ForEachFrame(data + 1, size - 1, [&](const uint8_t *body, size_t length) {
        MemStream message(body, unsigned(length));
        uint32_t code = 0;
        if (!ReadValue(message, code))
            return;
        MemStream rest(body + 4, unsigned(length - 4));
        components->proxy.MessageReceived.Fire(int(code), user, rest);
    });
    return 0;
}
