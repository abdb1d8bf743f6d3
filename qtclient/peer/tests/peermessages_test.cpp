// Peer messages built for other users (exact bytes on the wire, request
// numbers and folder tokens) and the transfer, queue and user-info messages
// read from them: each field, the optional ones, and every malformed form,
// which ends the connection and emits nothing.
#include "qtclient/peer/tests/peertestsupport.h"

using namespace peertest;

namespace {

// A messaging connection from "bob" to the messenger under test, and a
// record of every message signal emitted.
class PeerMessageTest : public PeerFixture {
protected:
    // Starts listening, opens a raw connection as "bob" and sends a plain peer init of type P. It
    // waits until the messenger has related exactly one peer socket to bob. Only then does it
    // start recording, so nothing said during the handshake ends up in m_emitted.
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
        m_bob = Connect(false);
        m_bob->Write(PlainFrame(PeerInitBody("bob", "P")));
        ASSERT_TRUE(WaitUntil([this] { return PeerSockets("bob").Size() == 1; }));
        Record();
    }

    // Relies on SetUp having left exactly one peer socket for bob. The item's pointer is the
    // messenger's own QTcpSocket for that connection.
    QTcpSocket* BobSocket() { return PeerSockets("bob").First().toPointer<QTcpSocket>(); }

    // Skips framing and the socket by copying the body into a fresh MemStream and calling
    // HandleMessage directly. The returned bool is what each InCase compares against its kept
    // field: false means the messenger chose to end the connection.
    bool Handle(const QByteArray& body)
    {
        MemStream message;
        message.write(body.constData(), body.size());
        return m_messenger->HandleMessage(BobSocket(), message);
    }

    // Shows std::string payloads as hex, so names that are not valid UTF-8 compare byte for byte;
    // for example "a\xff" becomes "61ff".
    static QString B(const std::string& bytes) { return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex()); }

    // Connects one lambda to each message signal and turns every emission into a single line of
    // text in m_emitted. Text arguments appear as they are, std::string ones through B, and
    // reasons sit in brackets so an empty reason still shows as "[]".
    void Record()
    {
        PeerMessenger* m = m_messenger.get();
        QObject::connect(
            m, &PeerMessenger::FileTransferRequested, [this](QString u, int d, uint r, std::string f, qlonglong s) {
                m_emitted << QString("FileTransferRequested %1 %2 %3 %4 %5").arg(u).arg(d).arg(r).arg(B(f)).arg(s);
            });
        QObject::connect(
            m, &PeerMessenger::FileTransferResponse,
            [this](QString u, uint r, bool a, bool h, qlonglong s, QString why) {
                m_emitted
                    << QString("FileTransferResponse %1 %2 %3 %4 %5 [%6]").arg(u).arg(r).arg(a).arg(h).arg(s).arg(why);
            });
        QObject::connect(m, &PeerMessenger::QueueUploadRequested, [this](QString u, QString f) {
            m_emitted << QString("QueueUploadRequested %1 %2").arg(u, f);
        });
        QObject::connect(m, &PeerMessenger::DownloadPlaceInLine, [this](QString u, std::string f, int p) {
            m_emitted << QString("DownloadPlaceInLine %1 %2 %3").arg(u, B(f)).arg(p);
        });
        QObject::connect(m, &PeerMessenger::UploadFailed,
                         [this](QString u, std::string f) { m_emitted << QString("UploadFailed %1 %2").arg(u, B(f)); });
        QObject::connect(m, &PeerMessenger::UploadDenied, [this](QString u, std::string f, QString why) {
            m_emitted << QString("UploadDenied %1 %2 [%3]").arg(u, B(f), why);
        });
        QObject::connect(m, &PeerMessenger::UploadPlaceInLineRequested, [this](QString u, QString f) {
            m_emitted << QString("UploadPlaceInLineRequested %1 %2").arg(u, f);
        });
        QObject::connect(m, &PeerMessenger::QueueDownloadRequested, [this](QString u, std::string f, qlonglong s) {
            m_emitted << QString("QueueDownloadRequested %1 %2 %3").arg(u, B(f)).arg(s);
        });
        QObject::connect(m, &PeerMessenger::UserInfoRequested,
                         [this](QString u) { m_emitted << QString("UserInfoRequested %1").arg(u); });
        QObject::connect(m, &PeerMessenger::UserInfoReceived,
                         [this](QString u, QString d, bool hp, char* pic, int len, int upSlots, int queued, bool free) {
                             // A null picture pointer is shown as "null"; otherwise exactly len
                             // bytes from it are shown as hex.
                             const QString picture = pic ? QString::fromLatin1(QByteArray(pic, len).toHex()) : "null";
                             m_emitted << QString("UserInfoReceived %1 [%2] %3 %4 %5 %6 %7 %8")
                                              .arg(u, d)
                                              .arg(hp)
                                              .arg(picture)
                                              .arg(len)
                                              .arg(upSlots)
                                              .arg(queued)
                                              .arg(free);
                         });
        QObject::connect(m, &PeerMessenger::SharedFilesInFolderRequested, [this](QString u, uint t, QString f) {
            m_emitted << QString("SharedFilesInFolderRequested %1 %2 %3").arg(u).arg(t).arg(f);
        });
    }

    // The raw peer acting as bob; destroying it closes that connection.
    std::unique_ptr<RawPeer> m_bob;
    // Lines in the order their signals fired; the strict test clears it before each case.
    QStringList m_emitted;
};

