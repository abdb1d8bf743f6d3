// MarlpineQt's search window against a real sharer: a headless Qt client
// shares a folder; the program, steered through its control channel, logs
// in, searches from the search window, gets a tab grouped by user and
// folder, filters it, and downloads a file from it by a double-click.
#include "drivertestsupport.h"
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using e2e::Child;

class MarlpineQtSearchTest : public e2e::DriverTest {
protected:
    void TearDown() override { EXPECT_TRUE(m_sharer.Quit()) << m_sharer.Transcript(); }

    // The rows of the results tree, "path:hidden:columns".
    QStringList Rows() { return m_program.Result({"treerows", "MainWindow", "searchResultsTreeWidget"}).split('|'); }

    Child m_sharer{"qt-peer-driver bob"};
    e2e::ControlledProgram m_program;
};

TEST_F(MarlpineQtSearchTest, SearchFilterAndDownloadFromTheSearchWindow)
{
    // bob shares a folder with a file of known bytes and one other file.
    const QString album = m_root.filePath("Shared Music/Blue Album");
    ASSERT_TRUE(QDir().mkpath(album));
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(char('a' + (i * 7 + i / 13) % 26));
    {
        QFile file(album + "/cobalt track.bin");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        QFile other(album + "/cobalt notes.txt");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("notes");
    }
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_sharer, "bob"));
    m_sharer.Tell("share " + m_root.filePath("Shared Music").toUtf8());
    ASSERT_FALSE(m_sharer.WaitForPrefix("shared ").isNull()) << m_sharer.Transcript();

    // The program's first run: the log-in dialog, then no folder to share.
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, m_environment));
    const QString downloads = m_root.filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_NO_FATAL_FAILURE(
        m_program.FirstRunLogIn(m_serverPort, "alice", "alicepw", {{"download_folder", downloads}}));
    ASSERT_TRUE(m_program.AskUntil({"text", "MainWindow", "statusButton"},
                                   [](const QString& text) { return text == "Available"; }));

    // A search from the search window opens a tab grouped by user and folder.
    m_program.Result({"tab", "MainWindow", "tabControl", "searchTab"});
    m_program.Result({"set", "MainWindow", "searchEditLine", "cobalt"});
    m_program.Result({"click", "MainWindow", "searchButton"});
    QString rows;
    ASSERT_TRUE(m_program.AskUntil(
        {"treerows", "MainWindow", "searchResultsTreeWidget"},
        [](const QString& answer) { return answer.count('|') >= 3; }, &rows));
    const QStringList grouped = rows.split('|');
    ASSERT_EQ(grouped.size(), 4) << rows.toStdString();
    EXPECT_TRUE(grouped[0].startsWith("0:0:bob;Y;")) << rows.toStdString();
    EXPECT_EQ(grouped[1], "0.0:0:;;;Blue Album/Shared Music;;;") << rows.toStdString();
    QString trackPath;
    for (const QString& row : grouped.mid(2)) {
        if (row.contains("cobalt track.bin")) {
            trackPath = row.left(row.indexOf(':'));
            EXPECT_TRUE(row.endsWith(";;;;cobalt track.bin;300,000;")) << row.toStdString();
        } else {
            EXPECT_TRUE(row.endsWith(";;;;cobalt notes.txt;5;")) << row.toStdString();
        }
    }
    ASSERT_FALSE(trackPath.isEmpty()) << rows.toStdString();

    // The filter hides what does not match, and everything again when cleared.
    m_program.Result({"set", "MainWindow", "filterEdit", "track -notes"});
    for (const QString& row : Rows())
        EXPECT_EQ(row.contains(":1:"), row.contains("cobalt notes.txt")) << row.toStdString();
    m_program.Result({"set", "MainWindow", "filterEdit", "mfs:1"});
    EXPECT_TRUE(Rows().first().startsWith("0:1:"));
    m_program.Result({"click", "MainWindow", "pushButton_2"});
    for (const QString& row : Rows())
        EXPECT_TRUE(row.contains(":0:")) << row.toStdString();

    // A double-click on the file downloads it whole.
    m_program.Result({"activate", "MainWindow", "searchResultsTreeWidget", trackPath});
    const QString target = downloads + "/complete/bob/Blue Album/cobalt track.bin";
    ASSERT_TRUE(m_program.AskUntil({"windows"}, [&](const QString&) {
        return QFileInfo(target).size() >= content.size();
    })) << m_sharer.Transcript();
    QFile arrived(target);
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << m_program.Transcript() << m_sharer.Transcript();
    EXPECT_EQ(arrived.readAll(), content);

    // The download's menu in the transfers window offers its search again,
    // followed by bob's own entries; choosing it opens a new results tab,
    // which bob's answer fills.
    m_program.Result({"tab", "MainWindow", "tabControl", "transfersTab"});
    QString transfers;
    ASSERT_TRUE(m_program.AskUntil(
        {"treerows", "MainWindow", "downloadsList"},
        [](const QString& answer) { return answer.contains("cobalt track.bin"); }, &transfers));
    QString row;
    for (const QString& each : transfers.split('|'))
        if (each.contains("cobalt track.bin"))
            row = each.left(each.indexOf(':'));
    ASSERT_FALSE(row.isEmpty()) << transfers.toStdString();
    m_program.Result({"openmenu", "MainWindow", "downloadsList", row});
    QString entries;
    ASSERT_TRUE(m_program.AskUntil(
        {"menuitems"}, [](const QString& answer) { return answer.contains("Re-run Search: cobalt"); }, &entries));
    EXPECT_GT(entries.indexOf("Message user"), entries.indexOf("Remove download")) << entries.toStdString();
    m_program.Result({"menuchoose", "Re-run Search: cobalt"});
    QString rerun;
    ASSERT_TRUE(m_program.AskUntil(
        {"treerows", "MainWindow", "searchResultsTreeWidget"},
        [](const QString& answer) { return answer.count('|') >= 3; }, &rerun))
        << m_program.Transcript();
    EXPECT_TRUE(rerun.startsWith("0:0:bob;Y;")) << rerun.toStdString();
    EXPECT_TRUE(rerun.contains("cobalt track.bin")) << rerun.toStdString();
}

