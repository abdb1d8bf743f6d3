// The log call: when it writes, the line it makes, the per-area files under
// the data location and the item_log records.
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps every line handed to the page as "area|line", so tests can count shown lines and split the
// area off with section('|').
class RecordingSink : public LogSink {
public:
    void ShowLogLine(const QString& area, const QString& line) override { lines.append(area + "|" + line); }
    QStringList lines;
};

// Checks, when a record is related to its user, that its attributes are set.
class RecordWatcher : public DataHandler {
public:
    // Ignores relations of other types and counts item_log records. complete turns false for good
    // once any record lacks one of the five log attributes.
    void OnRelated(const ConnectionInfo& info)
    {
        if (info.second.GetType().Name() != "item_log")
            return;
        ++records;
        complete = complete && info.second.Has("log_time") && info.second.Has("log_area") &&
                   info.second.Has("log_level") && info.second.Has("log_text") && info.second.Has("log_order");
    }
    int records = 0;
    bool complete = true;
};

class LogTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME is pointed at a fresh temporary folder before any path is computed, so on
    // platforms that honour it the log folder lands inside it. The log folder itself is not
    // created here; tests that need the file make it themselves.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_store = std::make_unique<ScopedDataStore>();
        DeclareSettingTypes(*m_store);
        m_store->CreateType("user", TypeKind::Entity, true);
        DeclareLogPageTypes();
        DeclareItemLogTypes();
        AllowItemLogs("user");
        SetLogSink(&m_sink);
        m_user = m_store->GetType("user")["alice"];
    }
    // The sink is removed first so a later log call cannot reach a destroyed fixture member.
    void TearDown() override
    {
        SetLogSink(nullptr);
        qunsetenv("XDG_DATA_HOME");
    }

    // A null argument leaves that setting unset, which the "Absent" case relies on.
    void Enable(const char* diagnostics, const char* userLevel)
    {
        if (diagnostics)
            SetGlobalSetting("show_diagnostics", diagnostics);
        if (userLevel)
            SetGlobalSetting("user_level_logging", userLevel);
    }
    // Gives an empty list when the file cannot be opened, which is how "not filed" shows up. It
    // also checks that the file ends in '\n' and holds no '\r'.
    static QStringList FileLines(const QString& area)
    {
        QFile file(LogFilePath(area));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith('\n'));
        EXPECT_FALSE(bytes.contains('\r'));
        return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
    }
    int RecordCount() const { return m_store->GetType("item_log").ItemCount(); }

    QTemporaryDir m_data;
    std::unique_ptr<ScopedDataStore> m_store;
    RecordingSink m_sink;
    Item m_user;
};

TEST_F(LogTest, FilesLiveInTheDataLocation)
{
    EXPECT_EQ(LogFolderPath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/mrpn-client-logs");
    EXPECT_TRUE(LogFolderPath().startsWith(m_data.path()));
    EXPECT_EQ(LogFilePath("Peer Messenger"), LogFolderPath() + "/Peer Messenger.log");
    // Empty, dot-only and separator-bearing area names give no path, so no log file can sit
    // outside the folder.
    for (const char* area : {"", ".", "..", "a/b", "../escape"})
        EXPECT_TRUE(LogFilePath(area).isEmpty()) << area;
}

// shown, filed and recorded are the expected outcomes: one sink line, a file of header plus line
// (2 lines), and one item_log record related to the user.
struct SettingsCase {
    const char* name;
    const char* showDiagnostics; // nullptr: absent
    const char* userLevelLogging;
    bool withItem;
    bool shown;
    bool filed;
    bool recorded;
};

class LogSettingsTest : public LogTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(LogSettingsTest, WritesOnlyWhatTheSettingsAllow)
{
    const SettingsCase& c = GetParam();
    // Logging never creates the folder, so it is made first.
    ASSERT_TRUE(QDir().mkpath(LogFolderPath()));
    Enable(c.showDiagnostics, c.userLevelLogging);

    if (c.withItem)
        Log("server", 1, "Connecting", m_user);
    else
        Log("server", 1, "Connecting");

    EXPECT_EQ(m_sink.lines.size(), c.shown ? 1 : 0);
    EXPECT_EQ(FileLines("server").size(), c.filed ? 2 : 0);
    EXPECT_EQ(RecordCount(), c.recorded ? 1 : 0);
    EXPECT_EQ(m_user.CountRelated("item_log"), c.recorded ? 1 : 0);
}

// show_diagnostics gates everything and must be exactly "yes" ("Yes" is not enough).
// user_level_logging adds the file and the record. The record also needs an item, while the file
// does not.
INSTANTIATE_TEST_SUITE_P(Settings, LogSettingsTest,
                         ::testing::Values(SettingsCase{"AllOff", "no", "yes", true, false, false, false},
                                           SettingsCase{"Absent", nullptr, nullptr, true, false, false, false},
                                           SettingsCase{"CaseMatters", "Yes", "yes", true, false, false, false},
                                           SettingsCase{"PageOnly", "yes", "no", true, true, false, false},
                                           SettingsCase{"FileWithoutItem", "yes", "yes", false, true, true, false},
                                           SettingsCase{"Everything", "yes", "yes", true, true, true, true}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             // Each instance is named after its case, such as
                             // Settings/LogSettingsTest.WritesOnlyWhatTheSettingsAllow/AllOff.
                             return std::string(info.param.name);
                         });

// Level n indents by 3·(n−1) spaces after the bracketed time, and level 0 gets none, like level 1.
// The bracketed time must parse as Qt::TextDate.
TEST_F(LogTest, LineCarriesTimeAndIndentation)
{
    Enable("yes", "no");
    Log("Peer Messenger", 1, "main");
    Log("Peer Messenger", 2, "detail");
    Log("Peer Messenger", 3, "deeper");
    Log("Peer Messenger", 0, "level zero");

    ASSERT_EQ(m_sink.lines.size(), 4);
    const QRegularExpression form("^Peer Messenger\\|\\[([^\\]]+)\\] (.*)$");
    const QStringList expected = {"main", "   detail", "      deeper", "level zero"};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch match = form.match(m_sink.lines[i]);
        ASSERT_TRUE(match.hasMatch()) << m_sink.lines[i].toStdString();
        EXPECT_TRUE(QDateTime::fromString(match.captured(1), Qt::TextDate).isValid());
        EXPECT_EQ(match.captured(2), expected[i]);
    }
}