// One builder call and the single frame body bob must receive for it.
struct OutCase {
    const char* name;
    // Builders that return nothing report -1, so result is -1 for them and is not compared with
    // anything real.
    std::function<qint64(PeerMessenger&)> send; // the builder's result, or -1
    qint64 result;
    QByteArray body;
};

TEST_F(PeerMessageTest, BuildersWriteExactBodies)
{
    // Eight bytes that are not valid UTF-8, given with an explicit length and passed as a
    // std::string so they go onto the wire unchanged.
    const QByteArray rawName("m\xff\xfe\x80.mp3", 8);
    const OutCase cases[] = {
        {"first transfer request carries 0",
         [](PeerMessenger& m) { return qint64(m.SendTransferRequest("bob", "a\\b.mp3", 0x1122334455LL)); }, 0,
         Bytes().u32(40).u32(1).u32(0).str("a\\b.mp3").u64(0x1122334455ULL)},
        {"next transfer request carries 1",
         [](PeerMessenger& m) { return qint64(m.SendTransferRequest("bob", QString::fromUtf8("\xc3\xa9"), 7)); }, 1,
         Bytes().u32(40).u32(1).u32(1).str("\xc3\xa9").u64(7)},
        {"shared file list request",
         [](PeerMessenger& m) {
             m.SendGetSharedFileList("bob");
             return -1;
         },
         -1, Bytes().u32(4)},
        {"queue upload keeps raw bytes",
         [rawName](PeerMessenger& m) {
             m.SendQueueUpload("bob", rawName.toStdString());
             return -1;
         },
         -1, Bytes().u32(43).str(rawName)},
        {"transfer denied",
         [](PeerMessenger& m) {
             m.SendTransferDenied("bob", 9, "Queued");
             return -1;
         },
         -1, Bytes().u32(41).u32(9).u8(0).str("Queued")},
        {"transfer allowed without size is 9 bytes",
         [](PeerMessenger& m) {
             // With the size flag false, the 55 is not written: the body ends after the accepted
             // byte, 4 + 4 + 1 = 9 bytes.
             m.SendTransferAllowed("bob", 0xA0B0C0D0, false, 55);
             return -1;
         },
         -1, Bytes().u32(41).u32(0xA0B0C0D0).u8(1)},
        {"transfer allowed with size",
         [](PeerMessenger& m) {
             m.SendTransferAllowed("bob", 3, true, 55);
             return -1;
         },
         -1, Bytes().u32(41).u32(3).u8(1).u64(55)},
        {"upload denied",
         [](PeerMessenger& m) {
             m.SendUploadDenied("bob", "f", "Too many files");
             return -1;
         },
         -1, Bytes().u32(50).str("f").str("Too many files")},
        {"place in line",
         [](PeerMessenger& m) {
             m.SendUploadPlaceInLine("bob", "f", 12);
             return -1;
         },
         -1, Bytes().u32(44).str("f").u32(12)},
        {"upload notice",
         [](PeerMessenger& m) {
             // A size of -1 goes out as eight bytes of 0xff.
             m.SendUploadNotice("bob", "g", -1);
             return -1;
         },
         -1, Bytes().u32(60).str("g").u64(0xFFFFFFFFFFFFFFFFULL)},
        {"user info request",
         [](PeerMessenger& m) {
             m.SendUserInfoRequest("bob");
             return -1;
         },
         -1, Bytes().u32(15)},
        {"text is cut at its first NUL",
         [](PeerMessenger& m) {
             // A five-character string with an embedded NUL: only "ab" goes out.
             m.SendUploadDenied("bob", QString::fromLatin1("ab\0cd", 5), "");
             return -1;
         },
         -1, Bytes().u32(50).str("ab").str("")},
        {"first folder request carries token 0",
         [](PeerMessenger& m) { return qint64(m.SendGetSharedFilesInFolder("bob", "@@abcde\\music")); }, 0,
         Bytes().u32(36).u32(0).str("@@abcde\\music")},
        {"second folder request carries token 1",
         [](PeerMessenger& m) { return qint64(m.SendGetSharedFilesInFolder("bob", "x")); }, 1,
         Bytes().u32(36).u32(1).str("x")},
    };
    const FrameReader reader;
    // Cases run in order and share the messenger's counters. The two transfer requests get numbers
    // 0 and 1, and the two folder requests get tokens 0 and 1, so reordering the cases changes the
    // expected results.
    for (const OutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each builder's frame must be the next one bob reads. A builder that wrote nothing would
        // make the following case read the wrong body.
        EXPECT_EQ(c.send(*m_messenger), c.result);
        EXPECT_EQ(Hex(m_bob->NextBody(reader)), Hex(c.body));
    }
    // Two transfer requests moved the stored counter from its start to "2".
    EXPECT_EQ(GlobalSetting("transfer_req_counter"), "2");
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Send PM_TRANSFER_RESPONSE message to user bob"));
    // Code 60 has no name, so the send log uses the unknown form.
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Send 60 (unknown) message to user bob"));
}

