// MarlpineQt browses another user who shares a folder, downloads the folder
// from the share view, watches the files complete in the transfers window,
// and exports the browsed share to a file that matches the share.
//
// The downloader is the real program, steered through its control channel;
// the sharer is the headless Qt driver; both log in at the local server.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include "tests/e2e/drivertestsupport.h"
#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kDeadlineMs = 90000;

// The program with its control channel.
class Program {
public:
    bool Start(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors.append(m_process.readAllStandardError()); });
        m_process.start(QStringLiteral(MARLPINE_QT_BINARY), QStringList());
        return m_process.waitForStarted(30000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }
    QString Result(const QStringList& command)
    {
        m_process.write((command.join('\t') + '\n').toUtf8());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kDeadlineMs && m_process.state() == QProcess::Running) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
                if (line.startsWith(QLatin1String("ok\t")))
                    return line.mid(3);
                if (line.startsWith(QLatin1String("error\t"))) {
                    ADD_FAILURE() << command.join(' ').toStdString() << " -> " << line.toStdString();
                    return QString();
                }
            }
            m_process.waitForReadyRead(1000);
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " got no answer";
        return QString();
    }
    // Asks until the answer satisfies the condition; the last answer.
    QString AskUntil(const QStringList& command, const std::function<bool(const QString&)>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        QString last;
        while (clock.elapsed() < kDeadlineMs && m_process.state() == QProcess::Running) {
            last = Result(command);
            if (condition(last))
                return last;
            m_process.waitForReadyRead(100);
        }
        ADD_FAILURE() << command.join(' ').toStdString() << " last answered " << last.toStdString();
        return last;
    }
    QByteArray Errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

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
    ASSERT_TRUE(bob.Start(MARLPINE_QT_PEER_DRIVER, {"bob", "bobpw", QString::number(m_serverPort)}, m_environment));
    ASSERT_TRUE(bob.WaitForExact("connected")) << bob.Transcript();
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
    QProcessEnvironment environment = m_environment;
    environment.insert("MARLPINE_TEST_CONTROL", "stdio");
    Program alice;
    ASSERT_TRUE(alice.Start(environment));
    alice.AskUntil({"title", "MainWindow"}, [](const QString& title) { return title.contains("[alice]"); });

    // Browse bob: his share shows as a folder tree.
    alice.Result({"invoke", "sharesForm", "BrowseUser", "bob"});
    const QString folders =
        alice.AskUntil({"rows", "MainWindow", "folderTree"}, [](const QString& rows) { return !rows.isEmpty(); });
    const QStringList folderRows = folders.split(';');
    ASSERT_EQ(folderRows.size(), 2) << folders.toStdString();
    EXPECT_EQ(folderRows.value(0), "Album");
    EXPECT_EQ(folderRows.value(1), "Sub");

    // Download the folder; its files and its subfolder's complete.
    alice.Result({"select", "MainWindow", "folderTree", "Album"});
    EXPECT_EQ(alice.Result({"rows", "MainWindow", "fileList"}), "a.mp3|1,000|;b.mp3|2,000|");
    alice.Result({"invoke", "ShareForm", "OnDownloadFolder"});
    const QString transfers = alice.AskUntil({"rows", "MainWindow", "downloadsList"},
                                             [](const QString& rows) { return rows.count("|Complete|") == 3; });
    ASSERT_EQ(transfers.count("|Complete|"), 3) << alice.Errors().toStdString();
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
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(exported) && clock.elapsed() < kDeadlineMs)
        alice.Result({"title", "MainWindow"});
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
    bob.Quit();
}

} // namespace
