// The composition root: which components exist at each step of the start-up
// and the shut-down, the load (or import) of the client data between them,
// the periodic save and the final one.
#include "qtclient/app/client.h"

#include "qtclient/app/privatemessagestore.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/quitting.h"

#include "tests/support/qttestsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Parent folders are made first; an ASSERT failing inside this void helper leaves only the helper,
// and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// At each step: the step's name and what existed then, as one line
// ("S P D H Q" for the server, peer layer, distributed network, shares and
// queue; "loaded" once the stored setting reads; "v1" once data_version is
// written; "init" once initialized; "quitting" once the flag is set).
class RecordingOwner : public ClientOwner {
public:
    Client* client = nullptr;
    std::vector<std::string> steps;
    std::vector<std::string> reports;

    void ServerCreated() override { Record("ServerCreated"); }
    void SharesCreated() override { Record("SharesCreated"); }
    void ChatTypesDeclared() override { Record("ChatTypesDeclared"); }
    void TransferQueueCreated() override { Record("TransferQueueCreated"); }
    // "first" means the first defaults (qt_style "Fusion") are in place; "later" that
    // log_room_chat, one of the later defaults, is already set, which the expected order rules
    // out.
    void WriteAppearanceDefaults() override
    {
        // Between the first defaults and the later ones.
        Record(std::string("WriteAppearanceDefaults") + (GlobalSetting("qt_style") == "Fusion" ? " first" : "") +
               (GlobalSetting("log_room_chat").isEmpty() ? "" : " later"));
    }
    void DefaultsWritten() override
    {
        // " later" only once log_room_chat reads "yes", so the later defaults are written by this
        // step.
        Record(std::string("DefaultsWritten") + (GlobalSetting("log_room_chat") == "yes" ? " later" : ""));
    }
    void CodePageTranslatorCreated() override { Record("CodePageTranslatorCreated"); }
    void TypesDeclared() override { Record("TypesDeclared"); }
    void ClientDataLoaded() override { Record("ClientDataLoaded"); }
    void DataVersionWritten() override { Record("DataVersionWritten"); }
    void PeriodicWorkConnected() override { Record("PeriodicWorkConnected"); }
    void SharesRescanStarted() override { Record("SharesRescanStarted"); }
    void Initialized() override { Record("Initialized"); }
    void SaveTimerStarted() override
    {
        // " saving" if the save timer is already running when the owner is told it started.
        Record(std::string("SaveTimerStarted") + (client->saveTimer()->isActive() ? " saving" : ""));
    }
    void TransfersStopped() override { Record("TransfersStopped"); }
    // Reports go to their own list, so the step lists stay comparable across tests with and
    // without them.
    void ClientDataImported(bool succeeded) override { reports.push_back(succeeded ? "imported" : "import failed"); }
    void ClientDataLoadFailed(bool olderCopyLoaded) override
    {
        reports.push_back(olderCopyLoaded ? "older copy loaded" : "load failed");
    }
    void ClientDataSaveFailed(const QString& folder) override
    {
        // Only the folder's last name is kept, so the report reads "save failed in 1" whatever the
        // temporary path is.
        reports.push_back("save failed in " + QDir(folder).dirName().toStdString());
    }

private:
    void Record(const std::string& step)
    {
        std::string line = step + ":";
        line += client->server() ? " S" : "";
        line += client->peerMessenger() ? " P" : "";
        line += client->dnetManager() ? " D" : "";
        line += client->sharesManager() ? " H" : "";
        line += client->transferQueue() ? " Q" : "";
        // Only StoreCopy writes "Stored", so " loaded" marks the point where the stored copy has
        // been read.
        line += GlobalSetting("qt_style") == "Stored" ? " loaded" : "";
        line += GlobalSetting("data_version") == "1" ? " v1" : "";
        line += client->IsInitialized() ? " init" : "";
        line += g_quitting ? " quitting" : "";
        steps.push_back(line);
    }
};

// A private store, data folder and platform settings, and no application
// object: the client sets up its own data saver as a driver's does.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        // Data, config and the platform settings all go into the temporary home, so a pending
        // import flag or a saved copy never touches the real ones.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath("config"));
        // Shutdown sets the global quitting flag, and an earlier test may have left it set.
        g_quitting = false;
        m_store = std::make_unique<ScopedDataStore>();
        m_owner.client = &m_client;
    }
    void TearDown() override
    {
        // Shutdown runs once only, so a test that already shut the client down leaves nothing
        // here; the store is reset after it.
        m_client.Shutdown();
        m_store.reset();
        g_quitting = false;
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The copies live in the "1" folder under the data location, as the save failure report also
    // shows.
    QString copyFolder() const { return ClientDataLocation() + "/1"; }
    QStringList Copies() const
    {
        // QDir::Time lists the newest first; the tests only count the copies.
        return QDir(copyFolder()).entryList({"marlpine-client.dat*"}, QDir::Files, QDir::Time);
    }
    // A stored copy that keeps the client off the network.
    void StoreCopy(const QList<QPair<QByteArray, QByteArray>>& more = {})
    {
        // "Stored" marks a load of this copy in the step lines; "no" keeps the client from opening
        // listening ports.
        QList<QPair<QByteArray, QByteArray>> settings = {{"qt_style", "Stored"}, {"enable_listening_ports", "no"}};
        settings += more;
        WriteFile(copyFolder() + "/marlpine-client.dat.1000", qttest::ClientDataWithSettings(settings));
    }

    QTemporaryDir m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    RecordingOwner m_owner;
    Client m_client{&m_owner};
};

