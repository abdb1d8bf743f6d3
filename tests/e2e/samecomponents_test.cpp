// The headless driver runs the client users run: the real MarlpineQt program
// and the driver, each started as "alice" from the same client data copy,
// behave alike towards other users' drivers in what needs the whole set of
// components wired together. Alice's transfer queue answers a place-in-line
// query for an upload it keeps queued behind a slow one; and once alice has
// met an unshared user, any user met later at the same address is unshared
// too, so his queue request is refused as "File not shared." whether it came
// before or after alice learned his address (the shares' unshare hook into
// the upload queue).
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/programpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::Child;
using e2e::kStepMs;

enum class Target { Program, Driver };

struct Case {
    const char* name;
    Target target;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const qint64 kSlowSize = 1 << 20;
const QByteArray kSlow = "slow upload.bin";
const QByteArray kQueued = "queued upload.bin";

class SameComponentsTest : public e2e::DriverTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        for (Child* driver : {&m_carol, &m_mallory, &m_bob, &m_alice})
            EXPECT_TRUE(driver->Quit()) << driver->Transcript();
        if (m_program.state() != QProcess::NotRunning) {
            // A desktop session ending: the program's normal shut-down.
            ::kill(pid_t(m_program.processId()), SIGTERM);
            EXPECT_TRUE(m_program.waitForFinished(kStepMs));
            EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAll().toStdString();
        }
    }

    // The shared folder, with one file big enough to keep an upload going
    // under the speed limit and one that has to wait behind it.
    QString MakeShare()
    {
        const QString root = m_root.filePath("Shared Stuff");
        EXPECT_TRUE(QDir().mkpath(root));
        const std::pair<QByteArray, qint64> files[] = {{kSlow, kSlowSize}, {kQueued, 4096}};
        for (const auto& file : files) {
            QFile out(root + "/" + QString::fromUtf8(file.first));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(int(file.second), 'x'));
        }
        return root;
    }

    // Alice's client data: her account, one slow upload slot, a public share,
    // and mallory, whom she does not share with.
    QByteArray AliceData(const QString& share)
    {
        e2e::ClientDataCopy data;
        const std::pair<quint16, quint16> ports = e2e::ClosedPortPair();
        EXPECT_NE(ports.first, 0);
        EXPECT_NE(ports.second, 0);
        const std::pair<const char*, QByteArray> settings[] = {
            {"username", "alice"},
            {"password", "alicepw"},
            {"server_port", QByteArray::number(m_serverPort)},
            {"listening_port", QByteArray::number(ports.first)},
            {"obfuscated_listening_port", QByteArray::number(ports.second)},
            {"use_upnp", "no"},
            {"use_natpmp", "no"},
            {"upload_slots", "1"},
            {"upload_speed_limit", "1"},
            {"upload_speed_limit_enabled", "yes"},
            {"immediately_upload_small_files_enabled", "no"},
            {"download_folder", QFile::encodeName(m_root.filePath("alice downloads"))},
        };
        for (const auto& setting : settings)
            data.Setting(setting.first, setting.second);
        data.Relate(data.Item("shared_folder", share.toUtf8()), data.Item("shared_public", "1"));
        data.Relate(data.Item("user", "mallory"), data.Item("unshared", "1"));
        return data.Bytes();
    }

    void StartAlice(const QByteArray& data)
    {
        if (GetParam().target == Target::Driver) {
            const QString seed = m_root.filePath("alice.dat");
            QFile file(seed);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
            file.close();
            ASSERT_TRUE(m_alice.Start(MARLPINE_QT_PEER_DRIVER,
                                      {"alice", "alicepw", QString::number(m_serverPort), "seed=" + seed},
                                      m_environment));
            ASSERT_TRUE(m_alice.WaitForExact("connected")) << m_alice.Transcript();
            return;
        }
        // The program reads the newest copy in its data location, and keeps
        // its single-instance lock in a runtime folder of this test.
        const QString copies = m_root.filePath("data") + "/MarlpineQt/MarlpineQt/1";
        ASSERT_TRUE(QDir().mkpath(copies));
        QFile file(copies + "/marlpine-client.dat.1000");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const QString runtime = m_root.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(
            QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment environment = m_environment;
        environment.insert("XDG_RUNTIME_DIR", runtime);
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(MARLPINE_QT_BINARY, QStringList());
        ASSERT_TRUE(m_program.waitForStarted(kStepMs));
    }

    // Waits until the server knows alice's listening port, then until her
    // share lists both files; the folder they are in, as other users see it.
    QByteArray SharedFolderOfAlice(Child& asker)
    {
        // The sanitised program may take long to start and log in under load.
        const int startLimitMs = e2e::ControlledProgram::kPollLimitMs;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            asker.Tell("address alice");
            const QByteArray answer = asker.WaitForPrefix("address alice ");
            if (answer.isNull() || !answer.startsWith("address alice 0 "))
                break;
            if (timer.elapsed() > startLimitMs)
                return QByteArray();
        }
        timer.restart();
        for (;;) {
            asker.Tell("browse alice");
            const QByteArray listed = asker.WaitForPrefix("user-share alice ");
            if (listed.isNull())
                return QByteArray();
            if (listed == "user-share alice 2") {
                const QList<QByteArray> words = asker.WaitForPrefix("user-share-folder alice ").split(' ');
                return words.size() == 4 ? words[2] : QByteArray();
            }
            if (timer.elapsed() > kStepMs)
                return QByteArray();
        }
    }

    QByteArray Download(const QByteArray& folder, const QByteArray& name, qint64 size)
    {
        return "download alice " + folder + " " + name.toHex() + " " + QByteArray::number(size);
    }

    std::string Transcripts()
    {
        std::string text;
        for (Child* driver : {&m_alice, &m_bob, &m_mallory, &m_carol})
            text += driver->Transcript();
        if (m_program.state() != QProcess::NotRunning)
            text += "MarlpineQt output:\n" + m_program.readAll().toStdString();
        return text;
    }

    QProcess m_program;
    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"qt-peer-driver bob"};
    Child m_mallory{"qt-peer-driver mallory"};
    Child m_carol{"qt-peer-driver carol"};
};

