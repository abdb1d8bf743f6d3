// The real Varn program sharing forty album folders of 300 files each, and
// a peer that asks for the contents of every one of them at once, as a
// friend who picks twenty or forty folders to download does: the requests
// arrive in one burst on one connection, faster than Varn compresses the
// large replies, and each is answered with its own folder.
//
// Every wait is for real socket traffic on 127.0.0.1 or the program's
// output, and bounded in time.
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using e2e::Framed;
using e2e::PeerInit;
using e2e::PM_GET_SHARED_FILE_LIST;
using e2e::PM_SHARED_FILE_LIST;
using e2e::Str;
using e2e::U32;
using e2e::Wire;

constexpr int kAlbums = 40;
constexpr int kTracksEach = 300;
constexpr quint32 PM_GET_SHARED_FILES_IN_FOLDER = 36;
constexpr quint32 PM_SHARED_FILES_IN_FOLDER = 37;

// The folders of a listing (a shared-file list, or what follows the token
// and folder of a folder-contents reply) with their numbers of files; empty
// when it cannot be read.
std::map<QByteArray, int> ListedFolders(QDataStream& in)
{
    auto text = [&in](QByteArray* out) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok || length > (1u << 20))
            return false;
        QByteArray bytes(int(length), '\0');
        if (in.readRawData(bytes.data(), int(length)) != int(length))
            return false;
        if (out)
            *out = bytes;
        return true;
    };
    std::map<QByteArray, int> folders;
    quint32 count = 0;
    in >> count;
    for (quint32 f = 0; f < count && in.status() == QDataStream::Ok; ++f) {
        QByteArray folder;
        quint32 files = 0;
        if (!text(&folder))
            return {};
        in >> files;
        for (quint32 i = 0; i < files; ++i) {
            quint8 code = 0;
            quint64 size = 0;
            quint32 pairs = 0;
            in >> code;
            if (!text(nullptr))
                return {};
            in >> size;
            if (!text(nullptr))
                return {};
            in >> pairs;
            if (in.skipRawData(int(8 * pairs)) != int(8 * pairs))
                return {};
        }
        folders[folder] = int(files);
    }
    return in.status() == QDataStream::Ok ? folders : std::map<QByteArray, int>();
}

QByteArray Inflated(const QByteArray& compressed)
{
    // qUncompress wants the size first (big-endian) and grows past it.
    return qUncompress(QByteArray("\x00\x10\x00\x00", 4) + compressed);
}

class VarnFolderBurstTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        const QString albums = m_root.filePath("Albums");
        for (int a = 0; a < kAlbums; ++a) {
            const QString album = albums + QString("/album %1").arg(a);
            ASSERT_TRUE(QDir().mkpath(album));
            for (int t = 0; t < kTracksEach; ++t) {
                QFile track(album + QString("/track %1 of a long album with a rather long title.bin").arg(t));
                ASSERT_TRUE(track.open(QIODevice::WriteOnly));
                track.write("x");
            }
        }
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(
            e2e::WriteFile(m_root.filePath("config") + "/MarlPine/shared.cfg", e2e::VarnSharedFolders({{albums, 0}})));
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_port));
    }

    void TearDown() override
    {
        if (m_varn.IsRunning())
            EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
    }

    e2e::Child m_varn{"Varn"};
};

TEST_F(VarnFolderBurstTest, APeerAskingForFortyLargeFoldersAtOnceGetsFortyAnswers)
{
    ASSERT_FALSE(
        m_varn.WaitForEvent([](const QByteArray& line) { return line == "status Logged in as alice"; }).isNull())
        << m_varn.Transcript();
    ASSERT_FALSE(
        m_varn.WaitForEvent([](const QByteArray& line) { return line == "status All files indexed."; }).isNull())
        << m_varn.Transcript();

    // The friend finds Varn's port through the server, as a stranger does,
    // and the folders' names in the shared-file list.
    Wire server;
    ASSERT_TRUE(server.Connect(m_port));
    ASSERT_TRUE(e2e::WireLogIn(server, "friend", "friendpw")) << m_server.Transcript();
    const quint16 varnPort = e2e::WirePeerPort(server, "alice");
    ASSERT_NE(varnPort, 0) << m_server.Transcript() << m_varn.Transcript();
    Wire peer;
    ASSERT_TRUE(peer.Connect(varnPort));
    peer.Send(PeerInit("friend", "P"));
    peer.Send(U32(PM_GET_SHARED_FILE_LIST));
    const QByteArray list = Inflated(peer.NextWithCode(PM_SHARED_FILE_LIST));
    QDataStream listed(list);
    listed.setByteOrder(QDataStream::LittleEndian);
    std::map<QByteArray, int> albums = ListedFolders(listed);
    for (auto it = albums.begin(); it != albums.end();)
        it = it->second == kTracksEach ? std::next(it) : albums.erase(it);
    ASSERT_EQ(albums.size(), size_t(kAlbums)) << m_varn.Transcript();

    // Every album at once, in one write.
    std::map<quint32, QByteArray> asked;
    QByteArray burst;
    for (const auto& album : albums) {
        const quint32 token = quint32(asked.size() + 1);
        asked[token] = album.first;
        burst += Framed(U32(PM_GET_SHARED_FILES_IN_FOLDER) + U32(token) + Str(album.first));
    }
    peer.SendRaw(burst);

    std::set<quint32> answered;
    for (int i = 0; i < kAlbums; ++i) {
        const QByteArray reply = peer.NextWithCode(PM_SHARED_FILES_IN_FOLDER);
        ASSERT_FALSE(reply.isNull()) << answered.size() << " of " << kAlbums << " answered\n" << m_varn.Transcript();
        const QByteArray contents = Inflated(reply);
        QDataStream in(contents);
        in.setByteOrder(QDataStream::LittleEndian);
        quint32 token = 0, length = 0;
        in >> token >> length;
        ASSERT_EQ(asked.count(token), 1u) << "a reply to no request: " << token;
        ASSERT_EQ(in.skipRawData(int(length)), int(length));
        EXPECT_TRUE(answered.insert(token).second) << "answered twice: " << token;
        const std::map<QByteArray, int> folders = ListedFolders(in);
        EXPECT_EQ(folders, (std::map<QByteArray, int>{{asked[token], kTracksEach}})) << "token " << token;
    }
    EXPECT_EQ(answered.size(), size_t(kAlbums));
    EXPECT_TRUE(m_varn.IsRunning());
}

} // namespace