// A wish whose text the connection shortens (one-letter words are dropped
// from searches) still shows what its searches find.
class MarlpineQtWishTest : public MarlpineQtSearchTest {
protected:
    // Wish-list searches every 10 seconds, the least the client waits.
    QStringList ServerOptions() const override { return {"--wishlist-interval", "10"}; }
};

TEST_F(MarlpineQtWishTest, AWishOfShortWordsShowsItsResults)
{
    const QString folder = m_root.filePath("Shared Music/Hip Hop");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(folder + "/a tribe called quest - can i kick it.mp3");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really music");
    }
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_sharer, "bob"));
    m_sharer.Tell("share " + m_root.filePath("Shared Music").toUtf8());
    ASSERT_FALSE(m_sharer.WaitForPrefix("shared ").isNull()) << m_sharer.Transcript();

    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_NO_FATAL_FAILURE(m_program.FirstRunLogIn(m_serverPort, "alice", "alicepw"));
    ASSERT_TRUE(m_program.AskUntil({"text", "MainWindow", "statusButton"},
                                   [](const QString& text) { return text == "Available"; }));

    // A search's "Add to Wishlist" makes a wish; its row, edited, names the
    // wish as the user types it. Its searches go out as "tribe called quest".
    m_program.Result({"tab", "MainWindow", "tabControl", "searchTab"});
    m_program.Result({"set", "MainWindow", "searchEditLine", "quest"});
    m_program.Result({"click", "MainWindow", "searchButton"});
    ASSERT_TRUE(m_program.AskUntil(
        {"toolbar"}, [](const QString& captions) { return captions.split(',').contains("Add to Wishlist"); }));
    m_program.Result({"action", "Add to Wishlist"});
    ASSERT_TRUE(
        m_program.AskUntil({"rows", "MainWindow", "wishList"}, [](const QString& rows) { return rows == "|quest"; }));
    m_program.Result({"edit", "MainWindow", "wishList", "0", "1", "a tribe called quest"});
    ASSERT_TRUE(m_program.AskUntil({"rows", "MainWindow", "wishList"},
                                   [](const QString& rows) { return rows == "|a tribe called quest"; }));
    // Only the wish's own tab is left to show the file.
    m_program.Result({"action", "Close All Searches"});

    // The next wish-list search brings bob's file into a wish tab of its own.
    m_program.Result({"tab", "MainWindow", "tabWidget", "wishListSearchesTab"});
    QString rows;
    ASSERT_TRUE(m_program.AskUntil(
        {"treerows", "MainWindow", "searchResultsTreeWidget"},
        [](const QString& answer) { return answer.contains("a tribe called quest - can i kick it.mp3"); }, &rows))
        << m_program.Transcript() << m_sharer.Transcript();
    EXPECT_TRUE(rows.startsWith("0:0:bob;")) << rows.toStdString();
}

// A stranger answers the program's searches with one reply of 131,072
// records each, as a peer may (a record that repeats the one before it
// costs a byte): the search keeps no more than its limit of 10,000 results,
// and a private message sent right after the reply is answered.
class MarlpineQtHostileReplyTest : public e2e::DriverTest {
protected:
    // Searches reach every other user straight from the server, which
    // shows the acknowledgements of private messages.
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--quiet", "--show-frames", QString::number(kMessageAcked)};
    }
    static constexpr quint32 kMessageAcked = 23;
    static constexpr quint32 kMessageUser = 22;

    e2e::ControlledProgram m_program;
};

