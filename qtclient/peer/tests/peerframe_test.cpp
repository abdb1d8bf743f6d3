// The bytes of plain and obfuscated frames, of the first messages, and of what
// WriteMessage puts on a device.
#include "qtclient/peer/tests/peertestsupport.h"

#include <QBuffer>

using namespace peertest;

namespace {

struct ObfuscationCase {
    const char* name;
    quint32 key;
    QByteArray body;
    QByteArray expected; // key in clear, then the masked plain frame
};

TEST(PeerFrameTest, ObfuscatedFramesAreByteExact)
{
    const ObfuscationCase cases[] = {
        // A zero key stays zero under rotation: the plain frame shows through.
        {"zero key", 0x00000000, QByteArray::fromHex("0f000000"),
         QByteArray::fromHex("00000000"
                             "04000000"
                             "0f000000")},
        // All one bits stay all one bits: every byte is inverted.
        {"all-ones key", 0xFFFFFFFF, QByteArray::fromHex("0f000000"),
         QByteArray::fromHex("ffffffff"
                             "fbffffff"
                             "f0ffffff")},
        // Length with the key rotated once (3), bytes 0-3 with it rotated
        // twice (6), byte 4 with the low byte of it rotated three times (0x0c).
        {"five-byte body", 0x80000001, QByteArray("ABCDE"),
         QByteArray::fromHex("01000080"
                             "06000000"
                             "47424344"
                             "49")},
        {"mixed key", 0x12345678, QByteArray("ABCDE"),
         QByteArray::fromHex("78563412"
                             "f5ac6824"
                             "a11b920c"
                             "85")},
    };
    for (const ObfuscationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray frame = PeerFrame::Obfuscated(c.body.constData(), c.body.size(), c.key);
        EXPECT_EQ(Hex(frame), Hex(c.expected));
        // Unmasking with the key in front gives the plain frame back.
        QByteArray unmasked = frame.mid(4);
        quint32 key = qFromLittleEndian<quint32>(frame.constData());
        PeerFrame::Mask(unmasked.data(), unmasked.size(), key);
        EXPECT_EQ(Hex(unmasked), Hex(PlainFrame(c.body)));
    }
}

TEST(PeerFrameTest, MaskContinuesTheRunningKeyAcrossCalls)
{
    // The receiver unmasks the length first and the body later, continuing
    // the key; that must equal unmasking the whole frame at once.
    const QByteArray frame = PeerFrame::Obfuscated("0123456789", 10, 0x9E3779B9);
    QByteArray whole = frame.mid(4);
    quint32 key = 0x9E3779B9;
    PeerFrame::Mask(whole.data(), whole.size(), key);

    QByteArray length = frame.mid(4, 4);
    QByteArray body = frame.mid(8);
    quint32 running = 0x9E3779B9;
    PeerFrame::Mask(length.data(), 4, running);
    PeerFrame::Mask(body.data(), body.size(), running);
    EXPECT_EQ(Hex(length + body), Hex(whole));
    EXPECT_EQ(body, QByteArray("0123456789"));
}

TEST(PeerFrameTest, FirstMessagesAreByteExact)
{
    const MemStream init = PeerFrame::PeerInit("alice", "P");
    EXPECT_EQ(Hex(QByteArray(init.data(), init.size())), Hex(QByteArray::fromHex("01"
                                                                                 "05000000"
                                                                                 "616c696365"
                                                                                 "01000000"
                                                                                 "50"
                                                                                 "00000000")));
    const MemStream file = PeerFrame::PeerInit(QString::fromUtf8("j\xc3\xb6rg"), "F");
    EXPECT_EQ(Hex(QByteArray(file.data(), file.size())), Hex(QByteArray::fromHex("01"
                                                                                 "05000000"
                                                                                 "6ac3b67267"
                                                                                 "01000000"
                                                                                 "46"
                                                                                 "00000000")));
    const MemStream reply = PeerFrame::RelayedReply(0x01020304);
    EXPECT_EQ(Hex(QByteArray(reply.data(), reply.size())), Hex(QByteArray::fromHex("00"
                                                                                   "04030201")));
}

TEST(PeerFrameTest, FirstMessageLimitHoldsTheLargestPeerInit)
{
    // Two strings at the readers' limit and the token.
    EXPECT_EQ(PeerFrame::kMaxFirstMessageLength, 1u + 4 + 131072 + 4 + 131072 + 4);
}

class WriteMessageTest : public PeerFixture {};

TEST_F(WriteMessageTest, WritesTheWholeMessageAsOneFramePlainOrObfuscated)
{
    MemStream message = Message(15, "xyz");
    quint32 code = 0;
    message.readNumber(code); // the read position does not limit what is written

    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    EXPECT_TRUE(m_messenger->WriteMessage(&plain, message, false));
    EXPECT_EQ(Hex(plain.data()), Hex(QByteArray::fromHex("07000000"
                                                         "0f000000"
                                                         "78797a")));

    QBuffer obfuscated;
    obfuscated.open(QIODevice::WriteOnly);
    EXPECT_TRUE(m_messenger->WriteMessage(&obfuscated, message, true));
    QByteArray bytes = obfuscated.data();
    ASSERT_EQ(bytes.size(), 8 + 7);
    EXPECT_EQ(Hex(FrameReader(true).Next(bytes)), Hex(QByteArray::fromHex("0f000000"
                                                                          "78797a")));
}

TEST_F(WriteMessageTest, AWriteErrorIsReportedAndLogged)
{
    QBuffer closed; // never opened: every write fails
    EXPECT_FALSE(m_messenger->WriteMessage(&closed, Message(4), false));
    ASSERT_FALSE(m_log.lines.isEmpty());
    EXPECT_TRUE(m_log.lines.last().startsWith("Peer Messenger: Error writing message to socket: "));
}

TEST(PeerMessageCodeNameTest, NamesKnownCodesAndMarksOthersUnknown)
{
    const std::pair<int, const char*> cases[] = {
        {1, "PM_SAY"},
        {4, "PM_GET_SHARED_FILE_LIST"},
        {41, "PM_TRANSFER_RESPONSE"},
        {52, "PM_NOTHING"},
        {51, "PM_UPLOAD_PLACE_IN_LINE_REQUEST"},
        {60, "60 (unknown)"},
        {0, "0 (unknown)"},
        {1000, "1000 (unknown)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerMessenger::MessageCodeName(c.first), QString(c.second)) << c.first;
}

} // namespace
