// The classic client's user list file taken into the user list. The fixture
// bytes are that client's own layout of a set of names: u32 count, then per
// name a u32 length and the bytes in its 8-bit code page, sorted by bytes.
#include "userstestsupport.h"

#include "qtclient/forms/users/userlistimport.h"
#include "qtclient/store/itemset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace userstest;

namespace {

QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray Names(const QList<QByteArray>& names, int count = -1)
{
    QByteArray file = U32(count < 0 ? quint32(names.size()) : quint32(count));
    for (const QByteArray& name : names)
        file += U32(quint32(name.size())) + name;
    return file;
}

class UserListImportTest : public UsersFixture {
protected:
    bool Import(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath("hotlist.cfg");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(bytes);
        file.close();
        return ImportUserList(path);
    }
    static QStringList Members()
    {
        QStringList names;
        for (const Item& user :
             ItemSet::SortedByName(ItemSet::HavingRelated(ItemSet::AllOfType("user"), "in_user_list"), true, true))
            names.append(user.toQString());
        return names;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserListImportTest, NamesJoinTheListKeepingGroupsAndCodePageNamesAreTheSameUsers)
{
    // "Jösé" as the server reports it, already a member in a group.
    const QString jose = QString::fromUtf8("J\xc3\xb6s\xc3\xa9");
    const Item known = User(jose);
    known.Ensure("in_user_list").Relate(Group("friends"));
    const Item entryBefore = known.Get("in_user_list");

    // The classic client writes the same name in its code page (Latin-1).
    const QByteArray file = Names({"Zed", "amy", QByteArray("J\xf6s\xe9"), QByteArray("cut\0after", 9), "amy"}) +
                            QByteArray("trailing bytes");
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(Members(), QStringList({jose, "Zed", "amy", "cut"}));
    EXPECT_EQ(known.Get("in_user_list"), entryBefore) << "a member keeps his entry";
    EXPECT_TRUE(known.Get("in_user_list").IsRelatedTo(Group("friends")));
    EXPECT_EQ(DataStore::Instance().GetType("user").ItemCount(), 4) << "no second user for the code-page name";

    // Importing the same file again changes nothing.
    ASSERT_TRUE(Import(file));
    EXPECT_TRUE(known.Get("in_user_list").IsRelatedTo(Group("friends")));
    EXPECT_EQ(DataStore::Instance().GetType("in_user_list").ItemCount(), 4);
}

TEST_F(UserListImportTest, MalformedFilesAddNobody)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        int members;
    } cases[] = {
        {"count of 0", U32(0), true, 0},
        {"empty file", QByteArray(), false, 0},
        {"count above the limit", U32(kMaxImportedUsers + 1), false, 0},
        {"count promising more names", Names({"one", "two"}, 3), false, 0},
        {"ends inside the third name", Names({"one", "two"}, 3) + U32(10) + "thr", false, 0},
        {"name longer than the limit", Names({"one"}, 2) + U32(kMaxImportedNameLength + 1), false, 0},
        {"empty names are skipped", Names({"", QByteArray("\0x", 2), "solo"}), true, 1},
        {"name as long as the limit", Names({QByteArray(int(kMaxImportedNameLength), 'n')}), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore::Instance().GetType("user").RemoveAllItems();
        DataStore::Instance().GetType("in_user_list").RemoveAllItems();
        EXPECT_EQ(Import(c.bytes), c.ok);
        EXPECT_EQ(Members().size(), c.members);
    }
    EXPECT_FALSE(ImportUserList(m_dir.filePath("no such file")));
}