// The reply after its code: the sender, the token, the records (full ones,
// or one full one and copies of it), the free slot, speed and queue, no
// attribute table and no locked records; compressed.
QByteArray HostileReply(quint32 token, int records, bool copies)
{
    QByteArray body = e2e::Str("mallory") + e2e::U32(token) + e2e::U32(quint32(records));
    for (int i = 0; i < records; ++i) {
        if (copies && i > 0) {
            body += '\0';
            continue;
        }
        const QByteArray name =
            copies ? QByteArray("@@abcde\\Flood\\cobalt copy.mp3")
                   : "@@abcde\\Flood " + QByteArray::number(i / 100) + "\\cobalt " + QByteArray::number(i) + ".mp3";
        body += QByteArray(1, '\1') + e2e::Str(name) + e2e::U64(quint64(i)) + e2e::Str("mp3") + e2e::U32(0);
    }
    body += QByteArray(1, '\1') + e2e::U32(1000) + e2e::U32(0) + e2e::U32(0) + e2e::U32(0);
    // The zlib stream without the length qCompress puts before it.
    return e2e::U32(e2e::PM_FILE_SEARCH_RESULT) + qCompress(body).mid(4);
}

TEST_F(MarlpineQtHostileReplyTest, OneReplyOfManyRecordsStaysWithinTheLimitAndMessagesAreAnswered)
{
    constexpr int kRecords = 131072;
    constexpr int kLimit = 10000;
    e2e::Wire mallory;
    ASSERT_TRUE(mallory.Connect(m_serverPort));
    ASSERT_TRUE(e2e::WireLogIn(mallory, "mallory", "mallorypw")) << m_server.Transcript();

    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_NO_FATAL_FAILURE(m_program.FirstRunLogIn(m_serverPort, "alice", "alicepw"));
    ASSERT_TRUE(m_program.AskUntil({"text", "MainWindow", "statusButton"},
                                   [](const QString& text) { return text == "Available"; }));
    const quint16 port = e2e::WirePeerPort(mallory, "alice");
    ASSERT_NE(port, 0);
    e2e::Wire peer;
    ASSERT_TRUE(peer.Connect(port));
    peer.SendRaw(e2e::Framed(e2e::PeerInit("mallory", "P")));
    m_program.Result({"tab", "MainWindow", "tabControl", "searchTab"});
    // Each wait may outlast a busy window thread's worst under the
    // sanitisers; the reply's own work is a few seconds at most.
    m_server.SetStepLimit(e2e::ControlledProgram::kPollLimitMs);

    const struct {
        const char* what;
        const char* words;
        bool copies;
        const char* shown; // a file the tab shows once the reply is in
    } cases[] = {
        {"distinct paths", "cobalt flood", false, "cobalt 0.mp3"},
        {"copies of one path", "cobalt copy", true, "cobalt copy.mp3"},
    };
    int message = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_program.Result({"set", "MainWindow", "searchEditLine", c.words});
        m_program.Result({"click", "MainWindow", "searchButton"});
        // The server hands the search over: from alice, its token, its text.
        const QByteArray search = mallory.NextWithCode(e2e::SM_FILE_SEARCH);
        ASSERT_GE(search.size(), 4 + 5 + 4) << m_server.Transcript();
        ASSERT_EQ(search.mid(4, 5), "alice");
        const quint32 token = e2e::ToU32(search, 9);

        peer.Send(HostileReply(token, kRecords, c.copies));
        const QByteArray text = "still there? " + QByteArray::number(++message);
        mallory.Send(kMessageUser, e2e::Str("alice") + e2e::Str(text));
        // The message is acknowledged: the window thread got to it.
        EXPECT_FALSE(m_server.WaitForPrefix("frame alice " + QByteArray::number(kMessageAcked) + " ").isNull())
            << m_program.Transcript();

        // The tab shows the search's results: as many as its limit. (The
        // message may have opened a chat page.)
        m_program.Result({"tab", "MainWindow", "tabControl", "searchTab"});
        QString rows;
        ASSERT_TRUE(m_program.AskUntil({"treerows", "MainWindow", "searchResultsTreeWidget"},
                                       e2e::Contains(QString::fromLatin1(c.shown)), &rows));
        int files = 0;
        for (const QString& row : rows.split('|'))
            files += row.left(row.indexOf(':')).count('.') == 2 ? 1 : 0;
        EXPECT_EQ(files, kLimit);
    }
}

} // namespace
