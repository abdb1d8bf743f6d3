// The classic client's readers of the central server's messages: each input
// is a run of frames (u32 length, body starting with the u32 code) handed to
// the server messenger as its socket delivers them, and from there to every
// component subscribed to the code (user status and statistics, privileges,
// peer addresses, chat rooms, tickers, private and admin messages, the
// ignore list, interests and recommendations). What they send back goes
// nowhere. Set up once: the messenger and the components; they are
// rebuilt every few thousand inputs so that what earlier inputs left stays
// bounded.
//
// The peer connector and the distribution manager are left out: they answer
// a relayed connection request or a list of possible parents by connecting
// to the address the message names, and fuzz runs reach this machine only.
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/network/useraddressmanager.h"
#include "classic/network/userprivilegesinformer.h"
#include "classic/network/userstatusmanager.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/serverlink.h"

#include <memory>

namespace {

struct Components {
    ServerMessenger messenger;
    UserStatusManager status;
    UserAddressManager addresses;
    UserPrivilegesInformer privileges;
    MessagingManager messaging;
    IgnoreManager ignores;
    ChatroomManager rooms;
    RecommendManager interests;
    RoomTickerManager tickers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<Components> components;
    static int inputsSinceRebuild = 0;
    if (!components) {
        social::SetServerSendHook([](uint32_t, const MemStream&) { return true; });
    }
    if (!components || ++inputsSinceRebuild > 4096) {
        components.reset();
        components = std::make_unique<Components>();
        inputsSinceRebuild = 0;
    }
    fuzz::ForEachFrame(data, size, [](const uint8_t* body, size_t length) {
        MemStream message(body, unsigned(length));
        components->messenger.OnSocketMessage(nullptr, message);
    });
    return 0;
}
