// The distributed network: a proposed parent is adopted by its first
// non-keep-alive message, its distributed messages reach the subscribers of
// their inner code and every child byte for byte, and the limits on
// capacity, message length and child count hold.

#include "classic/network/distributionmanager.h"

#include "classic/network/tests/peertestsupport.h"

#include "classic/core/peeradmission.h"

#include <algorithm>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>

using namespace peertest;
using sockettest::ReadFrame;
using sockettest::WriteAll;

namespace {

class SearchSink : public Weakable {
public:
    void OnSearch(MemStream &payload)
    {
        std::string bytes(payload.GetRemaining(), '\0');
        if (!bytes.empty())
            payload.Read(&bytes[0], static_cast<unsigned>(bytes.size()));
        searches.push_back(bytes);
    }
    std::vector<std::string> searches;
};

// Counts the messages a connection delivers, beside its own subscriber.
class MessageTap : public Weakable {
public:
    void OnMessage(MessageSocket *, MemStream &) { ++count; }
    int count = 0;
};

MemStream Body(const std::string &bytes)
{
    return MemStream(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// A distribution manager over the server's link, whatever else a test adds.
class DistributionTest : public PeerTest {
protected:
    ~DistributionTest() override
    {
        dist.reset();
        // Connections own themselves: close those still open so that they
        // are freed before the pump goes.
        const std::set<MessageSocket *> open = MessageSocket::GetRegistry();
        for (MessageSocket *socket : open)
            if (socket != messenger->GetSocket())
                socket->Close();
        env.RunPass();
    }

    // Every place for a parent candidate is held by a node that takes the
    // connection and says nothing, as one that is no parent does.
    void FillCandidatesWithSilentNodes()
    {
        uint16_t silentPort = 0;
        Keep(testnet::ListenAny(silentPort, 64));
        std::string list = U32(static_cast<uint32_t>(DistributionManager::kMaxParentAttempts));
        for (size_t i = 0; i < DistributionManager::kMaxParentAttempts; ++i)
            list += Str("mute" + std::to_string(i)) + U32(kLoopback) + U32(silentPort);
        SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, list);
        ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    }

    std::unique_ptr<DistributionManager> dist;
};

class DNetTest : public DistributionTest {
protected:
    DNetTest()
    {
        AttachServer();
        peers->Start();
        dist.reset(new DistributionManager);
        // Children must come from an address below ours.
        dist->SetLocalAddress(kLoopback + 0x100);
    }

    // A peer connects to our listening port from `from` as a "D" child.
    // A stalled one never reads, over a connection that takes little into
    // the system's buffers, as one over a slow line does: what it does not
    // read soon waits here.
    plat::net::SOCKET Child(const std::string &user, uint32_t from = kLoopback, bool stalled = false)
    {
        const plat::net::SOCKET s = Keep(plat::net::CreateTcpSocket());
        if (stalled) {
            const int receiveBuffer = 4096;
            const int segment = 536;
            EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer), 0);
            EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment), 0);
        }
        EXPECT_TRUE(plat::net::Bind(s, from, 0));
        EXPECT_TRUE(plat::net::Connect(s, kLoopback, static_cast<uint16_t>(peers->GetListenPort()), 5000));
        WriteAll(s, Frame(std::string(1, '\1') + Str(user) + Str("D") + U32(0)));
        return s;
    }

    // The server proposes `user` listening on a raw socket; returns our
    // connection's far end once its peer init has arrived.
    plat::net::SOCKET ProposedParent(const std::string &user)
    {
        uint16_t port = 0;
        const plat::net::SOCKET listening = Keep(testnet::ListenAny(port));
        SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, U32(1) + Str(user) + U32(kLoopback) + U32(port));
        EXPECT_TRUE(Pump([&] { return sockettest::WaitReadable(listening, 0); }));
        const plat::net::SOCKET parent = Keep(plat::net::Accept(listening));
        EXPECT_EQ(NextFrame(parent), std::string(1, '\1') + Str("alice") + Str("D") + U32(0));
        EXPECT_TRUE(Pump([&] { return dist->GetCandidateCount() == 1; }));
        return parent;
    }

    // Our connection to the candidate parent `user`.
    MessageSocket *CandidateConnection(const std::string &user)
    {
        for (MessageSocket *socket : MessageSocket::GetRegistry())
            if (socket != messenger->GetSocket() && socket->GetAttribute("user").ToString() == user)
                return socket;
        return nullptr;
    }

    // The next frame on a raw socket, pumping until its first bytes are there.
    std::string NextFrame(plat::net::SOCKET s)
    {
        EXPECT_TRUE(Pump([&] { return sockettest::WaitReadable(s, 0); }));
        return ReadFrame(s);
    }

    // Every place for a parent candidate is held by a node that keeps its
    // connection alive and relays nothing, as the parent of a quiet network
    // does. Returns the far ends of the connections, their greetings read.
    std::vector<plat::net::SOCKET> FillCandidatesWithQuietNodes()
    {
        uint16_t port = 0;
        quietListener = Keep(testnet::ListenAny(port, 64));
        std::string list = U32(static_cast<uint32_t>(DistributionManager::kMaxParentAttempts));
        for (size_t i = 0; i < DistributionManager::kMaxParentAttempts; ++i)
            list += Str("quiet" + std::to_string(i)) + U32(kLoopback) + U32(port);
        SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, list);
        std::vector<plat::net::SOCKET> ends;
        while (ends.size() < DistributionManager::kMaxParentAttempts &&
               Pump([&] { return sockettest::WaitReadable(quietListener, 0); }))
            ends.push_back(Keep(plat::net::Accept(quietListener)));
        EXPECT_EQ(ends.size(), DistributionManager::kMaxParentAttempts);
        for (plat::net::SOCKET end : ends)
            EXPECT_EQ(NextFrame(end), std::string(1, '\1') + Str("alice") + Str("D") + U32(0));
        EXPECT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
        KeepAlive(ends);
        return ends;
    }

    // Nothing is ever sent to a candidate: a far end that can be read
    // from has seen its connection closed.
    static bool ClosedByUs(plat::net::SOCKET end) { return sockettest::WaitReadable(end, 0); }
    static size_t ClosedByUs(const std::vector<plat::net::SOCKET> &ends)
    {
        return static_cast<size_t>(
            std::count_if(ends.begin(), ends.end(), [](plat::net::SOCKET end) { return ClosedByUs(end); }));
    }

    // Each quiet node still connected sends a keep-alive; returns once
    // every one has been read.
    void KeepAlive(const std::vector<plat::net::SOCKET> &ends)
    {
        MessageTap tap;
        for (MessageSocket *socket : MessageSocket::GetRegistry())
            if (socket != messenger->GetSocket() && socket->GetAttribute("user").ToString().rfind("quiet", 0) == 0)
                socket->MessageReceived.Connect(&tap, &MessageTap::OnMessage);
        int sent = 0;
        for (plat::net::SOCKET end : ends) {
            if (ClosedByUs(end))
                continue;
            WriteAll(end, Frame(std::string(1, '\0')));
            ++sent;
        }
        EXPECT_TRUE(Pump([&] { return tap.count == sent; }));
    }

    // The clock runs on by `ms`, the quiet nodes sending a keep-alive every
    // 15 s, and the 10 s check running at every step.
    void PassKeepingAlive(const std::vector<plat::net::SOCKET> &ends, uint32_t ms)
    {
        while (ms > 0) {
            const uint32_t step = std::min<uint32_t>(ms, 15000);
            clock.Advance(step);
            ms -= step;
            KeepAlive(ends);
            dist->CheckStillConnectedToServer();
            RunPostedAndDueCalls();
        }
    }

    // The server proposes `user` while every place is taken; returns its
    // listening socket.
    plat::net::SOCKET ProposeWaitingNode(const std::string &user)
    {
        uint16_t port = 0;
        const plat::net::SOCKET listening = Keep(testnet::ListenAny(port));
        SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, U32(1) + Str(user) + U32(kLoopback) + U32(port));
        EXPECT_TRUE(Pump([&] { return dist->GetWaitingAttemptCount() == 1; }));
        return listening;
    }

    plat::net::SOCKET quietListener = -1;
};

