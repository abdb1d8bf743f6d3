// The classic client's reading of the distributed network's server
// messages: the child-parent map (shown as the distributed network's tree),
// the parameters the server sets, the possible parents and the distributed
// messages the server hands down (a search among them is answered from an
// empty share). Each input is a run of frames (u32 length, then the body);
// a body's first byte chooses the server code from the distributed
// network's codes and the rest is its payload, handed to the subscribers of
// that code as the server messenger hands them. Every child-parent map
// becomes the tree of a distributed network window, built but not shown.
// Set up once, rebuilt every few thousand inputs.
//
// Nothing here reaches another machine: there is no server connection and
// no peer connector, so no possible parent is ever connected to.
#include "fuzz/classicfuzzsupport.h"
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/useraddressmanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/shell/dnetdialog.h"

#include <QApplication>

#include <memory>

namespace {

const uint32_t kCodes[] = {
    DistributionManager::SM_CHILD_PARENT_MAP,
    DistributionManager::SM_SET_PARENT_MIN_SPEED,
    DistributionManager::SM_SET_PARENT_SPEED_CONNECTION_RATIO,
    DistributionManager::SM_SET_PARENT_INACTIVITY_BEFORE_DISCONNECT,
    DistributionManager::SM_SET_SERVER_INACTIVITY_BEFORE_DISCONNECT,
    DistributionManager::SM_NODES_IN_CACHE_BEFORE_DISCONNECT,
    DistributionManager::SM_SET_SECONDS_BEFORE_PING_CHILDREN,
    DistributionManager::SM_POSSIBLE_PARENTS,
    DistributionManager::SM_DNET_MESSAGE,
};

// What the application does with every map: the addresses are recorded,
// and the window's tree is filled.
class MapWindow : public Weakable {
public:
    void OnMap(ChildParentMap map)
    {
        CDNetDialog dialog;
        for (const auto &entry : map) {
            if (UserAddressManager *addresses = UserAddressManager::GetInstance())
                addresses->SetAddress(entry.first, entry.second.address, static_cast<int32_t>(entry.second.port));
            dialog.AddNode(entry.second.address, entry.second.parentAddress);
        }
        dialog.OnInitDialog();
    }
};

struct Components {
    ServerMessenger messenger;
    UserAddressManager addresses;
    DistributionManager distribution;
    SearchManager searches{fuzz::QuietSearchServices()};
    MapWindow window;
    Components() { distribution.ChildParentMapReceived.Connect(&window, &MapWindow::OnMap); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<Components> components;
    static int inputsSinceRebuild = 0;
    if (!components) {
        fuzz::ScratchFolder();
        static int argc = 1;
        static char name[] = "marlpine-fuzz";
        static char *argv[] = {name, nullptr};
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        new QApplication(argc, argv);
    }
    if (!components || ++inputsSinceRebuild > 4096) {
        components.reset();
        components = std::make_unique<Components>();
        inputsSinceRebuild = 0;
    }
    fuzz::ForEachFrame(data, size, [&](const uint8_t *body, size_t length) {
        if (length < 1)
            return;
        const uint32_t code = kCodes[body[0] % (sizeof kCodes / sizeof kCodes[0])];
        MemStream payload(body + 1, unsigned(length - 1));
        components->messenger.MessageReceived.Fire(code, payload);
    });
    return 0;
}
