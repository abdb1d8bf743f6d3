// Two Qt clients, each in a driver program of its own, logged in at the local
// central server: the one that shares a folder answers the other's search,
// and the searcher stores the matching files as one batch from that user,
// grouped by the folders other users see; asked for its shared-file list,
// the sharer sends every file of the share, folder by folder.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/drivertestsupport.h"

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

// Files under the shared root: three of them carry the searched word, in two
// folders; the fourth only its folder does not name.
struct ShareEntry {
    const char* path;
    const char* content;
};
const ShareEntry kShareEntries[] = {
    {"music/jazz/Bluegrove Session.txt", "first take"},
    {"music/jazz/bluegrove notes.txt", "liner notes, a little longer"},
    {"music/rock/Bluegrove Live.txt", "encore"},
    {"docs/readme.txt", "nothing to find here"},
};

class SharesTest : public e2e::DriverTest {
protected:
    void TearDown() override
    {
        for (Child* driver : {&m_carol, &m_alice})
            EXPECT_TRUE(driver->Quit()) << driver->Transcript();
    }

    // Makes the shared root with its files; its path.
    QString MakeShare()
    {
        const QString root = m_root.filePath("Shared Stuff");
        for (const ShareEntry& file : kShareEntries) {
            const QString path = root + "/" + QString::fromUtf8(file.path);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.content);
        }
        return root;
    }

    std::string Transcripts() { return m_alice.Transcript() + m_carol.Transcript() + m_server.Transcript(); }

    Child m_alice{"qt-peer-driver alice"};
    Child m_carol{"qt-peer-driver carol"};
};

TEST_F(SharesTest, SharerAnswersSearchGroupedByFolderAndSendsItsWholeList)
{
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_carol, "carol"));

    m_alice.Tell("share " + MakeShare().toUtf8());
    ASSERT_TRUE(m_alice.WaitForExact("shared 4")) << m_alice.Transcript();

    m_carol.Tell("search " + QByteArray("bluegrove").toHex());
    const QList<QByteArray> sent = m_carol.WaitForPrefix("searched ").split(' ');
    ASSERT_EQ(sent.size(), 3) << m_carol.Transcript();
    const QByteArray token = sent[1];

    // One batch from alice for this search, with the three matching files;
    // names are kept apart from their folders.
    const QByteArray batch = m_carol.WaitForPrefix("search-result ");
    ASSERT_EQ(batch, "search-result alice " + token + " 3 " + QByteArray("Bluegrove Live.txt").toHex())
        << Transcripts();
    std::map<QByteArray, int> byFolder;
    for (const auto& folder : FolderCounts(m_carol, "search-result-folder alice " + token + " ", 2))
        byFolder[WithoutFolderCode(folder.first)] = folder.second;
    const std::map<QByteArray, int> expectedResults = {{"Shared Stuff\\music\\jazz", 2},
                                                       {"Shared Stuff\\music\\rock", 1}};
    EXPECT_EQ(byFolder, expectedResults) << Transcripts();

    // The whole share, the file the search did not match included, and the
    // folders that hold only folders.
    m_carol.Tell("browse alice");
    ASSERT_EQ(m_carol.WaitForPrefix("user-share "), "user-share alice 4") << Transcripts();
    std::map<QByteArray, int> listed;
    for (const auto& folder : FolderCounts(m_carol, "user-share-folder alice ", 5))
        listed[WithoutFolderCode(folder.first)] = folder.second;
    const std::map<QByteArray, int> expectedList = {{"Shared Stuff", 0},
                                                    {"Shared Stuff\\docs", 1},
                                                    {"Shared Stuff\\music", 0},
                                                    {"Shared Stuff\\music\\jazz", 2},
                                                    {"Shared Stuff\\music\\rock", 1}};
    EXPECT_EQ(listed, expectedList) << Transcripts();
}

} // namespace
