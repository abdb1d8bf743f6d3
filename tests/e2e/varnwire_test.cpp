// The real Varn program started from its saved files (an account, the
// disclaimer accepted, bob on its user list, a public folder and a folder
// for the user list) and spoken to only over the wire by two users of the
// classic client's driver: bob, on the list, and carol, a stranger. Its
// answers carry its real upload slots, queue and free-slot flag, its
// user-list folder is there for bob and not for carol, a double-click on
// bob's row opens his private chat, its message to every downloading user
// reaches each once, and a termination signal ends it with status 0 in the
// middle of its uploads.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

namespace {

using e2e::Child;
using e2e::Str;
using e2e::U32;

// A file of the size, whose bytes differ all over.
void WriteFile(const QString& path, int size)
{
    e2e::WriteFile(path, e2e::Content(size, 11));
}

void WriteSaved(const QString& folder, const QString& key, const QByteArray& bytes)
{
    QFile out(folder + "/" + key + ".cfg");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // The account file is the owner's only, as the program makes it.
    ASSERT_TRUE(out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

class VarnOverTheWireTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override { return {"--direct-search"}; }

    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;
        m_public = m_root.filePath("share/public");
        m_friends = m_root.filePath("share/friends");
        // Large enough to keep running at the downloaders' slow pace.
        ASSERT_NO_FATAL_FAILURE(WriteFile(m_public + "/open song.bin", 1 << 20));
        ASSERT_NO_FATAL_FAILURE(WriteFile(m_friends + "/friend song.bin", 1 << 20));
        ASSERT_NO_FATAL_FAILURE(WriteFile(m_friends + "/second song.bin", 4096));

        // Varn's files, as a previous run left them.
        const QString saved = m_root.filePath("config/MarlPine");
        ASSERT_TRUE(QDir().mkpath(saved));
        ASSERT_NO_FATAL_FAILURE(WriteSaved(saved, "ui", QByteArray("\x00\x00\x00\x01\x01\x00\x01\x01\x01\x01", 10)));
        ASSERT_NO_FATAL_FAILURE(
            WriteSaved(saved, "login",
                       U32(0) + U32(0) + Str("alice") + Str("alicepw") + U32(0) + Str("") + QByteArray(1, '\x01')));
        ASSERT_NO_FATAL_FAILURE(WriteSaved(saved, "hotlist", U32(1) + Str("bob")));
        // The public folder for everyone, the other for the user list.
        ASSERT_NO_FATAL_FAILURE(WriteSaved(saved, "shared", e2e::VarnSharedFolders({{m_public, 0}, {m_friends, 1}})));

        ASSERT_TRUE(m_bob.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, m_environment));
        ASSERT_TRUE(m_carol.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"carol", "carolpw"}, m_environment));
        ASSERT_TRUE(m_bob.WaitForExact("connected")) << m_bob.Transcript();
        ASSERT_TRUE(m_carol.WaitForExact("connected")) << m_carol.Transcript();

        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(m_varn, MARLPINE_VARN, m_environment, m_serverPort));
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
        EXPECT_TRUE(m_carol.Quit()) << m_carol.Transcript();
    }

    // The user's browse of alice: the number of files of each folder, by
    // the folder's last name.
    std::map<QByteArray, int> Browse(Child& user)
    {
        user.Tell("browse alice");
        const QByteArray summary = user.WaitForPrefix("user-share alice ");
        EXPECT_FALSE(summary.isNull()) << user.Transcript() << m_varn.Transcript();
        std::map<QByteArray, int> folders;
        const int count = summary.isNull() ? 0 : summary.mid(int(qstrlen("user-share alice "))).toInt();
        int files = 0;
        while (files < count) {
            const QList<QByteArray> line = user.WaitForPrefix("user-share-folder alice ").split(' ');
            if (line.size() != 4)
                break;
            const QByteArray folder = QByteArray::fromHex(line[2]);
            folders[folder.mid(folder.lastIndexOf('\\') + 1)] = line[3].toInt();
            files += line[3].toInt();
        }
        return folders;
    }

    // The path by which bob asks alice for one of her files.
    QByteArray Remote(const QByteArray& folderName, const QByteArray& file)
    {
        return m_folderKeys[folderName] + "\\" + file;
    }

    QString m_public;
    QString m_friends;
    std::map<QByteArray, QByteArray> m_folderKeys;
    Child m_bob{"classic-peer-driver bob"};
    Child m_carol{"classic-peer-driver carol"};
    Child m_varn{"Varn"};
};