const std::string kSearch = std::string(1, '\3') + U32(49) + Str("seeker") + U32(77) + Str("blue train");

TEST_F(DNetTest, ParentIsAdoptedAndItsSearchIsRelayedByteForByte)
{
    const plat::net::SOCKET child = Child("kid");
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == 1; }));
    SearchSink sink;
    dist->DistributedMessageReceived.Connect(&sink, &SearchSink::OnSearch, 49u);

    const plat::net::SOCKET parent = ProposedParent("papa");
    // A keep-alive never makes a parent. The tap sees it in the same
    // delivery as the distribution manager.
    MessageSocket *candidate = CandidateConnection("papa");
    ASSERT_NE(candidate, nullptr);
    MessageTap tap;
    candidate->MessageReceived.Connect(&tap, &MessageTap::OnMessage);
    WriteAll(parent, Frame(std::string(1, '\0')));
    ASSERT_TRUE(Pump([&] { return tap.count == 1; }));
    EXPECT_TRUE(dist->IsServerParent());
    EXPECT_EQ(dist->GetCandidateCount(), 1u);

    WriteAll(parent, Frame(kSearch));
    ASSERT_TRUE(Pump([&] { return !sink.searches.empty(); }));
    EXPECT_FALSE(dist->IsServerParent());
    EXPECT_EQ(dist->GetParentUser(), "papa");
    EXPECT_EQ(dist->GetParentAddress(), kLoopback);
    EXPECT_EQ(sink.searches, std::vector<std::string>{Str("seeker") + U32(77) + Str("blue train")});
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(child, 0); }));
    EXPECT_EQ(sockettest::ReadBytes(child, 4 + kSearch.size()), Frame(kSearch));

    uint32_t code = 0;
    std::string payload;
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, DistributionManager::SM_SEND_DISTRIBUTIONS);
    EXPECT_EQ(payload, std::string(1, '\0'));
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, DistributionManager::SM_NOTE_PARENT);
    EXPECT_EQ(payload, U32(kLoopback));

    // Not relayed: a code 3 without its inner code, an unknown code; a
    // server-delivered message is relayed like the parent's.
    const std::string other = std::string(1, '\3') + U32(50) + "opaque";
    WriteAll(parent, Frame(std::string(1, '\3')) + Frame("\x09zz") + Frame(other));
    EXPECT_EQ(NextFrame(child), other);
    SendFromServer(DistributionManager::SM_DNET_MESSAGE, kSearch);
    EXPECT_EQ(NextFrame(child), kSearch);
    ASSERT_TRUE(Pump([&] { return sink.searches.size() == 2; }));

    // A body over the limit drops the parent: the server sends again, and
    // the lost parent is never tried again.
    WriteAll(parent, Frame(std::string(1, '\3') + std::string(DistributionManager::kMaxMessageLength, 'x')));
    ASSERT_TRUE(Pump([&] { return dist->IsServerParent(); }));
    ASSERT_TRUE(ReadServerMessage(code, payload));
    EXPECT_EQ(code, DistributionManager::SM_SEND_DISTRIBUTIONS);
    EXPECT_EQ(payload, std::string(1, '\1'));
    EXPECT_EQ(dist->GetNodeInfoMap().at("papa").failures, 1);
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(parent, 0); }));
    EXPECT_TRUE(sockettest::AtEndOfStream(parent));
}