// The first write to an area's file in a run puts a "* Logging started at" header above the line,
// and each area gets its own. The sink receives no header.
TEST_F(LogTest, AreaFileStartsWithAHeaderOncePerRun)
{
    ASSERT_TRUE(QDir().mkpath(LogFolderPath()));
    Enable("yes", "yes");
    Log("server", 1, "first");
    Log("server", 2, "second");
    Log("Distributed Network", 1, "other area");

    const QStringList server = FileLines("server");
    ASSERT_EQ(server.size(), 3);
    const QRegularExpression header("^\\* Logging started at (.+)$");
    const QRegularExpressionMatch match = header.match(server[0]);
    ASSERT_TRUE(match.hasMatch()) << server[0].toStdString();
    // The header carries the same time text as the line it precedes.
    EXPECT_EQ(server[1], "[" + match.captured(1) + "] first");
    // Level 2 adds three spaces to the one after "]", hence four.
    EXPECT_TRUE(server[2].endsWith("]    second"));
    const QStringList other = FileLines("Distributed Network");
    ASSERT_EQ(other.size(), 2);
    EXPECT_TRUE(other[0].startsWith("* Logging started at "));
    // The page shows the same lines without the header.
    EXPECT_EQ(m_sink.lines.size(), 3);
}

// With no folder the file write is simply dropped, yet the sink line and the record are still
// made.
TEST_F(LogTest, MissingFolderIsNeverCreated)
{
    Enable("yes", "yes");
    Log("server", 1, "nowhere to go", m_user);

    EXPECT_FALSE(QFileInfo::exists(LogFolderPath()));
    EXPECT_EQ(m_sink.lines.size(), 1);
    EXPECT_EQ(RecordCount(), 1);
}

// The watcher sees each record as it is related to the user. log_order numbers the user's records
// from 0. Level 0 is stored as "0" even though it is indented like level 1.
TEST_F(LogTest, RecordsCarryTheLineAndItsOrder)
{
    RecordWatcher watcher;
    m_store->GetType("user").relatedHandlers.Insert(
        new EventHandler<RecordWatcher, ConnectionInfo>(&watcher, &RecordWatcher::OnRelated));
    Enable("yes", "yes");

    Log("Transfer Queue", 3, "queued", m_user);
    Log("Transfer Queue", 0, "odd level", m_user);
    Log("Transfer Queue", 1, "no item");

    EXPECT_EQ(watcher.records, 2);
    EXPECT_TRUE(watcher.complete);
    const ItemList records = ItemSet::SortedByNumber(m_user.Related("item_log"), "log_order", true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Get("log_order").toQString(), "0");
    EXPECT_EQ(records[1].Get("log_order").toQString(), "1");
    EXPECT_EQ(records[0].Get("log_area").toQString(), "Transfer Queue");
    EXPECT_EQ(records[0].Get("log_level").toQString(), "1");
    EXPECT_EQ(records[1].Get("log_level").toQString(), "0");
    // Level 3 gives 3·2 = 6 spaces plus the one after "]", so seven.
    EXPECT_TRUE(records[0].Get("log_text").toQString().endsWith("]       queued"));
    // The record's text equals the shown line with its "area|" prefix cut off.
    EXPECT_EQ(records[0].Get("log_text").toQString(), m_sink.lines[0].section('|', 1));
    EXPECT_TRUE(QDateTime::fromString(records[0].Get("log_time").toQString(), Qt::TextDate).isValid());
}

// With no sink the file and the record are still written.
TEST_F(LogTest, WorksWithoutASink)
{
    SetLogSink(nullptr);
    ASSERT_TRUE(QDir().mkpath(LogFolderPath()));
    Enable("yes", "yes");
    Log("server", 1, "headless", m_user);
    EXPECT_EQ(FileLines("server").size(), 2);
    EXPECT_EQ(RecordCount(), 1);
}

} // namespace
