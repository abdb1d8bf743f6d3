/*
 * Tests the request records: Start hands out a nonzero 32-bit identifier and keeps the parameters
 * and tag readable through GetInfo until the request completes. Complete calls the requester's
 * method and the Completed connections keyed by that identifier, then drops the record, so a
 * second completion reaches no one. The Started event shows a new request to a performer inside
 * Start, and the performer may answer it before Start returns.
 */
#include "classic/core/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using StatusRequest = Request1<std::string, int>;

// Gives the tests the identifier counter, to reach the wrap.
struct TestRequest : StatusRequest {
    // m_nextId belongs to the base, so this lets a test jump to the top of the range without
    // starting four billion requests.
    void SetNextIdentifier(uint32_t id) { m_nextId = id; }
};

struct NamedRequester : Weakable {
    std::vector<std::pair<uint32_t, int>> results;
    StatusRequest *request = nullptr;
    std::string seenParameter;
    // Records each completion and, when given the request, reads the record from inside the
    // callback to show that it is still there; "<gone>" marks a missing record.
    void Done(uint32_t id, int result)
    {
        results.emplace_back(id, result);
        if (request) {
            auto *info = request->GetInfo(id); // still readable during completion
            seenParameter = info ? info->p1 : "<gone>";
        }
    }
};

struct Performer : Weakable {
    StatusRequest *request = nullptr;
    bool answerAtOnce = false;
    std::vector<uint32_t> started;
    // Connected to Started; with answerAtOnce it completes the request during Start, answering
    // with the user's length, so "bob" gives 3.
    void OnStarted(uint32_t id, std::string user)
    {
        started.push_back(id);
        if (answerAtOnce)
            request->Complete(id, static_cast<int>(user.size()));
    }
};

TEST(RequestTest, IdentifiersStartAtOneAndSkipZeroWhenTheyWrap)
{
    TestRequest request;
    EXPECT_EQ(request.Start("a"), 1u);
    EXPECT_EQ(request.Start("b"), 2u);
    // Frees identifier 1 so that it can be handed out again after the wrap.
    request.Complete(1, 0);
    request.SetNextIdentifier(4294967294u);
    EXPECT_EQ(request.Start("c"), 4294967294u);
    EXPECT_EQ(request.Start("d"), 4294967295u);
    // The counter passes over 0 and restarts at 1, which is free because it completed above.
    EXPECT_EQ(request.Start("e"), 1u);
    // 2 is still pending from before the wrap: it is not given out twice.
    EXPECT_EQ(request.Start("f"), 3u);
    EXPECT_EQ(request.GetInfo(2)->p1, "b");
    EXPECT_EQ(request.GetInfo(4294967295u)->p1, "d");
}

TEST(RequestTest, CompletionReachesTheRequesterOnceWithItsRecordReadable)
{
    StatusRequest request;
    NamedRequester requester;
    requester.request = &request;
    const uint32_t id = request.Start("alice", &requester, &NamedRequester::Done, 77);
    EXPECT_EQ(request.GetInfo(id)->tag, 77u);
    request.Complete(id, 5);
    // A second completion, identifier 0 and an unknown identifier are all ignored, so results
    // keeps only the first answer.
    request.Complete(id, 6); // already completed
    request.Complete(0, 7);
    request.Complete(999, 8);
    EXPECT_EQ(requester.results, (std::vector<std::pair<uint32_t, int>>{{id, 5}}));
    EXPECT_EQ(requester.seenParameter, "alice");
    EXPECT_EQ(request.GetInfo(id), nullptr);
    EXPECT_FALSE(request.Completed().HasKey(id));
}

TEST(RequestTest, PerformerAnsweringInsideTheStartedEventReachesTheRequester)
{
    StatusRequest request;
    Performer performer;
    performer.request = &request;
    performer.answerAtOnce = true;
    request.Started().Connect(&performer, &Performer::OnStarted);
    NamedRequester requester;
    const uint32_t id = request.Start("bob", &requester, &NamedRequester::Done);
    EXPECT_EQ(performer.started, std::vector<uint32_t>{id});
    EXPECT_EQ(requester.results, (std::vector<std::pair<uint32_t, int>>{{id, 3}}));
    EXPECT_EQ(request.GetPendingCount(), 0u);
}

TEST(RequestTest, CompleteMatchingAnswersEveryRequestForThatUserInOrder)
{
    StatusRequest request;
    NamedRequester first, second, other;
    const uint32_t a = request.Start("carol", &first, &NamedRequester::Done);
    // Matching is by exact comparison of the first parameter, so "Carol" stays pending.
    const uint32_t o = request.Start("Carol", &other, &NamedRequester::Done); // case matters
    const uint32_t b = request.Start("carol", &second, &NamedRequester::Done);
    std::vector<uint32_t> order;
    struct Recorder : Weakable {
        std::vector<uint32_t> *order;
        void Done(uint32_t id, int) { order->push_back(id); }
    } recorder;
    recorder.order = &order;
    // Connected for b before a, yet the expected order is a then b: matched requests complete in
    // the order they were started.
    request.Completed().Connect(&recorder, &Recorder::Done, b);
    request.Completed().Connect(&recorder, &Recorder::Done, a);

    request.CompleteMatching(std::string("carol"), 1);
    EXPECT_EQ(first.results.size(), 1u);
    EXPECT_EQ(second.results.size(), 1u);
    EXPECT_TRUE(other.results.empty());
    EXPECT_EQ(order, (std::vector<uint32_t>{a, b}));
    EXPECT_TRUE(request.IsPending(o));
}

TEST(RequestTest, DestroyedRequesterIsNotCalledAndTheRecordStillGoes)
{
    StatusRequest request;
    auto *requester = new NamedRequester;
    // The requester is Weakable, so deleting it keeps its method from being called while the
    // record is still removed.
    const uint32_t id = request.Start("dave", requester, &NamedRequester::Done);
    delete requester;
    request.Complete(id, 1); // must not touch the dead requester
    EXPECT_EQ(request.GetInfo(id), nullptr);
}

TEST(RequestTest, DestroyingTheRequestWithPendingEntriesCallsNobody)
{
    struct Sender : Weakable {
        int calls = 0;
        void Done(uint32_t, bool) { ++calls; }
    } sender;
    {
        // A request with three parameters, one of them a stream; leaving the scope destroys it
        // with the entry still pending.
        Request3<std::string, int, MemStream, bool> request;
        MemStream body;
        body.Write("hi", 2);
        request.Start("erin", 4, body, &sender, &Sender::Done);
    }
    EXPECT_EQ(sender.calls, 0);
}

TEST(RequestTest, SendRequestCarriesTheBytesToThePerformer)
{
    SendReq send;
    struct Sink : Weakable {
        std::string bytes;
        void OnStarted(uint32_t, MemStream stream)
        {
            bytes.assign(reinterpret_cast<const char *>(stream.GetData()), stream.GetSize());
        }
    } sink;
    // The performer gets the message stream as a by-value parameter and copies its bytes out.
    send.Started().Connect(&sink, &Sink::OnStarted);
    MemStream message;
    message.Write("abc", 3);
    const uint32_t id = send.Start(message, 9);
    EXPECT_EQ(sink.bytes, "abc");
    EXPECT_EQ(send.GetInfo(id)->tag, 9u);
}

} // namespace