TEST_F(DNetTest, ProposedParentsAreTriedAFewAtATimeAndTheCacheKeepsItsBound)
{
    // Every proposed name listens at one address that takes connections
    // and never answers, so each attempt becomes a silent candidate.
    uint16_t port = 0;
    const plat::net::SOCKET listening = Keep(testnet::ListenAny(port, 512));
    const size_t proposed = DistributionManager::kMaxNodes + 500;
    std::string list = U32(static_cast<uint32_t>(proposed));
    for (size_t i = 0; i < proposed; ++i)
        list += Str("node" + std::to_string(i)) + U32(kLoopback) + U32(port);
    SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, list);

    size_t most = 0;
    const auto busy = [&] { return dist->GetAttemptsUnderWay() + dist->GetCandidateCount(); };
    ASSERT_TRUE(Pump([&] {
        most = std::max(most, busy());
        return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts;
    }));
    EXPECT_LE(most, DistributionManager::kMaxParentAttempts);
    EXPECT_EQ(dist->GetNodeInfoMap().size(), DistributionManager::kMaxNodes);
    EXPECT_EQ(dist->GetWaitingAttemptCount(), DistributionManager::kMaxNodes - DistributionManager::kMaxParentAttempts);
    // A name the cache could not keep is neither tried nor remembered.
    UserAddress address;
    EXPECT_TRUE(UserAddressManager::GetInstance()->LookupAddress("node0", address));
    EXPECT_FALSE(UserAddressManager::GetInstance()->LookupAddress("node" + std::to_string(proposed - 1), address));

    // A candidate that goes frees its place for the next node waiting.
    std::vector<plat::net::SOCKET> accepted;
    while (sockettest::WaitReadable(listening, 0))
        accepted.push_back(Keep(plat::net::Accept(listening)));
    ASSERT_EQ(accepted.size(), DistributionManager::kMaxParentAttempts);
    plat::net::CloseSocket(accepted[0]);
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(listening, 0); }));
    accepted.push_back(Keep(plat::net::Accept(listening)));
    ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    EXPECT_EQ(dist->GetWaitingAttemptCount(),
              DistributionManager::kMaxNodes - DistributionManager::kMaxParentAttempts - 1);

    // The first to speak is the parent: the others go and nobody waits.
    WriteAll(accepted.back(), Frame(kSearch));
    ASSERT_TRUE(Pump([&] { return dist->GetParentSocket() != nullptr; }));
    EXPECT_EQ(dist->GetCandidateCount(), 0u);
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 0u);

    // The lost parent counts a failure; a newcomer then takes its place in
    // the full cache.
    const std::string parent = dist->GetParentUser();
    dist->DetachFromDistributedNetwork();
    ASSERT_TRUE(Pump([&] { return dist->IsServerParent(); }));
    ASSERT_EQ(dist->GetNodeInfoMap().at(parent).failures, 1);
    SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, U32(1) + Str("newcomer") + U32(kLoopback) + U32(port));
    ASSERT_TRUE(Pump([&] { return dist->GetNodeInfoMap().count("newcomer") == 1; }));
    EXPECT_EQ(dist->GetNodeInfoMap().count(parent), 0u);
    EXPECT_EQ(dist->GetNodeInfoMap().size(), DistributionManager::kMaxNodes);
}

