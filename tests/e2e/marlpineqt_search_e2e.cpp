// MarlpineQt's search window against a real sharer: a headless Qt client
// shares a folder; the program, steered through its control channel, logs
// in, searches from the search window, gets a tab grouped by user and
// folder, filters it, and downloads a file from it by a double-click.
#include "drivertestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using e2e::Child;

constexpr int kWaitMs = 90000;

class MarlpineQtSearchTest : public e2e::DriverTest {
protected:
    void TearDown() override { EXPECT_TRUE(m_sharer.Quit()) << m_sharer.Transcript(); }

    // The answer to one command of the control channel, without "ok\t".
    QByteArray Ask(const QStringList& command)
    {
        m_program.Tell(command.join('\t').toUtf8());
        // Lines come trimmed: an empty answer is a bare "ok".
        const QByteArray reply = m_program.WaitForLine([](const QByteArray& line) {
            return line == "ok" || line.startsWith("ok\t") || line.startsWith("error\t");
        });
        EXPECT_TRUE(reply.startsWith("ok")) << command.join(' ').toStdString() << " -> " << reply.toStdString();
        return reply.mid(3);
    }
    // Asks until the answer satisfies the condition; the last answer.
    QByteArray AskUntil(const QStringList& command, const std::function<bool(const QByteArray&)>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray last;
        while (clock.elapsed() < kWaitMs) {
            last = Ask(command);
            // Each question is a round trip, which paces the loop.
            if (condition(last))
                return last;
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return last;
    }
    // The rows of the results tree, "path:hidden:columns".
    QList<QByteArray> Rows() { return Ask({"treerows", "MainWindow", "searchResultsTreeWidget"}).split('|'); }

    Child m_sharer{"qt-peer-driver bob"};
    Child m_program{"MarlpineQt"};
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
    ASSERT_TRUE(
        m_sharer.Start(MARLPINE_QT_PEER_DRIVER, {"bob", "bobpw", QString::number(m_serverPort)}, m_environment));
    ASSERT_TRUE(m_sharer.WaitForExact("connected")) << m_sharer.Transcript();
    m_sharer.Tell("share " + m_root.filePath("Shared Music").toUtf8());
    ASSERT_FALSE(m_sharer.WaitForPrefix("shared ").isNull()) << m_sharer.Transcript();

    // The program's first run: the log-in dialog, then no folder to share.
    ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), e2e::OwnListeningPorts()));
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_TEST_CONTROL", "stdio");
    ASSERT_TRUE(m_program.Start(MARLPINE_QT_BINARY, {}, environment));
    ASSERT_FALSE(m_program.WaitForPrefix("shown\tLoginAsDialog").isNull()) << m_program.Transcript();
    const QString downloads = m_root.filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    Ask({"setting", "server_port", QString::number(m_serverPort)});
    Ask({"setting", "download_folder", downloads});
    Ask({"set", "LoginAsDialog", "usernameEdit", "alice"});
    Ask({"set", "LoginAsDialog", "passwordEdit", "alicepw"});
    Ask({"click", "LoginAsDialog", "loginButton"});
    ASSERT_FALSE(m_program.WaitForPrefix("shown\tQMessageBox").isNull()) << m_program.Transcript();
    Ask({"press", "QMessageBox", "No"});
    ASSERT_FALSE(m_program.WaitForPrefix("shown\tQMessageBox").isNull()) << m_program.Transcript();
    Ask({"press", "QMessageBox", "OK"});
    AskUntil({"text", "MainWindow", "statusButton"}, [](const QByteArray& text) { return text == "Available"; });

    // A search from the search window opens a tab grouped by user and folder.
    Ask({"tab", "MainWindow", "tabControl", "searchTab"});
    Ask({"set", "MainWindow", "searchEditLine", "cobalt"});
    Ask({"click", "MainWindow", "searchButton"});
    const QByteArray rows = AskUntil({"treerows", "MainWindow", "searchResultsTreeWidget"},
                                     [](const QByteArray& answer) { return answer.count('|') >= 3; });
    const QList<QByteArray> grouped = rows.split('|');
    ASSERT_EQ(grouped.size(), 4) << rows.toStdString();
    EXPECT_TRUE(grouped[0].startsWith("0:0:bob;Y;")) << rows.toStdString();
    EXPECT_EQ(grouped[1], "0.0:0:;;;Blue Album/Shared Music;;;") << rows.toStdString();
    QByteArray trackPath;
    for (const QByteArray& row : grouped.mid(2)) {
        if (row.contains("cobalt track.bin")) {
            trackPath = row.left(row.indexOf(':'));
            EXPECT_TRUE(row.endsWith(";;;;cobalt track.bin;300,000;")) << row.toStdString();
        } else {
            EXPECT_TRUE(row.endsWith(";;;;cobalt notes.txt;5;")) << row.toStdString();
        }
    }
    ASSERT_FALSE(trackPath.isEmpty()) << rows.toStdString();

    // The filter hides what does not match, and everything again when cleared.
    Ask({"set", "MainWindow", "filterEdit", "track -notes"});
    for (const QByteArray& row : Rows())
        EXPECT_EQ(row.contains(":1:"), row.contains("cobalt notes.txt")) << row.toStdString();
    Ask({"set", "MainWindow", "filterEdit", "mfs:1"});
    EXPECT_TRUE(Rows().first().startsWith("0:1:"));
    Ask({"click", "MainWindow", "pushButton_2"});
    for (const QByteArray& row : Rows())
        EXPECT_TRUE(row.contains(":0:")) << row.toStdString();

    // A double-click on the file downloads it whole.
    Ask({"activate", "MainWindow", "searchResultsTreeWidget", QString::fromUtf8(trackPath)});
    const QString target = downloads + "/complete/bob/Blue Album/cobalt track.bin";
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWaitMs && QFileInfo(target).size() < content.size())
        Ask({"windows"});
    QFile arrived(target);
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << m_program.Transcript() << m_sharer.Transcript();
    EXPECT_EQ(arrived.readAll(), content);
}

} // namespace