TEST_F(VarnOverTheWireTest, AnswersWithItsRealQueueAndUserListAndQuitsOnSigterm)
{
    // Idle: two slots, nothing queued, a slot free; uploads from the
    // upload-permitted list, the queue's default.
    m_bob.Tell("user-info alice");
    EXPECT_EQ(m_bob.WaitForPrefix("user-info alice "), QByteArray("user-info alice - - 2 0 1 3")) << m_bob.Transcript();

    // The user-list folder is listed to bob, who is on the list, and not to
    // carol.
    EXPECT_EQ(Browse(m_bob), (std::map<QByteArray, int>{{"public", 1}, {"friends", 2}}));
    EXPECT_EQ(Browse(m_carol), (std::map<QByteArray, int>{{"public", 1}}));

    // bob finds the folders' keys in a search; carol and bob each start one
    // slow download, and bob asks for a second file, which waits.
    m_bob.Tell("search " + QByteArray("song").toHex());
    const QByteArray token = m_bob.WaitForPrefix("searched ").split(' ').value(1);
    ASSERT_EQ(m_bob.WaitForPrefix("search-result alice " + token + " "), "search-result alice " + token + " 3")
        << m_bob.Transcript() << m_varn.Transcript();
    EXPECT_EQ(m_bob.WaitForPrefix("search-result-slots alice " + token + " "),
              "search-result-slots alice " + token + " 1 0");
    for (int i = 0; i < 2; ++i) {
        const QByteArray prefix = "search-result-folder alice " + token + " ";
        const QByteArray folder = QByteArray::fromHex(m_bob.WaitForPrefix(prefix).mid(prefix.size()).split(' ')[0]);
        m_folderKeys[folder.mid(folder.lastIndexOf('\\') + 1)] = folder;
    }
    ASSERT_EQ(m_folderKeys.size(), 2u) << m_bob.Transcript();

    // Varn's uploads go slowly: its transfers window's upload limit.
    m_varn.Tell("type mainFrame maxUploadSpeed " + QByteArray("16").toHex());
    const QByteArray friendSong = Remote("friends", "friend song.bin");
    const QByteArray openSong = Remote("public", "open song.bin");
    const QByteArray secondSong = Remote("friends", "second song.bin");
    m_bob.Tell("download alice " + friendSong.toHex());
    m_carol.Tell("download alice " + openSong.toHex());
    ASSERT_FALSE(m_bob.WaitForPrefix("transfer-start down alice " + friendSong.toHex() + " ").isNull())
        << m_bob.Transcript() << m_varn.Transcript();
    ASSERT_FALSE(m_carol.WaitForPrefix("transfer-start down alice " + openSong.toHex() + " ").isNull())
        << m_carol.Transcript() << m_varn.Transcript();
    m_bob.Tell("download alice " + secondSong.toHex());
    EXPECT_FALSE(m_bob.WaitForPrefix("queue-sent alice 43 ").isNull()) << m_bob.Transcript();

    // Busy for bob: his one upload runs, the next waits (asked until Varn
    // has the request in its queue).
    const QByteArray busy = "user-info alice - - 2 1 0 3";
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    do {
        m_bob.Tell("user-info alice");
        answer = m_bob.WaitForPrefix("user-info alice ");
    } while (answer != busy && !answer.isNull() && clock.elapsed() < e2e::kStepMs);
    EXPECT_EQ(answer, busy) << m_bob.Transcript() << m_varn.Transcript();
    m_bob.Tell("search " + QByteArray("song").toHex());
    const QByteArray busyToken = m_bob.WaitForPrefix("searched ").split(' ').value(1);
    EXPECT_EQ(m_bob.WaitForPrefix("search-result-slots alice " + busyToken + " "),
              "search-result-slots alice " + busyToken + " 0 1")
        << m_bob.Transcript() << m_varn.Transcript();

    // A double-click on bob's row opens his private chat.
    m_varn.Tell("chatwindow bob");
    EXPECT_TRUE(m_varn.WaitForExact("chatwindow bob none")) << m_varn.Transcript();
    m_varn.Tell("dblclick bob");
    m_varn.Tell("chatwindow bob");
    EXPECT_TRUE(m_varn.WaitForExact("chatwindow bob open")) << m_varn.Transcript();

    // The transfers window's message to the downloading users: one each.
    const QByteArray note = "back in ten minutes";
    m_varn.Tell("messageall " + note.toHex());
    ASSERT_TRUE(m_varn.WaitForExact("messageall sent")) << m_varn.Transcript();
    const QByteArray received = "pm alice " + note.toHex() + " 1";
    EXPECT_TRUE(m_bob.WaitForExact(received)) << m_bob.Transcript();
    EXPECT_TRUE(m_carol.WaitForExact(received)) << m_carol.Transcript();
    // Anything sent twice would have come before the answers to a later
    // question on the same connection to the server.
    m_bob.Tell("user-info alice");
    ASSERT_FALSE(m_bob.WaitForPrefix("user-info alice ").isNull());
    EXPECT_EQ(m_bob.CountExact(received), 1);
    EXPECT_EQ(m_carol.CountExact(received), 1);

    // SIGTERM in the middle of two uploads: no question, status 0.
    EXPECT_TRUE(m_varn.Terminate()) << m_varn.Transcript();
    EXPECT_FALSE(m_varn.Showed("box There is one or more transfers still active")) << m_varn.Transcript();
}

