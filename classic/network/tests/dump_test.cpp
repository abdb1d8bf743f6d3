// The diagnostic dump counts the live networking objects and ends with the
// distributed network's text.

#include "classic/network/distributionmanager.h"
#include "classic/network/socketdumper.h"

#include "classic/network/tests/peertestsupport.h"

using namespace peertest;

namespace {

// Checks the text SocketDumper().Dump() produces. Per the expectations here, it opens with six
// count lines and a blank line, and the DistributionManager's text follows only while a
// DistributionManager exists. DumpTest adds nothing to PeerTest. Each test builds its objects,
// splits the dump into lines with Lines and compares them.
class DumpTest : public PeerTest {};

// Splits on '\n' and drops the newline itself. Text after the last newline is dropped, so "a\nb"
// gives only {"a"}, and a dump ending "objects.\n\n" yields a trailing empty entry.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(DumpTest, CountsWithoutConnections)
{
    const std::vector<std::string> lines = Lines(SocketDumper().Dump());
    ASSERT_GE(lines.size(), 7u);
    const std::vector<std::string> expected{
        "0 SocketHandle objects.",
        "0 Socket objects, 0 open, 0 closed.",
        "0 MessageSocket objects, 0 open, 0 closed.",
        "0 PeerAcceptProcess objects.",
        "0 PeerConnectProcess objects.",
        "0 PeerIndirectConnectProcess objects.",
        "",
    };
    // Only the first seven lines are compared here, so a longer dump still shows which of these
    // lines differ before the size check below fails.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
    EXPECT_EQ(lines.size(), 7u); // no distributed network manager: nothing follows
}

TEST_F(DumpTest, DetachedHandleCountsOnceAndTheDistributedTextFollows)
{
    DistributionManager dist;
    testnet::Pair pair = testnet::Connected();
    Keep(pair.far);
    RCPtr<Socket> socket(new Socket(new SocketHandle(pair.near)));
    RCPtr<Socket> closed(new Socket(new SocketHandle(Keep(plat::net::CreateTcpSocket()))));
    closed->Close();
    // DetachHandle moves the handle from socket into the MessageSocket. The expected counts follow
    // from that: one SocketHandle, both Socket objects closed, and the MessageSocket open.
    auto *message = new MessageSocket(socket->DetachHandle());

    const std::string text = SocketDumper().Dump();
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "1 SocketHandle objects.");
    EXPECT_EQ(lines[1], "2 Socket objects, 0 open, 2 closed.");
    EXPECT_EQ(lines[2], "1 MessageSocket objects, 1 open, 0 closed.");
    EXPECT_EQ(lines[6], "");
    // Lines from index 7 on are the DistributionManager's. Only the first few have fixed
    // positions; later fields are checked anywhere in the text as whole lines.
    EXPECT_EQ(lines[7], "DistributionManager info: ");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "mp_parentSocket = 0");
    EXPECT_NE(text.find("\nm_serverIsParent = true\n"), std::string::npos);
    EXPECT_NE(text.find("\nm_parentSpeedConnectionRatio = 2\n"), std::string::npos);
    EXPECT_NE(text.find("\nm_secondsBeforePingChildren = 60\n"), std::string::npos);
    message->Close();
    env.RunPass();
}

} // namespace
