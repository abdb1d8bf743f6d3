// The client data file: its layout, which copy a load picks, what a save keeps
// and what a failed save must never cost.
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/quitting.h"
#include "qtclient/store/tests/store_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Counts the emissions of one signal.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal)
    {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    ~SignalCount() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Builds file contents in the client data layout.
class FileBuilder {
public:
    FileBuilder& Int(qint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, 4);
        return *this;
    }
    FileBuilder& String(const QByteArray& text)
    {
        Int(text.size());
        m_bytes.append(text);
        return *this;
    }
    FileBuilder& Byte(char value)
    {
        m_bytes.append(value);
        return *this;
    }
    FileBuilder& Raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A version-1 copy holding one setting with its value.
QByteArray SettingCopy(const QByteArray& key, const QByteArray& value)
{
    return FileBuilder()
        .Int(2)
        .String("global")
        .Int(1)
        .Int(1)
        .String(key)
        .String("global_value")
        .Int(1)
        .Int(2)
        .String(value)
        .Int(1)
        .Int(1)
        .Int(2)
        .bytes();
}

// Sets the modification time of a file or folder.
void SetModified(const QString& path, const QDateTime& modified)
{
    const qint64 ms = modified.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void WriteFileAt(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    SetModified(path, modified);
}

QStringList CopiesIn(const QString& folder)
{
    return QDir(folder).entryList({"marlpine-client.dat*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file-size limit on this process: writes beyond it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

class DataSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        Reset();
    }

    // A fresh store and data saver, declared as the program declares them.
    void Reset()
    {
        m_saver.reset();
        m_store.reset();
        m_store = std::make_unique<ScopedDataStore>();
        DeclareSettingTypes(*m_store);
        Type& socket = m_store->CreateType("peer_socket", TypeKind::Entity, true);
        socket.RelateByName("global", 1, 1);
        m_saver = std::make_unique<DataSaver>(1);
        m_saver->AddPersistentType("global");
        m_saver->AddPersistentRelation("global_value", "global");
    }

    QString base() const { return m_base.path(); }
    QString folder() const { return m_base.path() + "/1"; }

    QTemporaryDir m_base;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<DataSaver> m_saver;
};

TEST_F(DataSaverTest, WritesTheLayoutByteForByte)
{
    const QString path = base() + "/export.mvx1";

    ASSERT_TRUE(m_saver->Write(path));
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // No item: both persistent types are still listed, with no items.
    EXPECT_EQ(empty.readAll(),
              FileBuilder().Int(2).String("global").Int(0).String("global_value").Int(0).Int(0).bytes());
    empty.close();

    SetGlobalSetting("username", "alice");
    SetVolatileSetting("default_application_font", "Sans");
    m_store->GetType("global_value").CreateItem("unused");
    m_store->GetType("peer_socket").CreateItem("140737488355328").Relate(Item::FromKey("global", "username"));

    ASSERT_TRUE(m_saver->Write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), SettingCopy("username", "alice"));
}

TEST_F(DataSaverTest, SaveAndLoadRoundTripThroughANewStore)
{
    SetGlobalSetting("username", "alice");
    SetGlobalSetting("show_diagnostics", "yes");
    SetGlobalSetting("log_room_chat", "yes");
    SetVolatileSetting("finish_uploads_and_quit", "yes");
    ASSERT_TRUE(m_saver->Save(base()));

    Reset();
    SignalCount loaded(m_saver.get(), &DataSaver::dataLoaded);
    SignalCount noData(m_saver.get(), &DataSaver::noData);
    m_saver->Load(base());

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(noData.count(), 0);
    EXPECT_EQ(GlobalSetting("username"), "alice");
    EXPECT_EQ(GlobalSetting("show_diagnostics"), "yes");
    EXPECT_EQ(GlobalSetting("log_room_chat"), "yes");
    EXPECT_EQ(VolatileSetting("finish_uploads_and_quit"), "");
    // One shared value item for both settings that hold "yes".
    EXPECT_EQ(m_store->GetType("global_value").FindItem("yes").CountRelated("global"), 2);
}

struct Copy {
    int version;    // folder: 1 is base/1, 0 the base folder itself
    int ageSeconds; // how long ago it was modified
    QByteArray bytes;
};

struct LoadCase {
    const char* name;
    std::vector<Copy> copies;
    QString expectedUser; // empty: noData
};

class DataSaverLoadTest : public DataSaverTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DataSaverLoadTest, PicksTheNewestReadableCopy)
{
    int n = 0;
    for (const Copy& copy : GetParam().copies) {
        const QString dir = DataSaver::CopyFolder(base(), copy.version);
        WriteFileAt(QString("%1/marlpine-client.dat.%2").arg(dir).arg(++n), copy.bytes,
                    QDateTime::currentDateTimeUtc().addSecs(-copy.ageSeconds));
    }
    SignalCount loaded(m_saver.get(), &DataSaver::dataLoaded);
    SignalCount noData(m_saver.get(), &DataSaver::noData);

    m_saver->Load(base());

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(noData.count(), GetParam().expectedUser.isEmpty() ? 1 : 0);
    EXPECT_EQ(GlobalSetting("username"), GetParam().expectedUser);
    // A copy that failed never left anything half-applied.
    if (GetParam().expectedUser.isEmpty()) {
        EXPECT_EQ(m_store->GetType("global").ItemCount(), 0);
    }
}

const QByteArray kGood = SettingCopy("username", "older");
const QByteArray kNewest = SettingCopy("username", "newest");
// Cut short inside its relation records.
const QByteArray kCutShort = SettingCopy("username", "cut").chopped(3);
const QByteArray kHugeString = FileBuilder().Int(1).Int(0x100001).Raw(QByteArray(16, 'x')).bytes();
const QByteArray kNegativeString = FileBuilder().Int(1).Int(-1).Int(0).Int(0).bytes();
// The older layout: numbered flag byte after each type name.
const QByteArray kVersionZero = FileBuilder()
                                    .Int(2)
                                    .String("global")
                                    .Byte(0)
                                    .Int(1)
                                    .Int(7)
                                    .String("username")
                                    .String("global_value")
                                    .Byte(0)
                                    .Int(1)
                                    .Int(9)
                                    .String("legacy")
                                    .Int(1)
                                    .Int(7)
                                    .Int(9)
                                    .bytes();

INSTANTIATE_TEST_SUITE_P(
    Copies, DataSaverLoadTest,
    ::testing::Values(LoadCase{"NewestWins", {{1, 100, kGood}, {1, 10, kNewest}}, "newest"},
                      LoadCase{"CorruptNewestFallsBack", {{1, 100, kGood}, {1, 10, kCutShort}}, "older"},
                      LoadCase{"OversizedStringFallsBack", {{1, 100, kGood}, {1, 10, kHugeString}}, "older"},
                      LoadCase{"NegativeLengthFallsBack", {{1, 100, kGood}, {1, 10, kNegativeString}}, "older"},
                      LoadCase{"EmptyFileFallsBack", {{1, 100, kGood}, {1, 10, QByteArray()}}, "older"},
                      LoadCase{"OnlyUnreadableCopies", {{1, 10, kCutShort}, {1, 20, kHugeString}}, ""},
                      LoadCase{"OlderLayoutWhenNewFolderIsEmpty", {{0, 10, kVersionZero}}, "legacy"},
                      // The older folder is not consulted while the newer one holds copies,
                      // even unreadable ones.
                      LoadCase{
                          "OlderLayoutIgnoredBehindUnreadableCopies", {{0, 100, kVersionZero}, {1, 10, kCutShort}}, ""},
                      LoadCase{"NoCopyAtAll", {}, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(DataSaverTest, ReadAppliesOnlyPersistentTypes)
{
    // A diagnostics dump holds volatile types whose item names are addresses
    // of live objects of another run; importing it must not recreate them.
    SetGlobalSetting("username", "alice");
    m_store->GetType("peer_socket").CreateItem("140737488355328").Relate(Item::FromKey("global", "username"));
    m_store->CreateType("unknown_to_reader", TypeKind::Entity, true).CreateItem("x");
    const QString dump = base() + "/dump.dat";
    ASSERT_TRUE(m_saver->DumpAll(dump));

    Reset();
    SignalCount loaded(m_saver.get(), &DataSaver::dataLoaded);
    ASSERT_TRUE(m_saver->Read(dump, 1));

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(GlobalSetting("username"), "alice");
    EXPECT_EQ(m_store->GetType("peer_socket").ItemCount(), 0);
    EXPECT_EQ(m_store->FindType("unknown_to_reader"), nullptr);
}

TEST_F(DataSaverTest, ReadOfVersionZeroGivesNumberedItemsNewNumbers)
{
    m_store->CreateType("note", TypeKind::Entity, false).CreateItem("1");
    m_saver->AddPersistentType("note");
    const QString path = base() + "/old.dat";
    WriteFileAt(path, FileBuilder().Int(1).String("note").Byte(1).Int(2).Int(1).Int(2).Int(0).bytes(),
                QDateTime::currentDateTimeUtc());

    ASSERT_TRUE(m_saver->Read(path, 0));

    EXPECT_EQ(m_store->GetType("note").ItemCount(), 3);
    EXPECT_TRUE(m_store->GetType("note").FindItem("3"));
}

TEST_F(DataSaverTest, ReadOfAnotherWritersIdsKeepsTheLaterRecordOfAnId)
{
    // Ids out of order, one id given twice (the later record holds) and a
    // relation to an id the file never names.
    const QString path = base() + "/foreign.dat";
    WriteFileAt(path,
                FileBuilder()
                    .Int(2)
                    .String("global")
                    .Int(2)
                    .Int(7)
                    .String("username")
                    .Int(3)
                    .String("locale")
                    .String("global_value")
                    .Int(3)
                    .Int(5)
                    .String("alice")
                    .Int(9)
                    .String("spare")
                    .Int(5)
                    .String("bob")
                    .Int(2)
                    .Int(5)
                    .Int(7)
                    .Int(3)
                    .Int(42)
                    .bytes(),
                QDateTime::currentDateTimeUtc());

    ASSERT_TRUE(m_saver->Read(path, 1));

    EXPECT_EQ(GlobalSetting("username"), "bob");
    EXPECT_TRUE(Item::FromKey("global", "locale").HasNoRelations());
    EXPECT_TRUE(m_store->GetType("global_value").FindItem("spare"));
    EXPECT_FALSE(m_store->GetType("global_value").FindItem("alice"));
}

// A load announces every item and relation it makes, and a subscriber may
// remove items while it is told: the load must neither touch a removed item
// again nor stop applying the rest of the file.
TEST_F(DataSaverTest, ReadSurvivesSubscribersThatRemoveItemsDuringTheLoad)
{
    struct Case {
        const char* name;
        const char* heardType; // whose announcements the subscriber hears
        bool onRelation;       // relations heard, else new items
        const char* trigger;   // the item whose announcement sets it off
        const char* removed;   // the setting it removes
        const char* keptKey;   // a setting the load must still apply
        const char* keptValue;
    };
    const Case cases[] = {
        {"a new value removes a setting made before it", "global_value", false, "alice", "username", "locale", "en"},
        {"a new setting removes itself", "global", false, "username", "username", "locale", "en"},
        {"a relation removes a setting whose relation comes later", "global", true, "username", "locale", "username",
         "alice"},
    };
    const QString path = base() + "/settings.dat";
    WriteFileAt(path,
                FileBuilder()
                    .Int(2)
                    .String("global")
                    .Int(2)
                    .Int(1)
                    .String("username")
                    .Int(2)
                    .String("locale")
                    .String("global_value")
                    .Int(2)
                    .Int(3)
                    .String("alice")
                    .Int(4)
                    .String("en")
                    .Int(2)
                    .Int(1)
                    .Int(3)
                    .Int(2)
                    .Int(4)
                    .bytes(),
                QDateTime::currentDateTimeUtc());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Type& global = m_store->GetType("global");
        int removals = 0;
        const auto removeOn = [&](const Item& heard) {
            if (heard.toByteArray() != c.trigger)
                return;
            ++removals;
            global.FindItem(c.removed).Remove();
        };
        Callback subscriber;
        subscriber.onItem = removeOn;
        subscriber.onConnection = [&](const ConnectionInfo& info) { removeOn(info.first); };
        Type& heard = m_store->GetType(c.heardType);
        if (c.onRelation)
            heard.relatedHandlers.Insert(subscriber.ConnectionHandler());
        else
            heard.itemAddedHandlers.Insert(subscriber.ItemHandler());

        ASSERT_TRUE(m_saver->Read(path, 1));

        EXPECT_EQ(removals, 1);
        EXPECT_FALSE(global.FindItem(c.removed));
        EXPECT_EQ(GlobalSetting(c.keptKey), c.keptValue);
    }
}

TEST_F(DataSaverTest, DumpLeavesOutThePassword)
{
    SetGlobalSetting("username", "alice");
    SetGlobalSetting("password", "s3cret");
    SetGlobalSetting("show_diagnostics", "yes");
    SetGlobalSetting("other_yes", "yes");
    SetGlobalSetting("password_shared", "yes");
    const QString dump = base() + "/dump.dat";

    ASSERT_TRUE(m_saver->DumpAll(dump));

    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("s3cret"));
    EXPECT_FALSE(bytes.contains(QByteArray("\x08\0\0\0password", 12)));
    EXPECT_TRUE(bytes.contains("alice"));
    EXPECT_TRUE(bytes.contains("peer_socket"));
}

TEST_F(DataSaverTest, SaveIsOwnerOnly)
{
    SetGlobalSetting("password", "s3cret");
    ASSERT_TRUE(m_saver->Save(base()));

    const QStringList copies = CopiesIn(folder());
    ASSERT_EQ(copies.size(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder() + "/" + copies[0]).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString exported = base() + "/export.mvx1";
    ASSERT_TRUE(m_saver->Write(exported));
    ASSERT_EQ(::stat(QFile::encodeName(exported).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DataSaverTest, SaveKeepsTheTwoNewestEarlierCopiesAndDropsFutureOnes)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WriteFileAt(folder() + "/marlpine-client.dat.1", SettingCopy("username", "oldest"), now.addSecs(-300));
    WriteFileAt(folder() + "/marlpine-client.dat.2", SettingCopy("username", "older"), now.addSecs(-200));
    WriteFileAt(folder() + "/marlpine-client.dat.3", SettingCopy("username", "newer"), now.addSecs(-100));
    WriteFileAt(folder() + "/marlpine-client.dat.9", SettingCopy("username", "ahead"), now.addDays(1));
    // A folder entry matching the pattern counts as a copy but is never removed.
    QDir().mkpath(folder() + "/marlpine-client.dat.dir");
    SetModified(folder() + "/marlpine-client.dat.dir", now.addSecs(-150));
    m_saver->SetClock([] { return qint64(1544711400123); });
    SetGlobalSetting("username", "saved");
    SignalCount about(m_saver.get(), &DataSaver::dataAboutToBeSaved);
    SignalCount saved(m_saver.get(), &DataSaver::dataSaved);

    ASSERT_TRUE(m_saver->Save(base()));

    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(CopiesIn(folder()),
              QStringList({"marlpine-client.dat.1544711400123", "marlpine-client.dat.3", "marlpine-client.dat.dir"}));
}

TEST_F(DataSaverTest, TwoSavesInOneMillisecondGetTwoNames)
{
    m_saver->SetClock([] { return qint64(1000); });
    ASSERT_TRUE(m_saver->Save(base()));
    ASSERT_TRUE(m_saver->Save(base()));
    EXPECT_EQ(CopiesIn(folder()), QStringList({"marlpine-client.dat.1000", "marlpine-client.dat.1001"}));
}

TEST_F(DataSaverTest, FailedSavesNeverCostTheLastGoodCopy)
{
    SetGlobalSetting("username", "alice");
    ASSERT_TRUE(m_saver->Save(base()));
    const QStringList good = CopiesIn(folder());
    // Enough data that the copy cannot be written within the limit.
    for (int i = 0; i < 50; ++i)
        SetGlobalSetting(QString("setting_%1").arg(i), QString("value_%1").arg(i));
    SetGlobalSetting("username", "bob");

    {
        const FileSizeLimit limit(128);
        for (int attempt = 0; attempt < 4; ++attempt) {
            SignalCount saved(m_saver.get(), &DataSaver::dataSaved);
            EXPECT_FALSE(m_saver->Save(base()));
            EXPECT_EQ(saved.count(), 1);
        }
    }

    // Nothing half-written is left, not even under its temporary name.
    EXPECT_EQ(CopiesIn(folder()), good);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    Reset();
    m_saver->Load(base());
    EXPECT_EQ(GlobalSetting("username"), "alice");
}

TEST_F(DataSaverTest, WriteThatFailsReportsFalse)
{
    for (int i = 0; i < 50; ++i)
        SetGlobalSetting(QString("setting_%1").arg(i), QString("value_%1").arg(i));
    const FileSizeLimit limit(64);
    EXPECT_FALSE(m_saver->Write(base() + "/export.mvx1"));
    EXPECT_FALSE(m_saver->Write(base() + "/no/such/folder/export.mvx1"));
}

// Writing a file borrows the items' clean-up marks for its ids; whether the
// file was written, failed half-way or was a dump, the next clean-up must
// still find every item that nothing reaches.
TEST_F(DataSaverTest, CleanUpAfterAWriteCollectsEveryUnreachedItem)
{
    struct Case {
        const char* name;
        bool fails;
        bool (DataSaver::*write)(const QString&);
    };
    const Case cases[] = {
        {"export", false, &DataSaver::Write},
        {"export failing half-way", true, &DataSaver::Write},
        {"dump", false, &DataSaver::DumpAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Sorted first, so its items take the first ids, which the first
        // clean-ups' marks equal; 2000 long names fill more than one buffer.
        m_store->CreateType("a_note", TypeKind::Link, true);
        m_saver->AddPersistentType("a_note");
        for (int i = 0; i < 2000; ++i)
            m_store->GetType("a_note").CreateItem(QByteArray::number(i) + QByteArray(600, 'n'));
        SetGlobalSetting("username", "alice");
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fails)
                limit = std::make_unique<FileSizeLimit>(64);
            EXPECT_EQ((m_saver.get()->*c.write)(base() + "/written"), !c.fails);
        }

        EXPECT_EQ(m_store->CollectGarbage(), 2000);
        EXPECT_EQ(m_store->GetType("a_note").ItemCount(), 0);
        EXPECT_EQ(GlobalSetting("username"), "alice");
    }
}

// The items and pairs of a client data file (version 1), read back.
struct ReadBack {
    bool whole = false;
    std::map<std::pair<QByteArray, QByteArray>, qint32> ids; // (type, name) to id
    std::vector<std::pair<qint32, qint32>> pairs;
};

ReadBack ReadFileBack(const QByteArray& bytes)
{
    ReadBack back;
    int at = 0;
    const auto number = [&](qint32& value) {
        if (at + 4 > bytes.size())
            return false;
        value = qFromLittleEndian<qint32>(bytes.constData() + at);
        at += 4;
        return true;
    };
    const auto string = [&](QByteArray& text) {
        qint32 length = 0;
        if (!number(length) || length < 0 || at + length > bytes.size())
            return false;
        text = bytes.mid(at, length);
        at += length;
        return true;
    };
    qint32 types = 0;
    if (!number(types))
        return back;
    for (qint32 t = 0; t < types; ++t) {
        QByteArray type;
        qint32 items = 0;
        if (!string(type) || !number(items))
            return back;
        for (qint32 i = 0; i < items; ++i) {
            qint32 id = 0;
            QByteArray name;
            if (!number(id) || !string(name))
                return back;
            back.ids[{type, name}] = id;
        }
    }
    qint32 pairs = 0;
    if (!number(pairs))
        return back;
    for (qint32 p = 0; p < pairs; ++p) {
        qint32 a = 0;
        qint32 b = 0;
        if (!number(a) || !number(b))
            return back;
        back.pairs.emplace_back(a, b);
    }
    back.whole = at == bytes.size();
    return back;
}

// A store large enough that its pairs are taken along many stretches of each
// type's list at once: every relation between written items is written once,
// from its smaller id, in order, and no item keeps an id in its clean-up mark
// afterwards.
TEST_F(DataSaverTest, ALargeStoreWritesEveryPairOnceInOrder)
{
    Type& a = m_store->CreateType("a_item", TypeKind::Entity, true);
    Type& b = m_store->CreateType("b_item", TypeKind::Entity, true);
    Type& tag = m_store->CreateType("c_tag", TypeKind::Value, true);
    Type& socket = m_store->GetType("peer_socket");
    a.Relate(b, 1, 1);
    a.Relate(a, 1, 1);
    a.Relate(tag, 1, 1);
    socket.Relate(a, 1, 1);
    socket.Relate(tag, 1, 1);
    m_saver->AddPersistentType("a_item");
    m_saver->AddPersistentType("b_item");
    // Tags are kept only for the items they mark.
    m_saver->AddPersistentRelation("c_tag", "a_item");

    constexpr int kItems = 20000;
    constexpr int kOthers = 2000;
    std::vector<Item> items;
    for (int i = 0; i < kItems; ++i)
        items.push_back(a.CreateItem("a" + QByteArray::number(i)));
    for (int i = 0; i < kItems; ++i) {
        Item& item = items[size_t(i)];
        item.Relate(b.GetItem("b" + QByteArray::number(i % kOthers)));
        if (i % 5 == 0)
            item.Relate(b.GetItem("b" + QByteArray::number((i * 7) % kOthers)));
        // Pairs within the type, both ways along the list.
        if (i % 4 == 0 && i + 1 < kItems)
            item.Relate(items[size_t(i + 1)]);
        if (i % 9 == 0 && i >= 100)
            item.Relate(items[size_t(i - 100)]);
        if (i % 3 == 0)
            item.Relate(tag.GetItem("t" + QByteArray::number(i % 50)));
        if (i % 11 == 0)
            item.Relate(socket.GetItem(QByteArray::number(i % 7)));
    }
    items[7].Relate(items[7]);
    // Tags of sockets only stay out of a save.
    for (int t = 50; t < 60; ++t)
        socket.GetItem("1").Relate(tag.GetItem("t" + QByteArray::number(t)));
    // The password makes a dump choose every item one by one.
    SetGlobalSetting("password", "s3cret");
    SetGlobalSetting("username", "alice");

    struct Case {
        const char* name;
        bool (DataSaver::*write)(const QString&);
        size_t socketTags; // tags of sockets only written (0 or 1)
        size_t passwords;  // the password written (0 or 1)
    };
    const Case cases[] = {{"export", &DataSaver::Write, 0, 1}, {"dump", &DataSaver::DumpAll, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = base() + "/" + c.name;
        ASSERT_TRUE((m_saver.get()->*c.write)(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const ReadBack back = ReadFileBack(bytes);
        ASSERT_TRUE(back.whole);

        // The pairs the store holds between written items, from the ids
        // the file gave them.
        std::vector<std::pair<qint32, qint32>> expected;
        for (const auto& written : back.ids) {
            const Item item = m_store->GetType(written.first.first).FindItem(written.first.second);
            ASSERT_FALSE(item.IsNull());
            RelatedMap related;
            item.GetAllRelated(related);
            for (const auto& entry : related) {
                for (const Item& partner : entry.second) {
                    const auto other = back.ids.find({partner.GetType().Name(), partner.toByteArray()});
                    if (other != back.ids.end() && other->second > written.second)
                        expected.emplace_back(written.second, other->second);
                }
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(back.pairs, expected);
        EXPECT_EQ(back.ids.count({"c_tag", "t55"}), c.socketTags);
        EXPECT_EQ(back.ids.count({"global", "password"}), c.passwords);
        for (const Item& item : items)
            ASSERT_EQ(item.record()->gcMark, 0u);
        for (const Item& item : tag.AllItems())
            ASSERT_EQ(item.record()->gcMark, 0u);

        // The same store writes the same bytes again.
        ASSERT_TRUE((m_saver.get()->*c.write)(path + ".again"));
        QFile again(path + ".again");
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), bytes);
    }
}

TEST_F(DataSaverTest, SaveClientDataDoesNothingWhileQuitting)
{
    // The program's save goes through the process-wide data saver.
    qputenv("XDG_DATA_HOME", QFile::encodeName(base() + "/xdg"));
    g_quitting = true;
    SaveClientData();
    EXPECT_FALSE(QFileInfo::exists(ClientDataLocation() + "/1"));
    g_quitting = false;
    SaveClientData();
    EXPECT_EQ(CopiesIn(ClientDataLocation() + "/1").size(), 1);
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