// The request number is whatever the stored counter holds, and the setting is then rewritten as
// that number plus one. 4294967295 wraps to 0. A stored value that is not a number, or is
// negative, counts as 0, so the request carries 0 and "1" is stored.
TEST_F(PeerMessageTest, TransferRequestNumberComesFromTheStoredCounterAndWraps)
{
    const struct {
        const char* stored;
        quint32 request;
        const char* next;
    } cases[] = {
        {"41", 41, "42"},
        {"4294967295", 4294967295u, "0"},
        {"not a number", 0, "1"},
        {"-3", 0, "1"},
    };
    const FrameReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetGlobalSetting("transfer_req_counter", c.stored);
        EXPECT_EQ(m_messenger->SendTransferRequest("bob", "f", 1), c.request);
        EXPECT_EQ(GlobalSetting("transfer_req_counter"), c.next);
        EXPECT_EQ(Hex(m_bob->NextBody(reader)), Hex(Bytes().u32(40).u32(1).u32(c.request).str("f").u64(1)));
    }
}

// These two only log an attempt with types F and D; neither queues an unsent message for the user.
TEST_F(PeerMessageTest, FileAndDNetConnectionsAreOpenedWithoutAMessage)
{
    m_messenger->OpenFileConnection("carol");
    m_messenger->OpenDNetConnection("dave");
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Attempting peer connection of type F to user carol"));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Attempting peer connection of type D to user dave"));
    EXPECT_EQ(Unsent("carol"), 0);
    EXPECT_EQ(Unsent("dave"), 0);
}

// kept is HandleMessage's result; emitted is the one expected recorded line.
struct InCase {
    const char* name;
    QByteArray body;
    bool kept;
    const char* emitted; // null: nothing
};