TEST_F(DNetTest, CandidatesThatNeverSpeakGiveTheirPlacesUpToTheNextNode)
{
    ASSERT_NO_FATAL_FAILURE(FillCandidatesWithSilentNodes());

    uint16_t realPort = 0;
    const plat::net::SOCKET real = Keep(testnet::ListenAny(realPort));
    SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, U32(1) + Str("papa") + U32(kLoopback) + U32(realPort));
    ASSERT_TRUE(Pump([&] { return dist->GetWaitingAttemptCount() == 1; }));

    // Not before their time: a parent may take a while to pass on its
    // first search.
    clock.Advance(DistributionManager::kCandidateSilenceMs - 1);
    dist->CheckStillConnectedToServer();
    RunPostedAndDueCalls();
    EXPECT_EQ(dist->GetCandidateCount(), DistributionManager::kMaxParentAttempts);
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);

    // One of them makes room for the one node waiting, and waits for a
    // place again itself, behind it: it has not failed.
    clock.Advance(1);
    dist->CheckStillConnectedToServer();
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(real, 0); })) << "the waiting node was never tried";
    const plat::net::SOCKET parent = Keep(plat::net::Accept(real));
    EXPECT_EQ(NextFrame(parent), std::string(1, '\1') + Str("alice") + Str("D") + U32(0));
    ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);
    for (size_t i = 0; i < DistributionManager::kMaxParentAttempts; ++i)
        EXPECT_EQ(dist->GetNodeInfoMap().at("mute" + std::to_string(i)).failures, 0) << i;

    // The one that gave its place up pushes no other out: it takes a place
    // only when one frees.
    for (int i = 0; i < 12; ++i) {
        clock.Advance(DistributionManager::kCheckIntervalMs);
        dist->CheckStillConnectedToServer();
        RunPostedAndDueCalls();
    }
    EXPECT_EQ(dist->GetCandidateCount(), DistributionManager::kMaxParentAttempts);
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);

    WriteAll(parent, Frame(kSearch));
    ASSERT_TRUE(Pump([&] { return dist->GetParentSocket() != nullptr; }));
    EXPECT_EQ(dist->GetParentUser(), "papa");
    EXPECT_EQ(dist->GetCandidateCount(), 0u);
}

TEST_F(DNetTest, SilentCandidatesHoldTheirPlacesWhileNobodyWaitsAndGiveThemUpToANodeThatDoes)
{
    ASSERT_NO_FATAL_FAILURE(FillCandidatesWithSilentNodes());

    // Five minutes without a word, and no other node to try: a slow parent
    // is still better than none.
    for (int i = 0; i < 30; ++i) {
        clock.Advance(DistributionManager::kCheckIntervalMs);
        dist->CheckStillConnectedToServer();
        RunPostedAndDueCalls();
    }
    EXPECT_EQ(dist->GetCandidateCount(), DistributionManager::kMaxParentAttempts);
    for (size_t i = 0; i < DistributionManager::kMaxParentAttempts; ++i)
        EXPECT_EQ(dist->GetNodeInfoMap().at("mute" + std::to_string(i)).failures, 0) << i;

    // A node comes that waits for a place: the silent ones give theirs up.
    const plat::net::SOCKET real = ProposeWaitingNode("papa");
    clock.Advance(DistributionManager::kCheckIntervalMs);
    dist->CheckStillConnectedToServer();
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(real, 0); })) << "the waiting node was never tried";
    ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);
}