TEST_F(ClientTest, EachStepSeesTheComponentsMadeBeforeItAndTheDataLoadedInItsPlace)
{
    StoreCopy();
    m_client.Start();
    const std::vector<std::string> expected = {
        "ServerCreated: S",
        "SharesCreated: S P D H",
        "ChatTypesDeclared: S P D H",
        "TransferQueueCreated: S P D H Q",
        "WriteAppearanceDefaults first: S P D H Q",
        "DefaultsWritten later: S P D H Q",
        "CodePageTranslatorCreated: S P D H Q",
        "TypesDeclared: S P D H Q",
        "ClientDataLoaded: S P D H Q loaded",
        "DataVersionWritten: S P D H Q loaded v1",
        "PeriodicWorkConnected: S P D H Q loaded v1",
        "SharesRescanStarted: S P D H Q loaded v1",
        "Initialized: S P D H Q loaded v1 init",
        "SaveTimerStarted saving: S P D H Q loaded v1 init",
    };
    // Each component exists from its own step on, the stored setting reads from ClientDataLoaded
    // on, and the save timer is already running when SaveTimerStarted is told.
    EXPECT_EQ(m_owner.steps, expected);
    EXPECT_TRUE(m_owner.reports.empty());
    // Stored values replace the defaults; the rest of the defaults stand.
    EXPECT_EQ(GlobalSetting("notify_for_messages_from"), "everyone");
    // The stored "no" replaced the default; notify_for_messages_from, not stored, keeps its
    // default.
    EXPECT_EQ(GlobalSetting("enable_listening_ports"), "no");

    // A second start makes nothing twice.
    m_client.Start();
    EXPECT_EQ(m_owner.steps.size(), expected.size());
}

TEST_F(ClientTest, ShutdownSavesFirstThenTakesTheComponentsDownInOrder)
{
    StoreCopy();
    m_client.Start();
    m_owner.steps.clear();
    const QStringList before = Copies();

    m_client.Shutdown();

    // Only TransfersStopped is reported, after the queue is gone (no Q) and with quitting set; the
    // save happened before any component went.
    EXPECT_EQ(m_owner.steps, (std::vector<std::string>{"TransfersStopped: S P D H loaded v1 init quitting"}));
    EXPECT_EQ(m_client.server(), nullptr);
    EXPECT_EQ(m_client.peerMessenger(), nullptr);
    EXPECT_EQ(m_client.dnetManager(), nullptr);
    EXPECT_EQ(m_client.sharesManager(), nullptr);
    EXPECT_EQ(DataSaver::Instance(), nullptr);
    EXPECT_FALSE(m_client.saveTimer()->isActive());
    // The final save adds exactly one copy.
    EXPECT_EQ(Copies().size(), before.size() + 1);

    // Once only: a second shut-down, and a save asked for after the end,
    // write nothing.
    m_client.Shutdown();
    SaveClientData();
    EXPECT_EQ(Copies().size(), before.size() + 1);
    EXPECT_EQ(m_owner.steps.size(), 1u);
}

struct ImportCase {
    const char* name;
    const char* pending; // null: no import pending; else a file name in the home folder
    bool writeImport;    // whether that file exists
    const char* report;  // what the owner is told, or ""
    const char* style;   // qt_style after the start
    int copiesAfterStart;
};

class ClientImportTest : public ClientTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ClientImportTest, PendingImportTakesThePlaceOfTheLoadOnlyWhenItIsRead)
{
    const ImportCase& c = GetParam();
    StoreCopy();
    if (c.pending) {
        const QString path = m_home.filePath(QString::fromLatin1(c.pending));
        if (c.writeImport) {
            WriteFile(path,
                      qttest::ClientDataWithSettings({{"qt_style", "Imported"}, {"enable_listening_ports", "no"}}));
        }
        Client::SetPendingImport(path);
    }
    m_client.Start();

