// The two clients find and browse each other's files through the local
// central server: the classic client ("bob") and the Qt client ("alice")
// each share a folder with the same files, each searches the other's share
// and gets the matching files grouped by folder, and each browses the
// other's whole share folder by folder.
//
// The Qt client names its folders by a folder code and the path below the
// shared root's parent; the classic client by the lower-cased full local
// path. Below the shared root's parent the two name the same folders.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "drivertestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using e2e::Child;
using e2e::FolderCounts;
using e2e::WithoutFolderCode;

struct SharedFile {
    const char* path;
    const char* content;
};
const SharedFile kFiles[] = {
    {"music/jazz/Bluegrove Session.txt", "first take"},
    {"music/jazz/bluegrove notes.txt", "liner notes, a little longer"},
    {"music/rock/Bluegrove Live.txt", "encore"},
    {"docs/readme.txt", "nothing to find here"},
};

// Folders as a Qt client names them below its folder code, for a share
// root named `root`, with the number of files in each.
std::map<QByteArray, int> ExpectedFolderCounts(const QByteArray& root, bool searchedOnly)
{
    if (searchedOnly)
        return {{root + "\\music\\jazz", 2}, {root + "\\music\\rock", 1}};
    return {{root, 0},
            {root + "\\docs", 1},
            {root + "\\music", 0},
            {root + "\\music\\jazz", 2},
            {root + "\\music\\rock", 1}};
}

class ClassicSharesTest : public e2e::DriverTest {
protected:
    // Searches reach every other user straight from the server, so that no
    // search waits for the distributed tree to form.
    QStringList ServerOptions() const override { return {"--direct-search"}; }

    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            m_qt.Start(MARLPINE_QT_PEER_DRIVER, {"alice", "alicepw", QString::number(m_serverPort)}, m_environment));
        ASSERT_TRUE(m_classic.Start(MARLPINE_CLASSIC_PEER_DRIVER, {"bob", "bobpw"}, m_environment));
        ASSERT_TRUE(m_qt.WaitForExact("connected")) << m_qt.Transcript();
        ASSERT_TRUE(m_classic.WaitForExact("connected")) << m_classic.Transcript();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_qt.Quit()) << m_qt.Transcript();
        EXPECT_TRUE(m_classic.Quit()) << m_classic.Transcript();
    }

    QString MakeShare(const QString& name)
    {
        const QString root = m_root.filePath(name);
        for (const SharedFile& file : kFiles) {
            const QString path = root + "/" + QString::fromUtf8(file.path);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.content);
        }
        return root;
    }

    // The classic client's folder below the shared root's parent, letter
    // case aside: its full local path, lower-cased, with the parent cut off.
    QByteArray BelowParent(const QByteArray& folder)
    {
        const QByteArray parent = QDir(m_root.path()).absolutePath().toUtf8().replace('/', '\\').toLower() + "\\";
        return folder.startsWith(parent) ? folder.mid(parent.size()) : "not under the root: " + folder;
    }

    static std::map<QByteArray, int> Lower(const std::map<QByteArray, int>& folders)
    {
        std::map<QByteArray, int> lower;
        for (const auto& folder : folders)
            lower[folder.first.toLower()] = folder.second;
        return lower;
    }

    std::string Transcripts() { return m_qt.Transcript() + m_classic.Transcript() + m_server.Transcript(); }

    Child m_qt{"qt-peer-driver alice"};
    Child m_classic{"classic-peer-driver bob"};
};

TEST_F(ClassicSharesTest, QtClientFindsAndBrowsesTheClassicShare)
{
    m_classic.Tell("share " + MakeShare("Classic Stuff").toUtf8());
    ASSERT_TRUE(m_classic.WaitForExact("shared 4")) << m_classic.Transcript();

    m_qt.Tell("search " + QByteArray("bluegrove").toHex());
    const QList<QByteArray> sent = m_qt.WaitForPrefix("searched ").split(' ');
    ASSERT_EQ(sent.size(), 3) << m_qt.Transcript();
    const QByteArray token = sent[1];
    const QByteArray batch = m_qt.WaitForPrefix("search-result bob " + token + " ");
    ASSERT_TRUE(batch.startsWith("search-result bob " + token + " 3 ")) << Transcripts();
    std::map<QByteArray, int> found;
    for (const auto& folder : FolderCounts(m_qt, "search-result-folder bob " + token + " ", 2))
        found[BelowParent(folder.first)] = folder.second;
    EXPECT_EQ(found, Lower(ExpectedFolderCounts("Classic Stuff", true))) << Transcripts();

    m_qt.Tell("browse bob");
    ASSERT_EQ(m_qt.WaitForPrefix("user-share "), "user-share bob 4") << Transcripts();
    std::map<QByteArray, int> listed;
    for (const auto& folder : FolderCounts(m_qt, "user-share-folder bob ", 5))
        listed[BelowParent(folder.first)] = folder.second;
    EXPECT_EQ(listed, Lower(ExpectedFolderCounts("Classic Stuff", false))) << Transcripts();
}

TEST_F(ClassicSharesTest, ClassicClientFindsAndBrowsesTheQtShare)
{
    m_qt.Tell("share " + MakeShare("Qt Stuff").toUtf8());
    ASSERT_TRUE(m_qt.WaitForExact("shared 4")) << m_qt.Transcript();

    m_classic.Tell("search " + QByteArray("bluegrove").toHex());
    const QList<QByteArray> sent = m_classic.WaitForPrefix("searched ").split(' ');
    ASSERT_EQ(sent.size(), 3) << m_classic.Transcript();
    const QByteArray token = sent[1];
    ASSERT_EQ(m_classic.WaitForPrefix("search-result alice "), "search-result alice " + token + " 3") << Transcripts();
    std::map<QByteArray, int> found;
    for (const auto& folder : FolderCounts(m_classic, "search-result-folder alice " + token + " ", 2))
        found[WithoutFolderCode(folder.first)] = folder.second;
    EXPECT_EQ(found, ExpectedFolderCounts("Qt Stuff", true)) << Transcripts();

    m_classic.Tell("browse alice");
    ASSERT_EQ(m_classic.WaitForPrefix("user-share "), "user-share alice 4") << Transcripts();
    std::map<QByteArray, int> listed;
    for (const auto& folder : FolderCounts(m_classic, "user-share-folder alice ", 5))
        listed[WithoutFolderCode(folder.first)] = folder.second;
    EXPECT_EQ(listed, ExpectedFolderCounts("Qt Stuff", false)) << Transcripts();
}

} // namespace
