// MarlpineQt browses another user who shares a folder, downloads the folder
// from the share view, watches the files complete in the transfers window,
// and exports the browsed share to a file that matches the share.
//
// The downloader is the real program, steered through its control channel;
// the sharer is the headless Qt driver; both log in at the local server.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/programpaths.h"
#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MarlpineQtTransfersTest : public e2e::DriverTest {
protected:
    void WriteFile(const QString& path, int size)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
};

TEST_F(MarlpineQtTransfersTest, BrowseDownloadAFolderWatchItCompleteAndExportTheShare)
{
    const QString shared = m_root.filePath("bobshare/Album");
    WriteFile(shared + "/b.mp3", 2000);
    WriteFile(shared + "/a.mp3", 1000);
    WriteFile(shared + "/Sub/c.mp3", 300);

    e2e::Child bob{"bob"};
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(bob, "bob"));
    // Slots for every file, so that no file waits for another in bob's queue.
    bob.Tell("set upload_slots 5");
    bob.Tell("share " + shared.toUtf8());
    ASSERT_TRUE(bob.WaitForExact("shared 3")) << bob.Transcript();

    // Alice's program starts from stored data naming her account.
    const QString downloads = m_root.filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString copies = m_root.filePath("data") + "/MarlpineQt/MarlpineQt/1";
    ASSERT_TRUE(QDir().mkpath(copies));
    {
        QFile seed(copies + "/marlpine-client.dat.1000");
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(qttest::ClientDataWithSettings(
            QList<QPair<QByteArray, QByteArray>>{{"username", "alice"},
                                                 {"password", "alicepw"},
                                                 {"server_port", QByteArray::number(m_serverPort)},
                                                 {"download_folder", downloads.toUtf8()},
                                                 {"use_upnp", "no"},
                                                 {"use_natpmp", "no"}} +
            e2e::OwnListeningPorts()));
    }
    e2e::ControlledProgram alice;
    ASSERT_TRUE(alice.Start(MARLPINE_QT_BINARY, m_environment));
    ASSERT_TRUE(alice.AskUntil({"title", "MainWindow"}, e2e::Contains("[alice]")));

    // Browse bob: his share shows as a folder tree.
    alice.Result({"invoke", "sharesForm", "BrowseUser", "bob"});
    QString folders;
    ASSERT_TRUE(alice.AskUntil(
        {"rows", "MainWindow", "folderTree"}, [](const QString& rows) { return !rows.isEmpty(); }, &folders));
    const QStringList folderRows = folders.split(';');
    ASSERT_EQ(folderRows.size(), 2) << folders.toStdString();
    EXPECT_EQ(folderRows.value(0), "Album");
    EXPECT_EQ(folderRows.value(1), "Sub");

    // Download the folder; its files and its subfolder's complete.
    alice.Result({"select", "MainWindow", "folderTree", "Album"});
    EXPECT_EQ(alice.Result({"rows", "MainWindow", "fileList"}), "a.mp3|1,000|;b.mp3|2,000|");
    alice.Result({"invoke", "ShareForm", "OnDownloadFolder"});
    QString transfers;
    ASSERT_TRUE(alice.AskUntil(
        {"rows", "MainWindow", "downloadsList"}, [](const QString& rows) { return rows.count("|Complete|") == 3; },
        &transfers))
        << alice.Transcript() << bob.Transcript();
    // One user row, a folder row per remote folder, the files in name order.
    QStringList files;
    for (const QString& row : transfers.split(';')) {
        const QStringList cells = row.split('|');
        if (!cells.value(2).isEmpty())
            files << cells.value(2) + ":" + cells.value(7);
    }
    EXPECT_EQ(files, QStringList({"a.mp3:1,000", "b.mp3:2,000", "c.mp3:300"})) << transfers.toStdString();
    EXPECT_TRUE(transfers.startsWith("bob|")) << transfers.toStdString();
    QStringList onDisk;
    QDirIterator walk(downloads, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        onDisk << QDir(downloads).relativeFilePath(path) + ":" + QString::number(QFileInfo(path).size());
    }
    onDisk.sort();
    ASSERT_EQ(onDisk.size(), 3) << onDisk.join(' ').toStdString();
    EXPECT_TRUE(onDisk.at(0).endsWith("Album/Sub/c.mp3:300") || onDisk.at(2).endsWith("Sub/c.mp3:300"))
        << onDisk.join(' ').toStdString();

    // Export the browsed share: the file lists what bob shares.
    const QString exported = m_root.filePath("bob.xml");
    alice.Result({"invoke", "ShareForm", "ExportToFile", exported});
    ASSERT_TRUE(alice.AskUntil({"title", "MainWindow"}, [&](const QString&) { return QFileInfo::exists(exported); }));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList elements;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            elements << reader.name().toString() + ":" + reader.attributes().value("name").toString() + ":" +
                            reader.attributes().value("size").toString();
    }
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(elements, QStringList({"user:bob:", "folder:Album:", "folder:Sub:", "file:c.mp3:300", "file:a.mp3:1,000",
                                     "file:b.mp3:2,000"}));
    EXPECT_TRUE(bob.Quit()) << bob.Transcript();
    EXPECT_TRUE(alice.Terminate()) << alice.Transcript();
}

} // namespace