    // Only the two import cases report; with nothing pending the load goes on silently.
    EXPECT_EQ(m_owner.reports, c.report[0] ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    EXPECT_EQ(GlobalSetting("qt_style"), c.style);
    // The pending import setting is cleared whether the import was read or not, so a failed one is
    // not tried again at the next start.
    EXPECT_FALSE(QSettings("MarlpineQt", "MarlpineQt").contains("ImportClientDataFrom"));
    // An import is saved at once as the newest copy.
    EXPECT_EQ(Copies().size(), c.copiesAfterStart);
}

// The lambda names each instance after its case, as in
// Cases/ClientImportTest.PendingImportTakesThePlaceOfTheLoadOnlyWhenItIsRead/Readable.
INSTANTIATE_TEST_SUITE_P(Cases, ClientImportTest,
                         ::testing::Values(ImportCase{"NonePending", nullptr, false, "", "Stored", 1},
                                           ImportCase{"Readable", "backup.mvx1", true, "imported", "Imported", 2},
                                           ImportCase{"Missing", "missing.mvx1", false, "import failed", "Stored", 1}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// A copy that cannot be read is reported, and it stays on disk through every
// save of the run, however many: the user who was told can still look into
// it.
TEST_F(ClientTest, UnreadableCopiesAreReportedAndOutliveTheRunsSaves)
{
    const struct {
        const char* name;
        bool goodOlderCopy;
        const char* report;
        const char* style;
    } cases[] = {
        {"every copy unreadable", false, "load failed", "Fusion"},
        {"newest copy unreadable", true, "older copy loaded", "Stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty copy folder.
        QDir(copyFolder()).removeRecursively();
        m_owner.reports.clear();
        // A client of its own per case, with the owner pointed at it; the fixture's client is
        // pointed back to at the end of the loop.
        Client client(&m_owner);
        m_owner.client = &client;
        const QDateTime start = QDateTime::currentDateTime();
        if (c.goodOlderCopy)
            StoreCopy();
        else
            WriteFile(copyFolder() + "/marlpine-client.dat.1000", "not a client data file");
        // The ".2000" copy holds bytes the load cannot read; in both cases it is the newer copy.
        WriteFile(copyFolder() + "/marlpine-client.dat.2000", QByteArray("\x05\0\0\0cut", 7));
        // The older copy is older on disk too.
        for (const auto& copy : {std::make_pair("1000", -120), std::make_pair("2000", -60)}) {
            QFile file(copyFolder() + "/marlpine-client.dat." + copy.first);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(start.addSecs(copy.second), QFileDevice::FileModificationTime));
        }

        client.Start();
        EXPECT_EQ(m_owner.reports, std::vector<std::string>{c.report});
        EXPECT_EQ(GlobalSetting("qt_style"), c.style);
        // Four saves in a row: enough saves that copies would be rotated out.
        for (int i = 0; i < 4; ++i)
            client.timeToSaveData();
        EXPECT_TRUE(QFile::exists(copyFolder() + "/marlpine-client.dat.2000"));
        // A readable older copy goes with the saves like any other; an unreadable one stays.
        EXPECT_EQ(QFile::exists(copyFolder() + "/marlpine-client.dat.1000"), !c.goodOlderCopy);
        client.Shutdown();
        m_owner.client = &m_client;
        // A fresh store and a cleared quitting flag, since Shutdown set it, for the next case and
        // for TearDown.
        m_store = std::make_unique<ScopedDataStore>();
        g_quitting = false;
    }
}

// A data file saved before the stored messages were bounded: the start
// keeps the newest of them, and no more than the bounds allow.
TEST_F(ClientTest, StoredMessagesBeyondTheirBoundAreCutAtTheStart)
{
    // 600 messages for bob, 100 over the bound per conversation.
    const int stored = PrivateMessageStore::kMaxMessagesPerUser + 100;
    {
        // Written through a store and saver of their own, closed before the client starts and
        // loads the file.
        ScopedDataStore writer;
        DataSaver saver(1);
        DeclareSettingTypes(writer);
        saver.AddPersistentType("global");
        saver.AddPersistentRelation("global_value", "global");
        SetGlobalSetting("qt_style", "Stored");
        SetGlobalSetting("enable_listening_ports", "no");
        writer.CreateType("user", TypeKind::Entity, true);
        // Made only so its constructor declares the private message types and their persistence
        // before the save.
        PrivateMessageStore declared;
        for (int i = 0; i < stored; ++i) {
            const Item record = writer["private_message"].NewItem();
            record.Relate(writer["user"]["bob"]);
            // Message i is stored at 1700000000 + i, so the time order is the order of i.
            record.Relate(writer["private_message_time"][1700000000 + i]);
            record.Relate(writer["private_message_text"][QString("message %1").arg(i)]);
            record.Relate(writer["private_message_direction"]["from"]);
        }
        ASSERT_TRUE(saver.Save(ClientDataLocation()));
    }
    m_client.Start();
    ASSERT_EQ(GlobalSetting("qt_style"), "Stored");
    const Item bob = DataStore::Instance()["user"].FindItem("bob");
    ASSERT_TRUE(bob);
    const ItemList kept = ItemSet::SortedByNumber(bob.Related("private_message"), "private_message_time", true);
    ASSERT_EQ(int(kept.size()), PrivateMessageStore::kMaxMessagesPerUser);
    // 600 - 500 = 100 oldest are dropped, "message 0" to "message 99", so the oldest kept is
    // "message 100" and the newest "message 599".
    EXPECT_EQ(kept.front().Get("private_message_text").toQString(), "message 100");
    EXPECT_EQ(kept.back().Get("private_message_text").toQString(), QString("message %1").arg(stored - 1));
}

TEST_F(ClientTest, FailedSaveIsReported)
{
    StoreCopy();
    m_client.Start();
    // Where the copies go there is now a file: no copy can be written.
    QDir(copyFolder()).removeRecursively();
    // A file now takes the place of the copy folder, so the next save cannot write there.
    WriteFile(copyFolder(), "in the way");
    m_client.timeToSaveData();
    EXPECT_EQ(m_owner.reports, std::vector<std::string>{"save failed in 1"});
}

TEST_F(ClientTest, SaveIntervalFollowsTheStoredSettingAndTheSpinBox)
{
    StoreCopy({{"save_data_every", "5"}});
    m_client.Start();
    // 5 minutes × 60000 ms = 300000.
    EXPECT_EQ(m_client.saveTimer()->interval(), 300000);

    // Setting the spin box to 1 restarts the timer at 60000 ms and stores "1".
    m_client.onSaveDataEveryValueChanged(1);
    EXPECT_TRUE(m_client.saveTimer()->isActive());
    EXPECT_EQ(m_client.saveTimer()->interval(), 60000);
    EXPECT_EQ(GlobalSetting("save_data_every"), "1");

    // Each tick saves a copy.
    const int before = Copies().size();
    m_client.timeToSaveData();
    EXPECT_EQ(Copies().size(), before + 1);
}

TEST_F(ClientTest, StartRaisesTheOpenFileLimitAndSizesThePeerAdmissionByIt)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The soft limit below can only be set to 1024 if the hard limit allows it.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 1024)
        GTEST_SKIP() << "hard open-file limit below 1024";
    // An ordinary desktop session's soft limit.
    rlimit session = before;
    // A soft limit of 1024, so the start has to raise it to reach what the peer admission wants.
    session.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &session), 0);
    StoreCopy();
    m_client.Start();
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    // The old limit comes back before any check, so a failing check cannot leave the process with
    // a changed limit.
    setrlimit(RLIMIT_NOFILE, &before);

    // Start can raise the soft limit only as far as the hard one: kWantedOpenFiles when the hard
    // limit is unlimited, else the smaller of the two.
    const rlim_t wanted = before.rlim_max == RLIM_INFINITY
                              ? rlim_t(PeerAdmission::kWantedOpenFiles)
                              : std::min(before.rlim_max, rlim_t(PeerAdmission::kWantedOpenFiles));
    EXPECT_EQ(after.rlim_cur, wanted);
    ASSERT_TRUE(m_client.peerAdmission());
    const PeerAdmission::Limits limits = m_client.peerAdmission()->GetLimits();
    EXPECT_EQ(limits.openFiles, qint64(wanted));
    EXPECT_EQ(limits.cap, PeerAdmission::LimitsFor(qint64(wanted)).cap);
    EXPECT_GT(limits.cap, 0);
    ASSERT_TRUE(m_client.frameBudget());
    EXPECT_EQ(m_client.frameBudget()->TotalLimit(), FrameBudget::kTotalBytes);
}

struct IntervalCase {
    const char* stored;
    int expectedMs;
};

class SaveIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(SaveIntervalTest, StoredValueIsBroughtWithinOneToNinetyNineMinutes)
{
    EXPECT_EQ(Client::SaveIntervalMs(GetParam().stored), GetParam().expectedMs) << GetParam().stored;
}

// Minutes × 60000 ms, brought within 1 to 99: "0" and "-7" give 60000, "100" and 2147483647 give
// 99 × 60000 = 5940000; "" and "often" do not parse and give 60 minutes, 3600000.
INSTANTIATE_TEST_SUITE_P(Stored, SaveIntervalTest,
                         ::testing::Values(IntervalCase{"60", 3600000}, IntervalCase{"5", 300000},
                                           IntervalCase{"1", 60000}, IntervalCase{"99", 5940000},
                                           IntervalCase{"0", 60000}, IntervalCase{"-7", 60000},
                                           IntervalCase{"100", 5940000}, IntervalCase{"2147483647", 5940000},
                                           IntervalCase{"", 3600000}, IntervalCase{"often", 3600000}));

} // namespace