TEST_P(SameComponentsTest, AnswersPlaceInLineAndRefusesUsersAtTheAddressOfAnUnsharedOne)
{
    const QString share = MakeShare();
    ASSERT_NO_FATAL_FAILURE(StartAlice(AliceData(share)));
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_bob, "bob"));
    const QByteArray folder = SharedFolderOfAlice(m_bob);
    ASSERT_FALSE(folder.isEmpty()) << Transcripts();

    // The slow file takes alice's one slot and is first in line; the second
    // waits behind it.
    m_bob.Tell(Download(folder, kSlow, kSlowSize));
    ASSERT_FALSE(m_bob.WaitForPrefix("download-start " + kSlow.toHex() + " ").isNull()) << Transcripts();
    m_bob.Tell(Download(folder, kQueued, 4096));
    m_bob.Tell("place alice " + folder + " " + kQueued.toHex());
    EXPECT_EQ(m_bob.WaitForPrefix("place-in-line " + kQueued.toHex() + " ").toStdString(),
              ("place-in-line " + kQueued.toHex() + " 2").toStdString())
        << Transcripts();

    // Mallory's first contact tells alice his address (through the server's
    // relayed connection request, which comes before his list is sent).
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_mallory, "mallory"));
    m_mallory.Tell("browse alice");
    EXPECT_EQ(m_mallory.WaitForPrefix("user-share alice ").toStdString(), "user-share alice 0") << Transcripts();

    // Carol comes from the same address: her request is refused, whether
    // alice learns the address before it or only after it was queued.
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_carol, "carol"));
    m_carol.Tell(Download(folder, kQueued, 4096));
    EXPECT_EQ(m_carol.WaitForPrefix("denied " + kQueued.toHex() + " ").toStdString(),
              ("denied " + kQueued.toHex() + " " + QByteArray("File not shared.").toHex()).toStdString())
        << Transcripts();
}

INSTANTIATE_TEST_SUITE_P(Clients, SameComponentsTest,
                         ::testing::Values(Case{"Program", Target::Program}, Case{"Driver", Target::Driver}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
