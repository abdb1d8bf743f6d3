// Browse requests, shared-file lists, folder contents and search results:
// what each compressed answer delivers, which parts are optional, which
// malformed forms end the connection, and the limits that keep a small
// message from expanding (zlib) or multiplying (code-0 records) into more
// memory than the client can give.
#include "qtclient/peer/tests/peertestsupport.h"

#include "qtclient/peer/folderrequests.h"
#include "qtclient/peer/peerpayload.h"

#include <zlib.h>

#include <map>

using namespace peertest;

namespace {

QByteArray Deflate(const QByteArray& raw)
{
    // compressBound gives the worst-case output size, so a single compress2 call always has room;
    // compress2 then overwrites capacity with the bytes it actually wrote, which the resize below
    // uses. A failed compression is recorded as a test failure, but the zero-filled buffer is
    // still returned.
    uLongf capacity = compressBound(uLong(raw.size()));
    QByteArray out(int(capacity), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &capacity,
                        reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(int(capacity));
    return out;
}

// A zlib stream of that many zero bytes, made without holding them.
QByteArray DeflateZeros(qint64 count)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
    // One 1 MiB block of zeros is fed again and again as input. Memory stays at that block plus
    // the compressed output, whatever count is; the bomb test relies on this.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char chunk[1 << 16];
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    // Each outer round feeds up to 1 MiB. Only the round that brings left to zero uses Z_FINISH,
    // which ends the stream: a count of 2.5 MiB gives rounds of 1 MiB, 1 MiB and 0.5 MiB, and only
    // the third finishes. With count 0 the first round already finishes and yields an empty
    // stream.
    do {
        const int n = int(qMin<qint64>(left, zeros.size()));
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(n);
        // The output is drained in 64 KiB chunks. A chunk filled completely (avail_out == 0) means
        // deflate may still hold pending output, so the loop asks again until a chunk comes back
        // partly empty.
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(chunk, int(sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// One FileInfo record as a sharer writes it (code 1), or a code-0 repeat.
Bytes& Record(Bytes& b, const QByteArray& name, quint64 size, const QByteArray& ext = "mp3",
              std::initializer_list<std::pair<quint32, quint32>> attributes = {})
{
    // The code byte is always 1 here. Callers add code-0 repeats themselves as raw zero bytes
    // after the records. The attribute count is the number of pairs given, each written as two u32
    // values.
    b.u8(1).str(name).u64(size).str(ext).u32(quint32(attributes.size()));
    for (const auto& a : attributes)
        b.u32(a.first).u32(a.second);
    return b;
}

QString Describe(const FileInfoSet& files)
{
    QStringList parts;
    for (const FileInfo& f : files) {
        QString attributes;
        for (const auto& a : f.m_attributes.m_attributes)
            attributes += QString(" %1=%2").arg(a.first).arg(a.second);
        parts << QString("%1:%2:%3%4")
                     .arg(QString::fromStdString(f.m_name))
                     .arg(f.m_size)
                     .arg(QString::fromStdString(f.m_attributes.m_extension), attributes);
    }
    return parts.join(',');
}

// Each folder becomes name[files], joined by spaces, in map order. "a" precedes "b\music" and
// "Alpha" precedes "zeta" because 'A' sorts before 'z' bytewise.
QString Describe(const FileInfoMap& folders)
{
    QStringList parts;
    for (const auto& folder : folders)
        parts << QString::fromStdString(folder.first) + "[" + Describe(folder.second) + "]";
    return parts.join(' ');
}

// Search results keep arrival order and show only name:size, so extensions and attributes never
// appear in the expected search strings.
QString Describe(const std::list<FileInfo>& files)
{
    QStringList parts;
    for (const FileInfo& f : files)
        parts << QString("%1:%2").arg(QString::fromStdString(f.m_name)).arg(f.m_size);
    return parts.join(',');
}

QString Describe(const AttributeTranslationTable& table)
{
    QStringList parts;
    for (const auto& entry : table)
        parts << QString("%1=%2").arg(entry.first).arg(QString::fromStdString(entry.second));
    return parts.join(',');
}

// Connects one peer named "bob" before each test and records every browse-related signal as one
// line of text in m_emitted, so each case can compare a single string.
class BrowseTest : public PeerFixture {
protected:
    void SetUp() override
    {
        PeerFixture::SetUp();
        Listen();
        m_bob = Connect(false);
        m_bob->Write(PlainFrame(PeerInitBody("bob", "P")));
        // Handle looks up bob's socket, so it must be registered before any test runs.
        ASSERT_TRUE(WaitUntil([this] { return PeerSockets("bob").Size() == 1; }));
        PeerMessenger* m = m_messenger.get();
        QObject::connect(
            m, &PeerMessenger::UserShare,
            [this](QString u, FileInfoMapPtr pub, FileInfoMapPtr priv, const AttributeTranslationTable& t) {
                // Holds the public map of the most recent UserShare after the lambda returns. This
                // lets a test check that the map outlives the signal.
                m_kept = pub;
                m_emitted << QString("UserShare %1 pub{%2} table{%3} priv{%4}")
                                 .arg(u, Describe(*pub), Describe(t), Describe(*priv));
            });
        QObject::connect(m, &PeerMessenger::FilesInFolder, [this](QString u, std::string folder, const FileInfoSet& s) {
            m_emitted << QString("FilesInFolder %1 %2 {%3}").arg(u, QString::fromStdString(folder), Describe(s));
        });
        QObject::connect(m, &PeerMessenger::ReceivedSearchResults,
                         [this](QString u, uint token, const std::list<FileInfo>& pub, const std::list<FileInfo>& priv,
                                bool free, int speed, int queued) {
                             m_emitted << QString("ReceivedSearchResults %1 %2 pub{%3} priv{%4} %5 %6 %7")
                                              .arg(u)
                                              .arg(token)
                                              .arg(Describe(pub), Describe(priv))
                                              .arg(free)
                                              .arg(speed)
                                              .arg(queued);
                         });
    }

    // Feeds a message body straight to HandleMessage as if it had been read from bob's socket,
    // skipping the framing. The result is compared with BrowseCase::kept; false is the case that
    // ends the connection.
    bool Handle(const QByteArray& body)
    {
        MemStream message;
        message.write(body.constData(), body.size());
        return m_messenger->HandleMessage(PeerSockets("bob").First().toPointer<QTcpSocket>(), message);
    }
    // The four-byte code stays uncompressed; only the payload after it is deflated.
    static QByteArray Compressed(quint32 code, const QByteArray& payload)
    {
        return Bytes().u32(code).raw(Deflate(payload));
    }

    std::unique_ptr<RawPeer> m_bob;
    QStringList m_emitted;
    FileInfoMapPtr m_kept;
};

struct BrowseCase {
    const char* name;
    QByteArray body;
    // The value the handler must return for this body.
    bool kept;
    QString emitted; // empty: nothing
};

// emitted is cleared before each case, so a case sees only its own signals. A non-empty expected
// string means exactly one signal, never more.
void RunCases(const std::vector<BrowseCase>& cases, const std::function<bool(const QByteArray&)>& handle,
              QStringList& emitted)
{
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE(c.name);
        emitted.clear();
        EXPECT_EQ(handle(c.body), c.kept);
        EXPECT_EQ(emitted, c.emitted.isEmpty() ? QStringList() : QStringList{c.emitted});
    }
}

TEST_F(BrowseTest, ListRequestIsAnsweredWithTheListBuiltForThatUser)
{
    // Before SetServices there is no list to build. The request is still accepted, but nothing is
    // sent back.
    EXPECT_TRUE(Handle(Bytes().u32(4)));
    EXPECT_TRUE(SentBeforeMarker(*m_bob, "bob").isEmpty());

    QStringList askedFor;
    PeerMessenger::Services services;
    services.sharedFileList = [&askedFor](const QString& user) {
        askedFor << user;
        MemStream message;
        message.writeNumber<quint32>(5);
        message.write("payload", 7);
        return message;
    };
    m_messenger->SetServices(services);
    EXPECT_TRUE(Handle(Bytes().u32(4)));
    // The reply is the service's stream unchanged: code 5 followed by "payload".
    EXPECT_EQ(Hex(m_bob->NextBody(FrameReader())), Hex(Bytes().u32(5).raw("payload")));
    EXPECT_EQ(askedFor, QStringList{"bob"});
}

// A peer that asks for the list again and again on a connection it never
// reads gets one list at a time: its requests do not build a list each,
// nothing piles up unsent beyond that one list, and another peer's request
// is answered meanwhile. A connection that would hold more unsent bytes than
// the cap is closed.
TEST_F(BrowseTest, FloodOfListRequestsFromAPeerThatNeverReadsCostsOneList)
{
    // The list is the code plus 1 MiB of payload, which is 1048580 bytes. The same stream is
    // returned for every request, so built counts calls without building anything new.
    MemStream list;
    list.writeNumber<quint32>(5);
    const QByteArray payload = QByteArray(1 << 20, '\x5a');
    list.write(payload.constData(), payload.size());
    std::map<QString, int> built;
    PeerMessenger::Services services;
    services.sharedFileList = [&](const QString& user) {
        ++built[user];
        return list;
    };
    m_messenger->SetServices(services);

    // mallory is a bare socket that writes its requests and never reads, so the answers pile up on
    // the messenger's side.
    QTcpSocket mallory;
    mallory.connectToHost(QHostAddress::LocalHost, m_plainPort);
    ASSERT_TRUE(WaitUntil([&] { return mallory.state() == QAbstractSocket::ConnectedState; }));
    mallory.write(PlainFrame(PeerInitBody("mallory", "P")));
    ASSERT_TRUE(WaitUntil([this] { return PeerSockets("mallory").Size() == 1; }));
    auto* accepted = PeerSockets("mallory").First().toPointer<QTcpSocket>();
    // The system takes little of what is sent, so the rest waits here.
    accepted->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);

    // All 200 requests go out in one write and arrive as one burst.
    const int requests = 200;
    QByteArray flood;
    for (int i = 0; i < requests; ++i)
        flood += PlainFrame(MessageBody(4));
    mallory.write(flood);
    m_bob->Write(PlainFrame(MessageBody(4)));
    // bob's request is answered while mallory's queue is stuck. Only the first eight bytes are
    // compared: the code and four payload bytes.
    EXPECT_EQ(Hex(m_bob->NextBody(FrameReader()).left(8)), Hex(Bytes().u32(5).raw("ZZZZ")));

    const auto dropped = [this] {
        return int(m_log.lines
                       .filter("Shared file list request from user mallory dropped, the last list is still "
                               "being sent")
                       .size());
    };
    // Each of mallory's 200 requests must end either as a built list or as a logged drop, so the
    // sum reaching 200 means all were handled.
    ASSERT_TRUE(WaitUntil([&] { return built["mallory"] + dropped() == requests; }))
        << built["mallory"] << " built, " << dropped() << " dropped";
    EXPECT_EQ(built["bob"], 1);
    EXPECT_LE(built["mallory"], 2);
    // The bytes waiting in Qt's send buffer may not exceed two lists plus 64 bytes, which is about
    // 2 MiB here.
    EXPECT_LE(accepted->bytesToWrite(), 2 * qint64(list.size()) + 64);

    // Whatever else is sent to the peer meanwhile counts too.
    for (int i = 0; i < 80 && PeerSockets("mallory").Size() == 1; ++i)
        m_messenger->SendMessageToUser("mallory", list);
    EXPECT_TRUE(PeerSockets("mallory").IsEmpty());
    EXPECT_FALSE(m_log.lines.filter("Peer is not reading").isEmpty());
    // Closing mallory must leave bob's connection in place.
    EXPECT_EQ(PeerSockets("bob").Size(), 1);
}

// Peers that ask for the list under fresh names (each up to 128 KiB) and
// close their connections leave no note of a list on its way behind them.
TEST_F(BrowseTest, TheListInFlightIsForgottenWithItsConnection)
{
    PeerMessenger::Services services;
    services.sharedFileList = [](const QString&) { return Message(5, "payload"); };
    m_messenger->SetServices(services);
    for (int i = 0; i < 3; ++i) {
        // A one-digit prefix plus 0x1FFFE bytes gives names of 131071 bytes, one short of 128 KiB,
        // and each name differs from the others.
        const QByteArray name = QByteArray::number(i) + QByteArray(0x1FFFE, 'n');
        auto peer = Connect(false);
        peer->Write(PlainFrame(PeerInitBody(name, "P")) + PlainFrame(MessageBody(4)));
        EXPECT_EQ(Hex(peer->NextBody(FrameReader())), Hex(Bytes().u32(5).raw("payload")));
        // Closing the peer and waiting for its socket to go makes the messenger drop whatever it
        // noted for that name.
        peer.reset();
        ASSERT_TRUE(WaitUntil([&] { return PeerSockets(name).IsEmpty(); }));
    }
    // After three such peers, no note of a list in flight may remain.
    EXPECT_EQ(m_messenger->ListRepliesNoted(), 0);
}

TEST_F(BrowseTest, SharedFileListDeliversBothSharesAndTheTable)
{
    Bytes pubMap;
    pubMap.u32(2).str("b\\music").u32(2);
    Record(pubMap, "b\\music\\y.mp3", 20, "mp3", {{0, 320}, {1, 200}});
    Record(pubMap, "b\\music\\x.mp3", 10);
    pubMap.str("a").u32(1).u8(0); // a repeat of the empty record
    // An attribute table: a count, then key and text pairs. Here key 0 is "bitrate" and key 1 is
    // "length".
    const QByteArray table = Bytes().u32(2).u32(0).str("bitrate").u32(1).str("length");
    Bytes privMap;
    privMap.u32(1).str("locked").u32(1);
    Record(privMap, "locked\\z.flac", 5, "flac");
    const QString pubText = "a[:0:] b\\music[b\\music\\x.mp3:10:mp3,b\\music\\y.mp3:20:mp3 0=320 1=200]";

    // The table and the private share are optional, and a broken private share costs only itself.
    // A broken public share, a bad or cut zlib stream, or a missing payload makes the handler
    // return false and emit nothing. The "too many folders" case is just a count of 0x20001 with
    // nothing after it.
    const std::vector<BrowseCase> cases = {
        {"whole list", Compressed(5, pubMap.bytes() + table + privMap.bytes()), true,
         "UserShare bob pub{" + pubText + "} table{0=bitrate,1=length} priv{locked[locked\\z.flac:5:flac]}"},
        {"ends after the public share", Compressed(5, pubMap), true,
         "UserShare bob pub{" + pubText + "} table{} priv{}"},
        {"private share cut short", Compressed(5, pubMap.bytes() + table + privMap.bytes().left(20)), true,
         "UserShare bob pub{" + pubText + "} table{0=bitrate,1=length} priv{}"},
        {"empty public share", Compressed(5, Bytes().u32(0)), true, "UserShare bob pub{} table{} priv{}"},
        {"public share cut short", Compressed(5, pubMap.bytes().left(30)), false, ""},
        {"public share with too many folders", Compressed(5, Bytes().u32(0x20001)), false, ""},
        {"not a zlib stream", Bytes().u32(5).raw(pubMap), false, ""},
        {"zlib stream cut short", Bytes().u32(5).raw(Deflate(pubMap).chopped(3)), false, ""},
        {"nothing after the code", Bytes().u32(5), false, ""},
    };
    RunCases(
        cases, [this](const QByteArray& b) { return Handle(b); }, m_emitted);
    // The receiver may keep the maps after the signal.
    ASSERT_TRUE(m_kept);
    // The last case that emitted was "empty public share", so the kept map is that empty one.
    EXPECT_TRUE(m_kept->empty());
}

TEST_F(BrowseTest, FolderContentsDeliverTheFirstFolderAndNeverEndTheConnection)
{
    Bytes two;
    two.u32(2).str("zeta").u32(1);
    Record(two, "zeta\\1.mp3", 1);
    two.str("Alpha").u32(2);
    Record(two, "Alpha\\2.mp3", 2);
    Record(two, "Alpha\\1.mp3", 3);
    // Token 7, then a folder name that the expected output never shows; the emitted folder comes
    // from the map that follows.
    const QByteArray head = Bytes().u32(7).str("ignored");
    // The first folder in map order is emitted, not the first one written. In the cut case the
    // map's count, "zeta" and its 34-byte record end at byte 50; "Alpha" and its count end at 63;
    // byte 70 falls inside Alpha's first record. So only zeta arrives. Every case returns true.
    const std::vector<BrowseCase> cases = {
        {"two folders: the first by bytes", Compressed(37, head + two.bytes()), true,
         "FilesInFolder bob Alpha {Alpha\\1.mp3:3:mp3,Alpha\\2.mp3:2:mp3}"},
        {"folders read before a failure count", Compressed(37, head + two.bytes().left(70)), true,
         "FilesInFolder bob zeta {zeta\\1.mp3:1:mp3}"},
        {"empty map", Compressed(37, head + Bytes().u32(0).bytes()), true, ""},
        {"token missing", Compressed(37, QByteArray("\x01\x02", 2)), true, ""},
        {"folder corrupt", Compressed(37, Bytes().u32(7).u32(0x7FFFFFFF).raw(two)), true, ""},
        {"not a zlib stream", Bytes().u32(37).raw(head + two.bytes()), true, ""},
    };
    // Each case answers a request of ours with token 7.
    RunCases(
        cases,
        [this](const QByteArray& b) {
            // The expectation is renewed before each case because an answer is read only once.
            FolderRequests::Expect("bob", 7);
            return Handle(b);
        },
        m_emitted);
}

// A peer may send folder contents unasked, with a guessed token, or again and
// again: only the one answer to a request of ours is read.
TEST_F(BrowseTest, FolderContentsAreReadOnlyAsTheOneAnswerToOurRequest)
{
    Bytes map;
    map.u32(1).str("Alpha").u32(1);
    Record(map, "Alpha\\1.mp3", 3);
    // Token, folder name, then a one-folder map, compressed under code 37.
    const auto answer = [&](quint32 token) { return Compressed(37, Bytes().u32(token).str("Alpha").raw(map)); };
    const QString listing = "FilesInFolder bob Alpha {Alpha\\1.mp3:3:mp3}";
    // A request to carol under token 8 must not make bob's token-8 answer acceptable.
    FolderRequests::Expect("carol", 8);
    const std::vector<BrowseCase> unasked = {
        {"nothing asked of bob", answer(8), true, ""},
    };
    RunCases(
        unasked, [this](const QByteArray& b) { return Handle(b); }, m_emitted);
    FolderRequests::Expect("bob", 9);
    const std::vector<BrowseCase> cases = {
        {"a token asked of another user", answer(8), true, ""},
        {"a token never sent", answer(10), true, ""},
        {"the answer", answer(9), true, listing},
        {"the answer again", answer(9), true, ""},
    };
    RunCases(
        cases, [this](const QByteArray& b) { return Handle(b); }, m_emitted);
    // Four answers are logged as dropped: the unasked one, carol's token, token 10, and the repeat
    // of token 9.
    EXPECT_EQ(m_log.lines.filter("Folder contents from user bob answer no request of ours, dropped").size(), 4);
    // The asker may give up before the answer comes.
    FolderRequests::Expect("bob", 11);
    // After Forget, the token no longer matches, so its answer is dropped like an unasked one.
    FolderRequests::Forget("bob", 11);
    RunCases(
        {{"an answer no longer wanted", answer(11), true, ""}}, [this](const QByteArray& b) { return Handle(b); },
        m_emitted);
}

TEST_F(BrowseTest, SearchResultsAreReadWithTheirOptionalTail)
{
    Bytes pub;
    pub.u32(2);
    Record(pub, "@@abcde\\song.mp3", 100);
    // A code-0 byte repeats the record before it, so the song appears twice in the expected
    // results.
    pub.u8(0);
    Bytes priv;
    priv.u32(2);
    Record(priv, "@@abcde\\locked.mp3", 7);
    Record(priv, "@@abcde\\more.mp3", 8);
    const QByteArray head = Bytes().str("bob").u32(31);
    // The free flag, speed and queue length (1, 5000, 3), then more bytes, come before the private
    // list. When the payload ends after the public list, the three values read 0 0 0.
    const QByteArray tail = Bytes().u8(1).u32(5000).u32(3).u32(1).u32(0).str("bitrate");
    // Unlike the shared-file list, a cut private list keeps its complete records: locked.mp3
    // survives, more.mp3 is lost. A name other than the sender's, a missing token, a cut public
    // list, or a non-zlib body returns false.
    const std::vector<BrowseCase> cases = {
        {"all fields", Compressed(9, head + pub.bytes() + tail + priv.bytes()), true,
         "ReceivedSearchResults bob 31 pub{@@abcde\\song.mp3:100,@@abcde\\song.mp3:100} "
         "priv{@@abcde\\locked.mp3:7,@@abcde\\more.mp3:8} 1 5000 3"},
        {"ends after the public results", Compressed(9, head + pub.bytes()), true,
         "ReceivedSearchResults bob 31 pub{@@abcde\\song.mp3:100,@@abcde\\song.mp3:100} priv{} 0 0 0"},
        {"private results cut short keep the complete records",
         Compressed(9, head + pub.bytes() + tail + priv.bytes().chopped(3)), true,
         "ReceivedSearchResults bob 31 pub{@@abcde\\song.mp3:100,@@abcde\\song.mp3:100} "
         "priv{@@abcde\\locked.mp3:7} 1 5000 3"},
        {"another user's name", Compressed(9, Bytes().str("mallory").u32(31).raw(pub)), false, ""},
        {"token missing", Compressed(9, Bytes().str("bob")), false, ""},
        {"public results cut short", Compressed(9, head + pub.bytes().chopped(1)), false, ""},
        {"not a zlib stream", Bytes().u32(9).raw(head + pub.bytes()), false, ""},
    };
    RunCases(
        cases, [this](const QByteArray& b) { return Handle(b); }, m_emitted);
}

TEST_F(BrowseTest, SearchResultsFromAnUnsharedUserAreDroppedUnread)
{
    Type& unshared = m_store.CreateType("unshared", TypeKind::Value, true);
    m_store.GetType("user").Relate(unshared, 1, 0);
    m_store.GetType("user").FindItem("bob").Ensure("unshared");
    // The first body is not zlib at all, yet it is accepted like the valid one, and neither emits
    // anything for bob.
    const QByteArray bodies[] = {Bytes().u32(9).raw("corrupt"), Compressed(9, Bytes().str("bob").u32(1).u32(0))};
    for (const QByteArray& body : bodies)
        EXPECT_TRUE(Handle(body));
    EXPECT_TRUE(m_emitted.isEmpty());
}

TEST_F(BrowseTest, ExpansionStopsAtItsCap)
{
    // 5003 bytes that compress well. The cap is compared with the expanded size, not the
    // compressed one.
    const QByteArray payload = QByteArray(5000, 'p') + "end";
    const QByteArray good = Deflate(payload);
    const struct {
        const char* name;
        QByteArray data;
        int cap;
        bool ok;
    } cases[] = {
        {"exactly the cap", good, payload.size(), true},
        {"one byte over the cap", good, payload.size() - 1, false},
        {"bytes after the stream are ignored", good + "trailing", payload.size(), true},
        {"stream cut short", good.chopped(1), payload.size(), false},
        {"corrupt header", QByteArray("\x78\x00", 2) + good.mid(2), payload.size(), false},
        {"empty", QByteArray(), payload.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemStream out;
        // "stale" in the target shows that a success leaves exactly the payload and a failure
        // leaves nothing behind.
        out.write("stale", 5);
        EXPECT_EQ(PeerPayload::Expand(c.data.constData(), c.data.size(), out, c.cap), c.ok);
        EXPECT_EQ(QByteArray(out.data(), out.size()), c.ok ? payload : QByteArray());
    }
}

TEST_F(BrowseTest, CompressionBombIsRefusedWithoutExpandingIt)
{
    // About 130 KB that would expand past the 128 MiB cap.
    const QByteArray bomb = DeflateZeros(qint64(PeerPayload::kMaxExpandedBytes) + (1 << 20));
    // The stream stays small because it is built from zeros in 1 MiB rounds.
    ASSERT_LT(bomb.size(), 200 * 1024);
    MemStream out;
    EXPECT_FALSE(PeerPayload::Expand(bomb.constData(), bomb.size(), out));
    // Nothing was kept for it, not even a block reserved.
    EXPECT_EQ(out.size(), 0);
    // Refusal must come before any large reservation, so the capacity does not grow beyond its
    // start.
    EXPECT_LE(out.capacity(), MemStream::kInitialCapacity);

    // The shared-list (5) and search (9) codes end the connection on a refused payload. Folder
    // contents (37) keep it, as with any folder body that fails.
    EXPECT_FALSE(Handle(Bytes().u32(5).raw(bomb)));
    EXPECT_FALSE(Handle(Bytes().u32(9).raw(bomb)));
    EXPECT_TRUE(Handle(Bytes().u32(37).raw(bomb)));
    EXPECT_TRUE(m_emitted.isEmpty());
}

TEST_F(BrowseTest, RepeatedRecordsCannotMultiplyAMessage)
{
    // One record with a name of the largest length, then code-0 records
    // repeating it: each costs the sender one byte and the reader 128 KiB.
    const QByteArray bigName(0x20000, 'n');
    // The count is one fresh record plus count repeats. Each repeat is a single zero byte that
    // copies the 128 KiB-name record.
    auto repeats = [&](quint32 count) {
        Bytes b;
        b.u32(count + 1);
        Record(b, bigName, 1);
        b.raw(QByteArray(int(count), '\0'));
        return b.bytes();
    };
    // Each folder holds one large record followed by perFolder repeats.
    auto folders = [&](quint32 folderCount, quint32 perFolder) {
        Bytes b;
        b.u32(folderCount);
        for (quint32 i = 0; i < folderCount; ++i) {
            b.str(QByteArray::number(i)).u32(perFolder + 1);
            Record(b, bigName, 1);
            b.raw(QByteArray(int(perFolder), '\0'));
        }
        return b.bytes();
    };
    const QString big = QString(bigName) + ":1";
    const QByteArray head = Bytes().str("bob").u32(1);
    // The fixed fields between the public and private lists, all zero.
    const QByteArray tail = Bytes().u8(0).u32(0).u32(0).u32(0);
    // With three repeats, the four entries of about 128 KiB each stay within every limit.
    const std::vector<BrowseCase> cases = {
        // 16 GiB if every repeat were materialised.
        {"one list of 131071 repeats", Compressed(9, head + repeats(0x1FFFF)), false, ""},
        // Each list alone stays within the share of repeats; together they
        // do not.
        {"repeats spread over both lists", Compressed(9, head + repeats(160) + tail + repeats(160)), false, ""},
        // Repeats in a folder collapse into one entry, but each still costs
        // a comparison of the whole name.
        {"repeats in folders", Compressed(5, folders(2, 0x1FFFF)), false, ""},
        {"a few repeats are fine", Compressed(9, head + repeats(3)), true,
         "ReceivedSearchResults bob 1 pub{" + big + "," + big + "," + big + "," + big + "} priv{} 0 0 0"},
    };
    RunCases(
        cases, [this](const QByteArray& b) { return Handle(b); }, m_emitted);
}

TEST(PeerPayloadTest, BudgetCountsRecordsBytesAndRepeats)
{
    // The list count covers both fresh and repeated records. Each fresh record has a 1000-byte
    // name and size i; the repeats are zero bytes appended after them.
    auto list = [](int fresh, int repeated) {
        Bytes b;
        b.u32(quint32(fresh + repeated));
        for (int i = 0; i < fresh; ++i)
            Record(b, QByteArray(1000, char('a' + i % 26)), quint64(i));
        b.raw(QByteArray(repeated, '\0'));
        return b.bytes();
    };
    // Roughly what one of these records occupies; the limits below sit
    // half a record above a whole number of them.
    const quint64 cost = sizeof(FileInfo) + 1000;
    // Each Limits object changes one limit and leaves the rest as a default Limits has them.
    PeerPayload::Limits records;
    records.records = 10;
    PeerPayload::Limits bytes;
    // 4.5 records' worth: the fifth fresh record would reach 5 × cost, so list(6, 0) stops with 4
    // kept.
    bytes.recordBytes = 4 * cost + cost / 2;
    PeerPayload::Limits repeats;
    // 3.5 records' worth of repeats. list(1, 4) keeps the fresh record and 3 repeats, since the
    // fourth repeat would reach 4 × cost. list(8, 3) passes because its 8 fresh records do not
    // draw on this share.
    repeats.repeatedBytes = 3 * cost + cost / 2;
    const struct {
        const char* name;
        QByteArray data;
        PeerPayload::Limits limits;
        bool ok;
        size_t kept;
    } cases[] = {
        {"within every limit", list(4, 3), PeerPayload::Limits(), true, 7},
        {"record count", list(11, 0), records, false, 10},
        {"record count, repeats included", list(2, 9), records, false, 10},
        {"record bytes", list(6, 0), bytes, false, 4},
        {"repeated bytes", list(1, 4), repeats, false, 4},
        {"fresh records do not use the share of repeats", list(8, 3), repeats, true, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemStream stream;
        stream.write(c.data.constData(), c.data.size());
        PeerPayload payload(stream, c.limits);
        std::list<FileInfo> values;
        EXPECT_EQ(payload.ReadFileInfoList(values), c.ok);
        EXPECT_EQ(payload.OverBudget(), !c.ok);
        EXPECT_EQ(values.size(), c.kept);
        // Once over budget, nothing more is read.
        if (!c.ok) {
            std::list<FileInfo> more;
            // A well-formed one-record list is appended to the same stream. The payload stays over
            // budget and must refuse it.
            stream.write(list(1, 0).constData(), list(1, 0).size());
            EXPECT_FALSE(payload.ReadFileInfoList(more));
        }
    }
}

} // namespace
