// Accepted peer connections: the first message decides who gets the
// connection; anything malformed, or nothing at all, closes it.

#include "classic/network/tests/peertestsupport.h"

#include <algorithm>
#include <set>

using namespace peertest;
using sockettest::WriteAll;

namespace {

class PeerAcceptTest : public PeerTest {
protected:
    // Connects, sends the bytes and pumps until done() holds and the accept
    // process is gone.
    plat::net::SOCKET Handshake(const std::string &bytes, const std::function<bool()> &done)
    {
        const plat::net::SOCKET peer = ConnectToListener();
        WriteAll(peer, bytes);
        EXPECT_TRUE(Pump([&] { return done() && peers->GetAcceptProcesses().empty(); }));
        return peer;
    }
};

std::string PeerInit(uint8_t code, const std::string &user, const std::string &type, uint32_t token)
{
    return std::string(1, static_cast<char>(code)) + Str(user) + Str(type) + U32(token);
}

TEST_F(PeerAcceptTest, PeerInitsArePublishedUnderTheirType)
{
    StartListening();
    struct Case {
        const char *what;
        std::string body;
        std::string user;
        std::string type;
    };
    const std::string nulName = Str(std::string("abc\0def", 7));
    std::string longInit = PeerInit(1, "erin", "P", 0);
    longInit += std::string(1024 - longInit.size(), 'x'); // the largest body taken
    const Case cases[] = {
        {"code 1, messaging", PeerInit(1, "bob", "P", 0), "bob", "P"},
        {"any non-zero code is a peer init", PeerInit(7, "carol", "F", 99), "carol", "F"},
        {"bytes after the token are ignored", PeerInit(1, "dave", "D", 5) + "trailing", "dave", "D"},
        {"a user name is cut at its NUL", std::string(1, '\1') + nulName + Str("P") + U32(0), "abc", "P"},
        {"a body of 1024 bytes", longInit, "erin", "P"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recorder.accepted.clear();
        const plat::net::SOCKET peer = Handshake(Frame(c.body), [&] { return !recorder.accepted.empty(); });
        ASSERT_EQ(recorder.accepted.size(), 1u);
        const Recorder::Accepted &got = recorder.accepted[0];
        EXPECT_EQ(got.user, c.user);
        ASSERT_TRUE(got.socket);
        EXPECT_EQ(got.socket->GetAttribute("user").ToString(), c.user);
        EXPECT_EQ(got.socket->GetAttribute("type").ToString(), c.type);
        EXPECT_EQ(got.socket->GetAttribute("outgoing").ToString(), "false");
        // The published socket is the peer's connection.
        ASSERT_TRUE(got.socket->Write("ok", 2));
        EXPECT_EQ(sockettest::ReadBytes(peer, 2), "ok");
    }
}

TEST_F(PeerAcceptTest, RelayedReplyGoesToTheProcessWaitingForItsToken)
{
    StartListening();
    peers->IndirectConnectionAccepted.Connect(&recorder, &Recorder::OnIndirect, 0xDEADBEEFu);
    Recorder other;
    peers->IndirectConnectionAccepted.Connect(&other, &Recorder::OnIndirect, 7u);

    const plat::net::SOCKET peer =
        Handshake(Frame(std::string(1, '\0') + U32(0xDEADBEEFu)), [&] { return !recorder.indirect.empty(); });

    ASSERT_EQ(recorder.indirect.size(), 1u);
    EXPECT_TRUE(other.indirect.empty());
    EXPECT_TRUE(recorder.accepted.empty());
    // The waiting process names the connection, not the accept side.
    EXPECT_TRUE(recorder.indirect[0]->GetAttributes().empty());
    ASSERT_TRUE(recorder.indirect[0]->Write("x", 1));
    EXPECT_EQ(sockettest::ReadBytes(peer, 1), "x");
}

TEST_F(PeerAcceptTest, MalformedFirstMessagesCloseTheConnection)
{
    StartListening();
    peers->IndirectConnectionAccepted.Connect(&recorder, &Recorder::OnIndirect, 0u);
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string tooLong = PeerInit(1, "bob", "P", 0);
    tooLong += std::string(1025 - tooLong.size(), 'x'); // well formed, one byte too long
    const Case cases[] = {
        {"length 0", U32(0)},
        {"length 1025", Frame(tooLong)},
        {"negative length", U32(0xFFFFFFFFu)},
        {"peer init without its token", Frame(std::string(1, '\1') + Str("bob") + Str("P"))},
        {"peer init without a type", Frame(std::string(1, '\1') + Str("bob"))},
        {"relayed reply with a short token", Frame(std::string(1, '\0') + std::string(3, '\0'))},
        {"name longer than the body", Frame(std::string(1, '\1') + U32(50) + "bob")},
        {"ends inside the body", U32(40) + std::string(1, '\1') + Str("bob")},
        {"ends inside the length", std::string(2, '\5')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const plat::net::SOCKET peer = ConnectToListener();
        WriteAll(peer, c.bytes);
        if (std::string(c.what).find("ends") == 0)
            plat::net::Shutdown(peer, plat::net::SD_SEND); // the peer gives up half-way
        // Closed by us: the peer sees the end of the stream.
        ASSERT_TRUE(Pump([&] { return PeerClosed(peer) && peers->GetAcceptProcesses().empty(); }));
        EXPECT_TRUE(recorder.accepted.empty());
        EXPECT_TRUE(recorder.indirect.empty());
    }
}

TEST_F(PeerAcceptTest, ConnectionOfATypeNobodyWantsIsClosed)
{
    StartListening();
    const plat::net::SOCKET peer = ConnectToListener();
    WriteAll(peer, Frame(PeerInit(1, "bob", "X", 0)));
    ASSERT_TRUE(Pump([&] { return PeerClosed(peer) && peers->GetAcceptProcesses().empty(); }));
    EXPECT_TRUE(recorder.accepted.empty());
}

TEST_F(PeerAcceptTest, SilentPeerIsDroppedWhenTheHandshakeTimesOut)
{
    StartListening();
    // One that sends nothing, one that stops inside its message.
    const plat::net::SOCKET silent = ConnectToListener();
    const plat::net::SOCKET partial = ConnectToListener();
    WriteAll(partial, U32(20) + std::string(1, '\1') + Str("bo"));
    // The partial one's length is read: its process waits inside the body.
    ASSERT_TRUE(Pump([&] {
        const std::set<PeerAcceptProcess *> &accepts = peers->GetAcceptProcesses();
        return accepts.size() == 2 && std::count_if(accepts.begin(), accepts.end(),
                                                    [](PeerAcceptProcess *p) { return p->IsReadingBody(); }) == 1;
    }));

    // The time-outs are timed calls: one that is due runs in this pass.
    clock.Advance(PeerAcceptProcess::kHandshakeTimeoutMs);
    RunPostedAndDueCalls();
    EXPECT_EQ(peers->GetAcceptProcesses().size(), 2u) << "not yet due";
    EXPECT_FALSE(PeerClosed(silent));
    EXPECT_FALSE(PeerClosed(partial));

    clock.Advance(1);
    ASSERT_TRUE(Pump([&] { return peers->GetAcceptProcesses().empty() && PeerClosed(silent) && PeerClosed(partial); }));
    EXPECT_TRUE(recorder.accepted.empty());
}

TEST_F(PeerAcceptTest, CompletedHandshakeIsNotCutByTheTimeOut)
{
    StartListening();
    const plat::net::SOCKET peer =
        Handshake(Frame(PeerInit(1, "bob", "P", 0)), [&] { return !recorder.accepted.empty(); });
    ASSERT_EQ(recorder.accepted.size(), 1u);
    // The time-out the handshake scheduled, were it still alive, runs in
    // this pass; the connection still carries what comes after it.
    clock.Advance(PeerAcceptProcess::kHandshakeTimeoutMs + 1);
    RunPostedAndDueCalls();
    ASSERT_TRUE(recorder.accepted[0].socket->Write("y", 1));
    EXPECT_EQ(sockettest::ReadBytes(peer, 1), "y");
}

} // namespace
