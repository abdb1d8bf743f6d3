// The distributed search network across both clients: three client
// processes log in at the local central server, the Qt client that logged in
// first becomes the parent of a classic client and of another Qt client, and
// the searches the server hands to the root reach both children over their
// distributed connections with the searching user, the token and the text
// untouched.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/drivertestsupport.h"

#include <gtest/gtest.h>

namespace {

using e2e::Child;

class DNetTreeTest : public e2e::DriverTest {
protected:
    // Every client here has the address 127.0.0.1, and a classic client
    // closes its parent's connection when a connection comes in from its
    // parent's address: offered both alice and bob, carol's attempt on bob
    // would cut bob off from alice. Each newcomer is offered the first
    // user only.
    QStringList ServerOptions() const override { return {"--max-possible-parents", "1"}; }

    void TearDown() override
    {
        for (Child* driver : {&m_carol, &m_bob, &m_alice})
            EXPECT_TRUE(driver->Quit()) << driver->Transcript();
    }

    // Starts a driver and waits until it has logged in.
    void Login(Child& driver, const char* program, QStringList arguments)
    {
        ASSERT_TRUE(driver.Start(program, arguments, m_environment));
        ASSERT_TRUE(driver.WaitForExact("connected")) << driver.Transcript();
    }

    // Carol searches; the report line every node of the tree must show.
    QByteArray Search(const QByteArray& text)
    {
        m_carol.Tell("search " + text.toHex());
        const QList<QByteArray> sent = m_carol.WaitForPrefix("searched ").split(' ');
        EXPECT_EQ(sent.size(), 3) << m_carol.Transcript();
        // The client drops one-letter words only; these texts have none.
        EXPECT_EQ(sent.value(2), text.toHex()) << m_carol.Transcript();
        return "dnet-search carol " + sent.value(1) + " " + sent.value(2);
    }

    std::string Transcripts()
    {
        return m_alice.Transcript() + m_bob.Transcript() + m_carol.Transcript() + m_server.Transcript();
    }

    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"classic-peer-driver bob"};
    Child m_carol{"qt-peer-driver carol"};
};

TEST_F(DNetTreeTest, QtParentRelaysServerSearchesToClassicAndQtChildrenByteForByte)
{
    const QString port = QString::number(m_serverPort);
    // Alice logs in first and is fast enough to take children: the server
    // offers her to everyone after her.
    ASSERT_NO_FATAL_FAILURE(Login(m_alice, MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", port}));
    m_alice.Tell("upload-speed 1048576");
    ASSERT_TRUE(m_alice.WaitForExact("upload-speed 1048576")) << m_alice.Transcript();

    // The classic client connects to her and adopts her at her first
    // message.
    ASSERT_NO_FATAL_FAILURE(Login(m_bob, MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}));
    ASSERT_TRUE(m_alice.WaitForExact("dnet-child bob")) << Transcripts();
    ASSERT_TRUE(m_bob.WaitForExact("dnet-parent alice")) << Transcripts();
    // Bob told the server with the adoption that he needs no searches from
    // it; the answer to a later request on the same connection shows that
    // the server has read that.
    m_bob.Tell("address bob");
    ASSERT_FALSE(m_bob.WaitForPrefix("address bob ").isNull()) << m_bob.Transcript();

    // The second Qt client connects to her as well; it adopts her only at
    // her first search.
    ASSERT_NO_FATAL_FAILURE(Login(m_carol, MARLPINE_QT_PEER_DRIVER, {"carol", "carolpw", port}));
    // She tries alice directly and, at once, through the server's indirect
    // request; on loopback both succeed, and alice keeps the later one.
    // A search relayed before that would go out on the connection about to
    // be closed.
    ASSERT_TRUE(m_alice.WaitForExact("dnet-child carol")) << Transcripts();
    ASSERT_TRUE(m_alice.WaitForExact("dnet-child carol")) << Transcripts();

    // Multi-byte UTF-8, punctuation and a long text travel unchanged.
    const QByteArray first = "jazz caf\xc3\xa9 \xe2\x9c\x93-mix \"live\" [1999] 100%";
    QByteArray second;
    for (int i = 0; i < 300; ++i)
        second += "sp\xc3\xa4t-" + QByteArray::number(i) + " ";
    second += "\xf0\x9f\x8e\xb7"
              "end";

    const QByteArray firstLine = Search(first);
    // The root gets it from the server and passes it on.
    EXPECT_TRUE(m_alice.WaitForExact(firstLine)) << Transcripts();
    EXPECT_TRUE(m_bob.WaitForExact(firstLine)) << Transcripts();
    // Carol still had the server as her source; her candidate's copy made
    // alice her parent.
    EXPECT_TRUE(m_carol.WaitForExact(firstLine)) << Transcripts();
    EXPECT_TRUE(m_carol.WaitForExact("dnet-parent alice")) << Transcripts();

    // Now the server sends searches to alice alone: each child reads every
    // search once, through her.
    const QByteArray secondLine = Search(second);
    EXPECT_TRUE(m_alice.WaitForExact(secondLine)) << Transcripts();
    EXPECT_EQ(m_bob.WaitForPrefix("dnet-search "), secondLine) << Transcripts();
    EXPECT_TRUE(m_carol.WaitForExact(secondLine)) << Transcripts();
    EXPECT_FALSE(m_bob.Showed("dnet-parent -")) << Transcripts();
}

} // namespace
