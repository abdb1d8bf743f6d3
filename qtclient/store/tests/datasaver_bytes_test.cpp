// The bytes of a client data file never change between versions of the
// writer: a store of every shape the writer meets (types created out of name
// order, items created interleaved and some removed, partner sets of one, a
// few and many members, a type related to itself, partial key types, volatile
// neighbours) is written and compared with files an earlier writer produced,
// and those files load back into a store that writes them again unchanged.
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString Fixture(const char* name)
{
    return QStringLiteral(MARLPINE_STORE_TEST_DATA "/") + QLatin1String(name);
}

// The types and persistent declarations, as components make them: not in
// name order, so the file's type order is not the creation order.
void DeclareTypes(DataStore& store, DataSaver& saver)
{
    DeclareSettingTypes(store);
    Type& user = store.CreateType("user", TypeKind::Entity, true);
    Type& room = store.CreateType("room", TypeKind::Entity, true);
    Type& folder = store.CreateType("shared_file_folder", TypeKind::Entity, true);
    Type& file = store.CreateType("shared_file", TypeKind::Link, true);
    Type& size = store.CreateType("shared_file_size", TypeKind::Value, true);
    Type& tag = store.CreateType("tag", TypeKind::Value, true);
    Type& socket = store.CreateType("peer_socket", TypeKind::Entity, true);
    user.Relate(room, 1, 1);
    user.Relate(user, 1, 1);
    file.Relate(folder, 1, 0);
    file.Relate(size, 1, 0);
    file.Relate(user, 1, 1);
    tag.Relate(room, 1, 1);
    tag.Relate(file, 1, 1);
    tag.Relate(socket, 1, 1);
    socket.Relate(user, 1, 1);
    socket.Relate(store.GetType("global"), 1, 1);
    saver.AddPersistentType("global");
    saver.AddPersistentRelation("global_value", "global");
    for (const char* name : {"user", "room", "shared_file", "shared_file_folder"})
        saver.AddPersistentType(name);
    saver.AddPersistentRelation("shared_file_size", "shared_file");
    saver.AddPersistentRelation("tag", "room");
    saver.AddPersistentRelation("tag", "shared_file");
}

void Populate(DataStore& store)
{
    Type& user = store.GetType("user");
    Type& room = store.GetType("room");
    Type& folder = store.GetType("shared_file_folder");
    Type& file = store.GetType("shared_file");
    Type& size = store.GetType("shared_file_size");
    Type& tag = store.GetType("tag");
    Type& socket = store.GetType("peer_socket");

    SetGlobalSetting("username", "alice");
    SetGlobalSetting("show_diagnostics", "yes");
    SetGlobalSetting("log_room_chat", "yes");
    SetGlobalSetting("password", "s3cret");
    SetVolatileSetting("default_application_font", "Sans");
    store.GetType("global_value").CreateItem("unused");

    // Rooms of many members (more than a small partner set holds), of a
    // few and of one, created between the users so serials interleave.
    Item big = room.CreateItem("big room");
    for (int i = 0; i < 45; ++i) {
        Item u = user.CreateItem(QByteArray("user ") + QByteArray::number(i));
        u.Relate(big);
        if (i % 9 == 0)
            u.Relate(room.CreateItem(QByteArray("room ") + QByteArray::number(i)));
        if (i % 4 == 1)
            u.Relate(room.FindItem("room 0"));
    }
    user.CreateItem("").Relate(room.CreateItem("Zo\xc3\xab's"));
    user.CreateItem("caf\xe9").Relate(big);
    user.CreateItem(QByteArray(300, 'n'));
    // Friends: a type related to itself, and an item related to itself.
    user.FindItem("user 3").Relate(user.FindItem("user 40"));
    user.FindItem("user 40").Relate(user.FindItem("user 7"));
    user.FindItem("user 5").Relate(user.FindItem("user 5"));
    user.FindItem("user 44").Relate(user.FindItem("user 44"));
    // Removed items leave gaps in the serials.
    user.FindItem("user 12").Remove();
    room.FindItem("room 18").Remove();

    // Files: one folder each, a size shared by many, some from a user.
    for (int i = 0; i < 40; ++i) {
        Item f = file.CreateItem(QByteArray::number(i));
        f.Relate(folder.CreateItem(QByteArray("/music/") + QByteArray::number(i % 6)));
        f.Relate(size.CreateItem(i % 5 != 0 ? QByteArray("1000") : QByteArray::number(2000 + i)));
        if (i % 3 == 0)
            f.Relate(user.FindItem(QByteArray("user ") + QByteArray::number(i)));
        if (i % 7 == 0)
            f.Relate(tag.CreateItem("favourite"));
    }
    size.CreateItem("unrelated size");
    file.FindItem("13").Remove();

    // Tags saved for their rooms or files only; those of sockets stay out.
    tag.CreateItem("quiet").Relate(room.FindItem("room 9"));
    tag.CreateItem("live").Relate(socket.CreateItem("1"));
    tag.GetItem("favourite").Relate(socket.GetItem("1"));
    socket.GetItem("1").Relate(user.FindItem("user 1"));
    socket.CreateItem("2").Relate(store.GetType("global").FindItem("username"));
}

class DataSaverBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<ScopedDataStore>();
        m_saver = std::make_unique<DataSaver>(1);
        DeclareTypes(*m_store, *m_saver);
    }

    QString Path(const char* name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<DataSaver> m_saver;
};

TEST_F(DataSaverBytesTest, WritesTheBytesOfEarlierVersions)
{
    Populate(*m_store);
    const QByteArray saved = ReadAll(Fixture("client-data.dat"));
    const QByteArray dump = ReadAll(Fixture("client-data-dump.dat"));
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_FALSE(dump.isEmpty());

    ASSERT_TRUE(m_saver->Write(Path("saved")));
    ASSERT_TRUE(m_saver->DumpAll(Path("dump")));

    EXPECT_EQ(ReadAll(Path("saved")), saved);
    EXPECT_EQ(ReadAll(Path("dump")), dump);
    // A save (which first collects the unreached values) writes what an
    // export right after it writes.
    ASSERT_TRUE(m_saver->Save(Path("base")));
    const QStringList copies = QDir(Path("base") + "/1").entryList({"marlpine-client.dat*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    ASSERT_TRUE(m_saver->Write(Path("again")));
    EXPECT_EQ(ReadAll(Path("base") + "/1/" + copies.front()), ReadAll(Path("again")));
}

TEST_F(DataSaverBytesTest, FilesOfEarlierVersionsLoadAndWriteBackUnchanged)
{
    ASSERT_TRUE(m_saver->Read(Fixture("client-data.dat"), 1));

    EXPECT_EQ(GlobalSetting("username"), "alice");
    EXPECT_EQ(m_store->GetType("room").FindItem("big room").CountRelated("user"), 45);
    EXPECT_EQ(m_store->GetType("shared_file_size").FindItem("1000").CountRelated("shared_file"), 31);
    EXPECT_TRUE(m_store->GetType("user").FindItem("user 3").IsRelatedTo(m_store->GetType("user").FindItem("user 40")));
    EXPECT_TRUE(m_store->GetType("user").FindItem("user 12").IsNull());
    EXPECT_TRUE(m_store->GetType("tag").FindItem("live").IsNull());
    EXPECT_EQ(m_store->GetType("peer_socket").ItemCount(), 0);

    ASSERT_TRUE(m_saver->Write(Path("saved")));
    EXPECT_EQ(ReadAll(Path("saved")), ReadAll(Fixture("client-data.dat")));
}

} // namespace