struct AllowanceCase {
    const char *name;
    int32_t setting; // below 0: the server sets nothing
    uint32_t allowanceMs;
};

void PrintTo(const AllowanceCase &given, std::ostream *out)
{
    *out << given.name;
}

class DNetCandidateAllowanceTest : public DNetTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(DNetCandidateAllowanceTest, ACandidateKeptAliveIsWaitedForAsLongAsAParentThatRelaysNothing)
{
    const AllowanceCase &given = GetParam();
    if (given.setting >= 0) {
        SendFromServer(DistributionManager::SM_SET_SERVER_INACTIVITY_BEFORE_DISCONNECT,
                       U32(static_cast<uint32_t>(given.setting)));
        ASSERT_TRUE(Pump([&] { return dist->GetSecondsServerInactivityBeforeDisconnect() == given.setting; }));
    }
    const std::vector<plat::net::SOCKET> ends = FillCandidatesWithQuietNodes();
    const plat::net::SOCKET real = ProposeWaitingNode("papa");

    PassKeepingAlive(ends, given.allowanceMs);
    EXPECT_EQ(ClosedByUs(ends), 0u);
    EXPECT_EQ(dist->GetCandidateCount(), DistributionManager::kMaxParentAttempts);
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);
    EXPECT_FALSE(sockettest::WaitReadable(real, 0));

    // Past it, one of them makes room for the one node waiting, and is not
    // counted as failed.
    clock.Advance(1);
    dist->CheckStillConnectedToServer();
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(real, 0); })) << "the waiting node was never tried";
    ASSERT_TRUE(Pump([&] { return ClosedByUs(ends) >= 1; }));
    RunPostedAndDueCalls();
    EXPECT_EQ(ClosedByUs(ends), 1u);
    for (size_t i = 0; i < DistributionManager::kMaxParentAttempts; ++i)
        EXPECT_EQ(dist->GetNodeInfoMap().at("quiet" + std::to_string(i)).failures, 0) << i;
}

INSTANTIATE_TEST_SUITE_P(ServerSettings, DNetCandidateAllowanceTest,
                         ::testing::Values(AllowanceCase{"NoneSet", -1, 60000}, AllowanceCase{"Set300", 300, 300000},
                                           // Never less than what a candidate that says nothing gets.
                                           AllowanceCase{"Set10", 10, DistributionManager::kCandidateSilenceMs}),
                         [](const ::testing::TestParamInfo<AllowanceCase> &info) { return info.param.name; });

TEST_F(DNetTest, ACandidateThatGaveItsPlaceUpToAWaitingNodeIsTriedAgain)
{
    const std::vector<plat::net::SOCKET> ends = FillCandidatesWithQuietNodes();
    const plat::net::SOCKET real = ProposeWaitingNode("papa");
    PassKeepingAlive(ends, 60000 + 1);
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(real, 0); })) << "the waiting node was never tried";
    Keep(plat::net::Accept(real));
    ASSERT_TRUE(Pump([&] { return ClosedByUs(ends) == 1; }));
    ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 1u);

    // Another quiet node goes: the one that gave its place up takes it.
    const auto other = std::find_if(ends.begin(), ends.end(), [](plat::net::SOCKET end) { return !ClosedByUs(end); });
    ASSERT_NE(other, ends.end());
    shutdown(*other, SHUT_RDWR);
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(quietListener, 0); })) << "never tried again";
    const plat::net::SOCKET again = Keep(plat::net::Accept(quietListener));
    EXPECT_EQ(NextFrame(again), std::string(1, '\1') + Str("alice") + Str("D") + U32(0));
    ASSERT_TRUE(Pump([&] { return dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts; }));
    EXPECT_EQ(dist->GetWaitingAttemptCount(), 0u);

    // And it is taken at its first search.
    WriteAll(again, Frame(kSearch));
    ASSERT_TRUE(Pump([&] { return dist->GetParentSocket() != nullptr; }));
    EXPECT_EQ(dist->GetParentUser().rfind("quiet", 0), 0u) << dist->GetParentUser();
}

// Runs body on a thread with a small stack, and waits for it.
void OnSmallStack(size_t bytes, const std::function<void()> &body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    auto *call = new std::function<void()>(body);
    const int started = pthread_create(
        &thread, &attributes,
        [](void *argument) -> void * {
            auto *run = static_cast<std::function<void()> *>(argument);
            (*run)();
            delete run;
            return nullptr;
        },
        call);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
}