TEST_F(PeerMessageTest, IncomingMessagesAreReadStrictly)
{
    // A length prefix of 0x20001, one past the 131072-byte limit the readers put on a string,
    // followed by that many bytes.
    const QByteArray tooLong = Bytes().u32(0x20001).raw(QByteArray(0x20001, 'x'));
    // Transfer requests carry direction, request number and name, and only direction 1 adds a u64
    // size. In a response, a non-zero byte means accepted, 2 adds a size, and a partial size is
    // ignored, while a refusal must carry its reason. Every other missing field ends the
    // connection. Codes with no handler are kept and emit nothing.
    const InCase cases[] = {
        {"user info request", Bytes().u32(15), true, "UserInfoRequested bob"},
        {"upload transfer request", Bytes().u32(40).u32(1).u32(7).str("a\xff").u64(1000), true,
         "FileTransferRequested bob 1 7 61ff 1000"},
        {"download transfer request has no size", Bytes().u32(40).u32(0).u32(8).str("a"), true,
         "FileTransferRequested bob 0 8 61 0"},
        {"upload transfer request without size", Bytes().u32(40).u32(1).u32(7).str("a"), false, nullptr},
        {"transfer request with a truncated name", Bytes().u32(40).u32(0).u32(7).u32(5).raw("ab"), false, nullptr},
        {"transfer request with an oversized name", Bytes().u32(40).u32(0).u32(7).raw(tooLong), false, nullptr},
        {"accepted response without size", Bytes().u32(41).u32(5).u8(1), true, "FileTransferResponse bob 5 1 0 0 []"},
        {"accepted response with size", Bytes().u32(41).u32(5).u8(2).u64(123456789012LL), true,
         "FileTransferResponse bob 5 1 1 123456789012 []"},
        {"accepted response with a partial size", Bytes().u32(41).u32(5).u8(1).raw("abc"), true,
         "FileTransferResponse bob 5 1 0 0 []"},
        {"refused response", Bytes().u32(41).u32(6).u8(0).str("Queued"), true,
         "FileTransferResponse bob 6 0 0 0 [Queued]"},
        {"refused response without reason", Bytes().u32(41).u32(6).u8(0), false, nullptr},
        {"response without accepted byte", Bytes().u32(41).u32(6), false, nullptr},
        {"queue upload", Bytes().u32(43).str("d\\f.mp3"), true, "QueueUploadRequested bob d\\f.mp3"},
        {"queue upload without file", Bytes().u32(43).u8(1), false, nullptr},
        {"place in line", Bytes().u32(44).str("f").u32(3), true, "DownloadPlaceInLine bob 66 3"},
        {"place in line without place", Bytes().u32(44).str("f").u8(3), false, nullptr},
        {"upload failed, trailing bytes ignored", Bytes().u32(46).str("f").raw("junk"), true, "UploadFailed bob 66"},
        {"upload failed without file", Bytes().u32(46), false, nullptr},
        {"upload denied", Bytes().u32(50).str("f").str("Banned"), true, "UploadDenied bob 66 [Banned]"},
        {"upload denied without reason", Bytes().u32(50).str("f"), false, nullptr},
        {"place in line request", Bytes().u32(51).str("g"), true, "UploadPlaceInLineRequested bob g"},
        {"place in line request, oversized", Bytes().u32(51).raw(tooLong), false, nullptr},
        {"upload notice", Bytes().u32(60).str("n").u64(77), true, "QueueDownloadRequested bob 6e 77"},
        {"upload notice without size", Bytes().u32(60).str("n").u32(77), false, nullptr},
        {"folder request", Bytes().u32(36).u32(4).str("@@x\\y"), true, "SharedFilesInFolderRequested bob 4 @@x\\y"},
        {"folder request without folder", Bytes().u32(36).u32(4), false, nullptr},
        {"user info without picture", Bytes().u32(16).str("hi").u8(0).u32(2).u32(5).u8(1), true,
         "UserInfoReceived bob [hi] 0 null 0 2 5 1"},
        {"user info with picture", Bytes().u32(16).str("").u8(1).u32(3).raw("PNG").u32(1).u32(0).u8(0), true,
         "UserInfoReceived bob [] 1 504e47 3 1 0 0"},
        {"user info picture longer than the message",
         Bytes().u32(16).str("").u8(1).u32(0x7FFFFFFF).raw("PNG").u32(1).u32(0).u8(0), false, nullptr},
        {"user info without free-slot byte", Bytes().u32(16).str("hi").u8(0).u32(2).u32(5), false, nullptr},
        {"say is dropped", Bytes().u32(1).str("hello"), true, nullptr},
        {"search request is dropped", Bytes().u32(8), true, nullptr},
        {"nothing is dropped", Bytes().u32(52), true, nullptr},
        {"unknown code is dropped", Bytes().u32(1000).raw("?"), true, nullptr},
        {"code cut short", QByteArray("\x0f\x00\x00", 3), false, nullptr},
    };
    // Each case starts from an empty record and must produce either exactly its one line or
    // nothing at all, never a second emission.
    for (const InCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_emitted.clear();
        EXPECT_EQ(Handle(c.body), c.kept);
        // A malformed message must also emit nothing, so no signal fires before reading fails.
        EXPECT_EQ(m_emitted, c.emitted ? QStringList{c.emitted} : QStringList());
    }
    // Unhandled codes are still logged on receipt, by name where one exists.
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Received 1000 (unknown) message from user bob"));
    EXPECT_TRUE(m_log.Contains("Peer Messenger: Received PM_NOTHING message from user bob"));
    // Comes from the three-byte body, too short to hold the u32 code.
    EXPECT_TRUE(
        m_log.Contains("Peer Messenger: Could not read message code on connection to user bob, disposing of socket"));
}

// Drives the same reading through the socket, with real framing, instead of through Handle.
TEST_F(PeerMessageTest, MalformedMessageOnTheWireEndsTheConnection)
{
    // A well-formed upload failed message first, to show the connection works and that recording
    // is live.
    m_bob->Write(PlainFrame(Bytes().u32(46).str("f")));
    // Waiting for its signal makes sure it was handled before the next write.
    ASSERT_TRUE(WaitUntil([this] { return m_emitted.size() == 1; }));
    // Sends a direction-1 transfer request without its size and a valid user info request in one
    // write, so both frames can arrive together.
    m_bob->Write(PlainFrame(Bytes().u32(40).u32(1).u32(7).str("a")) + PlainFrame(Bytes().u32(15)));
    // The messenger closes the connection while reading the malformed
    // message, before the one behind it.
    EXPECT_TRUE(m_bob->WaitClosed());
    // Only the first message emitted: the malformed one emitted nothing, and the user info request
    // behind it was never read.
    EXPECT_EQ(m_emitted, QStringList{"UploadFailed bob 66"});
    // Closing also removes bob's peer socket item.
    EXPECT_TRUE(PeerSockets("bob").IsEmpty());
}

} // namespace