// A first run ended by a signal with the account dialog open, then a run
// logged in with a download queued at the other side, ended the same way:
// each start finds what the one before saved (the disclaimer accepted, the
// account, the queued download).
class VarnSigtermTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override { return {"--direct-search"}; }
};

TEST_F(VarnSigtermTest, EndsWithStatusZeroAndTheNextStartFindsWhatItSaved)
{
    // The account dialog of a first start is open: SIGTERM ends the program.
    {
        Child varn("Varn");
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_serverPort));
        ASSERT_TRUE(varn.WaitForExact("dialog userDialog")) << varn.Transcript();
        EXPECT_TRUE(varn.Terminate()) << varn.Transcript();
    }

    // dave shares a file but lets nobody download now.
    const QString offered = m_root.filePath("dave");
    ASSERT_NO_FATAL_FAILURE(WriteFile(offered + "/Harbour Lights.bin", 5000));
    Child dave("classic-peer-driver dave");
    ASSERT_TRUE(dave.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"dave", "davepw"}, m_environment));
    ASSERT_TRUE(dave.WaitForExact("connected")) << dave.Transcript();
    dave.Tell("my-info - - 0");
    ASSERT_TRUE(dave.WaitForExact("my-info set")) << dave.Transcript();
    dave.Tell("share " + offered.toUtf8());
    ASSERT_TRUE(dave.WaitForExact("shared 1")) << dave.Transcript();

    const QByteArray name = QByteArray("Harbour Lights.bin").toHex();
    {
        Child varn("Varn");
        ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_serverPort));
        // The first run saved as it ended: the disclaimer is not asked again.
        EXPECT_FALSE(varn.Showed("dialog disclaimerDialog")) << varn.Transcript();
        ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(varn));
        varn.Tell("savefolder " + m_root.filePath("downloads").toUtf8().toHex());
        ASSERT_TRUE(QDir().mkpath(m_root.filePath("downloads")));
        ASSERT_TRUE(varn.WaitForExact("sharing set")) << varn.Transcript();
        varn.Tell("searchview " + QByteArray("harbour").toHex());
        ASSERT_FALSE(varn.WaitForPrefix("result dave ").isNull()) << varn.Transcript() << dave.Transcript();
        varn.Tell("getresult " + name);
        ASSERT_FALSE(varn.WaitForPrefix("transfersrow down " + name + " Remotely Queued").isNull())
            << varn.Transcript() << dave.Transcript();
        EXPECT_TRUE(varn.Terminate()) << varn.Transcript();
    }

    // The next start: no disclaimer, no account question, the download
    // still in the transfers window.
    Child varn("Varn");
    ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(varn, MARLPINE_VARN, m_environment, m_serverPort));
    ASSERT_TRUE(varn.WaitForExact("status Logged in as alice")) << varn.Transcript();
    EXPECT_FALSE(varn.Showed("dialog")) << varn.Transcript();
    EXPECT_FALSE(varn.WaitForPrefix("transfersrow down " + name + " ").isNull()) << varn.Transcript();
    EXPECT_TRUE(varn.Quit()) << varn.Transcript();
    EXPECT_TRUE(dave.Quit()) << dave.Transcript();
}

} // namespace