// Without a listening port of our own, a node that gives none cannot be
// reached at all: its attempt fails within its start.
class DNetUnreachableNodesTest : public DistributionTest {
protected:
    DNetUnreachableNodesTest()
    {
        AttachServer();
        dist.reset(new DistributionManager);
    }
};

TEST_F(DNetUnreachableNodesTest, NodesWaitingForAPlaceThatFailAtOnceAreTriedInALoopNotByRecursion)
{
    ASSERT_NO_FATAL_FAILURE(FillCandidatesWithSilentNodes());

    // The rest of the cache: nodes with no port, waiting for a place.
    const size_t unreachable = DistributionManager::kMaxNodes - DistributionManager::kMaxParentAttempts;
    std::string list = U32(static_cast<uint32_t>(unreachable));
    for (size_t i = 0; i < unreachable; ++i)
        list += Str("far" + std::to_string(i)) + U32(kLoopback) + U32(0);
    SendFromServer(DistributionManager::SM_POSSIBLE_PARENTS, list);
    ASSERT_TRUE(Pump([&] { return dist->GetWaitingAttemptCount() == unreachable; }));

    // The places free up on a stack that one level per node would overflow
    // many times over.
    OnSmallStack(256 << 10, [&] {
        clock.Advance(DistributionManager::kCandidateSilenceMs);
        dist->CheckStillConnectedToServer();
        // The silent ones gave their places up and, once every node not
        // tried yet had failed, took them again.
        EXPECT_TRUE(Pump([&] {
            return dist->GetWaitingAttemptCount() == 0 && dist->GetAttemptsUnderWay() == 0 &&
                   dist->GetCandidateCount() == DistributionManager::kMaxParentAttempts;
        }));
    });
    for (size_t i = 0; i < unreachable; ++i)
        ASSERT_EQ(dist->GetNodeInfoMap().at("far" + std::to_string(i)).failures, 1) << i;
}

TEST_F(DNetTest, SilentParentExpiresByTheServerSetLimit)
{
    const plat::net::SOCKET parent = ProposedParent("papa");
    WriteAll(parent, Frame(kSearch));
    ASSERT_TRUE(Pump([&] { return dist->GetParentSocket() != nullptr; }));

    MemStream shortBody = Body("\x05");
    dist->OnSetServerInactivityBeforeDisconnect(shortBody); // too short: unchanged
    EXPECT_EQ(dist->GetSecondsServerInactivityBeforeDisconnect(), 60);
    MemStream five = Body(U32(5));
    dist->OnSetServerInactivityBeforeDisconnect(five);
    clock.Advance(5000);
    dist->CheckStillConnectedToServer();
    EXPECT_NE(dist->GetParentSocket(), nullptr);
    clock.Advance(1001);
    dist->CheckStillConnectedToServer();
    EXPECT_EQ(dist->GetParentSocket(), nullptr);
    EXPECT_TRUE(dist->IsServerParent());
}

TEST_F(DNetTest, ChildrenAreBoundedAndMustComeFromBelowOurAddress)
{
    // Capacity 0: a few children beyond it are taken, no more. Every child
    // is decided once it is either counted or closed.
    const int extra = 3;
    std::vector<plat::net::SOCKET> kids;
    for (int i = 0; i < DistributionManager::kChildrenBeyondCapacity + extra; ++i)
        kids.push_back(Child("kid" + std::to_string(i), kLoopback + 1 + static_cast<uint32_t>(i)));
    const auto closed = [&] { return static_cast<size_t>(std::count_if(kids.begin(), kids.end(), PeerClosed)); };
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() + closed() == kids.size(); }));
    EXPECT_EQ(dist->GetChildCount(), static_cast<size_t>(DistributionManager::kChildrenBeyondCapacity));
    EXPECT_EQ(closed(), static_cast<size_t>(extra));

    // From our own address or above: refused at once.
    dist.reset(new DistributionManager);
    dist->SetLocalAddress(kLoopback);
    const plat::net::SOCKET same = Child("twin");
    ASSERT_TRUE(Pump([&] { return sockettest::WaitReadable(same, 0); }));
    EXPECT_TRUE(sockettest::AtEndOfStream(same));
    EXPECT_EQ(dist->GetChildCount(), 0u);
}

// What a connection still held for nobody when it closed.
class HeldAtClose : public Weakable {
public:
    void OnClosed(MessageSocket *socket)
    {
        held = socket->GetHeldBytes();
        closed = true;
    }
    uint64_t held = 0;
    bool closed = false;
};

class Relays : public Weakable {
public:
    void OnMessage(MemStream &) { ++count; }
    int count = 0;
};

// A child is sent to, never listened to: what it sends is read and
// dropped, not kept for ever, and one that stops reading is dropped before
// what it leaves unread grows without limit.
TEST_F(DNetTest, AChildIsNeverListenedToAndCannotMakeUsQueueForIt)
{
    const plat::net::SOCKET talker = Child("talker");
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == 1; }));
    MessageSocket *connection = nullptr;
    for (MessageSocket *socket : MessageSocket::GetRegistry())
        if (socket != messenger->GetSocket())
            connection = socket;
    ASSERT_NE(connection, nullptr);
    HeldAtClose held;
    connection->Closed.Connect(&held, &HeldAtClose::OnClosed);
    std::string chatter;
    for (int i = 0; i < 40; ++i)
        chatter += Frame(std::string(1, '\3') + U32(49) + sockettest::Pattern(50000, unsigned(i)));
    WriteAll(talker, chatter);
    plat::net::Shutdown(talker, plat::net::SD_SEND);
    ASSERT_TRUE(Pump([&] { return held.closed; }));
    EXPECT_EQ(held.held, 0u);
    EXPECT_EQ(dist->GetChildCount(), 0u);

    const plat::net::SOCKET sleeper = Child("sleeper", kLoopback + 1);
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == 1; }));
    Relays relays;
    dist->DistributedMessageReceived.Connect(&relays, &Relays::OnMessage, 50u);
    const std::string large =
        std::string(1, '\3') + U32(50) + std::string(DistributionManager::kMaxMessageLength - 5, 'x');
    const int kMessages = 100; // 25 MiB, far beyond what the connection buffers
    for (int i = 0; i < kMessages && dist->GetChildCount() == 1; ++i) {
        SendFromServer(DistributionManager::SM_DNET_MESSAGE, large);
        ASSERT_TRUE(Pump([&] { return relays.count == i + 1; }));
    }
    EXPECT_EQ(dist->GetChildCount(), 0u) << "a child that reads nothing was sent everything";
    (void)sleeper;
}

// A child sends nothing by the protocol, yet it is a connection in use:
// the listener's admission never takes it for an idle one to close when
// newcomers need room.
TEST_F(DNetTest, AChildIsAConnectionInUseForTheListenersAdmission)
{
    Child("kid");
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == 1; }));
    const PeerAdmission::Counts counts = static_cast<sockettest::TestConnector &>(*connector).Admission().GetCounts();
    EXPECT_EQ(counts.admitted, 1u);
    EXPECT_EQ(counts.unidentified, 0u);
    EXPECT_EQ(counts.silent, 0u) << "the child would be closed before any idle newcomer";
}

// The far end of a child that reads at once: the frames that came, told
// apart by their bodies.
class ReadingChild {
public:
    explicit ReadingChild(plat::net::SOCKET socket) : m_socket(socket) {}
    // Takes what the system holds for it now.
    void Read()
    {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            m_pending.append(buffer, static_cast<size_t>(n));
        closed = closed || n == 0;
        while (m_pending.size() >= 4) {
            const size_t length = sockettest::ToU32(m_pending.substr(0, 4));
            if (m_pending.size() < 4 + length)
                break;
            ++frames[m_pending.substr(4, length)];
            m_pending.erase(0, 4 + length);
        }
    }
    std::map<std::string, int> frames;
    bool closed = false;

private:
    plat::net::SOCKET m_socket;
    std::string m_pending;
};

// What is queued for children that take nothing is bounded for each child
// and for all of them together; past the bound they lose messages, and then
// their connections. A child that reads loses nothing beside them, though
// the pump does not run here, so that none of its sends is ever reported
// sent: what the system has taken of them counts as taken.
TEST_F(DNetTest, ChildrenThatTakeNothingLoseMessagesAndThenTheirConnections)
{
    struct Case {
        uint32_t stalled;
        uint32_t reading;
        uint64_t bound;
    };
    const Case cases[] = {{1, 0, DistributionManager::kChildQueueLimit},
                          {40, 0, DistributionManager::kAllChildrenQueueLimit},
                          {40, 2, DistributionManager::kAllChildrenQueueLimit}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.stalled) + " stalled, " + std::to_string(c.reading) + " reading");
        dist.reset(new DistributionManager);
        dist->SetLocalAddress(kLoopback + 0x100);
        dist->SetCapacity(100);
        std::vector<ReadingChild> readers;
        for (uint32_t i = 0; i < c.reading; ++i)
            readers.emplace_back(Child("reader" + std::to_string(i), kLoopback + 1 + i));
        for (uint32_t i = 0; i < c.stalled; ++i)
            Child("kid" + std::to_string(i), kLoopback + 1 + c.reading + i, true);
        ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == c.stalled + c.reading; }));

        uint64_t most = 0;
        int sent = 0;
        int firstLoss = -1;
        for (; sent < 20000 && dist->GetChildCount() > c.reading; ++sent) {
            MemStream body = Body(kSearch);
            dist->OnServerDNetMessage(body);
            most = std::max(most, dist->GetChildQueueCost());
            if (firstLoss < 0 && dist->GetLostChildMessages() > 0)
                firstLoss = sent;
            for (ReadingChild &reader : readers)
                reader.Read();
        }
        EXPECT_LE(most, c.bound);
        EXPECT_GT(most, c.bound / 2) << "the bound is not what holds them back";
        EXPECT_EQ(dist->GetChildCount(), c.reading);
        ASSERT_GT(firstLoss, 0);
        EXPECT_GE(sent - firstLoss, static_cast<int>(DistributionManager::kMaxChildLostMessages));

        // Behind the last search, a message that tells the readers all has
        // come that will.
        const std::string last = std::string(1, '\3') + U32(50) + "last";
        MemStream lastBody = Body(last);
        dist->OnServerDNetMessage(lastBody);
        for (ReadingChild &reader : readers) {
            ASSERT_TRUE(Pump([&] {
                reader.Read();
                return reader.frames.count(last) != 0 || reader.closed;
            }));
            EXPECT_EQ(reader.frames, (std::map<std::string, int>{{kSearch, sent}, {last, 1}}));
        }
    }
}

class SearchCounter : public Weakable {
public:
    void OnSearch(MemStream &)
    {
        ++count;
        most = std::max(most, dist->GetChildQueueCost());
    }
    DistributionManager *dist = nullptr;
    int count = 0;
    uint64_t most = 0;
};

// Children that take nothing never hold up the parent: every search it
// sends is read and handed on, while what waits for the children stays
// within their bounds and they are dropped.
TEST_F(DNetTest, TheParentIsReadToTheEndWhileChildrenTakeNothing)
{
    const uint32_t kChildren = DistributionManager::kChildrenBeyondCapacity;
    for (uint32_t i = 0; i < kChildren; ++i)
        Child("kid" + std::to_string(i), kLoopback + 1 + i);
    ASSERT_TRUE(Pump([&] { return dist->GetChildCount() == kChildren; }));
    SearchCounter counter;
    counter.dist = dist.get();
    dist->DistributedMessageReceived.Connect(&counter, &SearchCounter::OnSearch, 49u);
    const plat::net::SOCKET parent = ProposedParent("papa");

    // Far more than the system buffers for a connection: 24 MiB for each
    // child.
    const int kSearches = 3000;
    const std::string query(8000, 'q');
    for (int i = 0; i < kSearches; i += 50) {
        std::string frames;
        for (int j = i; j < i + 50; ++j)
            frames += Frame(std::string(1, '\3') + U32(49) + Str("seeker" + std::to_string(j)) + U32(j) + Str(query));
        WriteAll(parent, frames);
        ASSERT_TRUE(Pump([&] { return counter.count == i + 50; })) << counter.count;
    }
    EXPECT_EQ(dist->GetParentUser(), "papa");
    EXPECT_LE(counter.most, kChildren * DistributionManager::kChildQueueLimit);
    EXPECT_EQ(dist->GetChildCount(), 0u);
}

TEST(DNetCapacity, SpeedRatioAndBounds)
{
    struct Case {
        int64_t speed;
        int32_t minSpeed;
        int32_t ratio;
        int32_t capacity;
    };
    const Case cases[] = {
        {51200, 20, 2, 250}, {20480, 20, 2, 100},         // exactly the minimum
        {20479, 20, 2, 0},                                // one byte per second less
        {51200, 20, 0, 0},                                // a ratio of 0 divides by nothing
        {51200, 20, -3, 0},  {INT32_MAX, 0, 1, 20971519}, // no 32-bit overflow on the way
        {0, 0, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(DistributionManager::ComputeCapacity(c.speed, c.minSpeed, c.ratio), c.capacity);
    }
}

} // namespace
