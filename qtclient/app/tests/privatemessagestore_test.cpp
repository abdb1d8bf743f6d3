// The stored private messages stay within their bounds: per conversation and
// in all, by count and by bytes, the oldest going first, in the order they
// came; a conversation the user removes no longer counts; records a data
// file brought are held to the same bounds, the newest by time kept.
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/app/tests/privatemessagetestsupport.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Message i of a user: its number, then filler up to the size.
QString MessageText(const QString& user, int i, int size)
{
    QString text = QStringLiteral("%1 %2 ").arg(user).arg(i);
    return text + QString(qMax(0, size - text.size()), QLatin1Char('x'));
}

class PrivateMessageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        m_store.CreateType("user", TypeKind::Entity, true);
        m_messages = std::make_unique<PrivateMessageStore>();
    }
    void TearDown() override
    {
        m_messages.reset();
        m_saver.reset();
    }

    // Messages first..last of the user, as received, a second apart.
    void Receive(const QString& user, int first, int last, int size)
    {
        for (int i = first; i <= last; ++i)
            m_messages->StoreReceived(user, MessageText(user, i, size), time_t(m_clock++));
    }
    // The user's stored texts in the order a chat tab replays them.
    QStringList Texts(const QString& user)
    {
        QStringList texts;
        for (const Item& record : apptest::StoredPrivateMessages(m_store, user))
            texts << record.Get("private_message_text").toQString();
        return texts;
    }
    QStringList Expected(const QString& user, int first, int last, int size)
    {
        QStringList texts;
        for (int i = first; i <= last; ++i)
            texts << MessageText(user, i, size);
        return texts;
    }

    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<PrivateMessageStore> m_messages;
    qint64 m_clock = 1700000000;
};

TEST_F(PrivateMessageStoreTest, EachConversationKeepsItsNewestMessagesWithinCountAndBytes)
{
    const struct {
        const char* name;
        int sent;
        int size;
        int kept;
    } cases[] = {
        {"by count", PrivateMessageStore::kMaxMessagesPerUser + 10, 40, PrivateMessageStore::kMaxMessagesPerUser},
        {"by bytes", 70, 32 * 1024, int(PrivateMessageStore::kMaxBytesPerUser / (32 * 1024))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = QString::fromLatin1(c.name);
        Receive(user, 0, c.sent - 1, c.size);
        EXPECT_EQ(Texts(user), Expected(user, c.sent - c.kept, c.sent - 1, c.size));
        // The texts that went are not left in the store either.
        EXPECT_FALSE(m_store["private_message_text"].FindItem(MessageText(user, 0, c.size)));
        ItemSet::RemoveItems(ItemSet::AllOfType("private_message"));
        EXPECT_EQ(m_messages->MessageCount(), 0);
    }
}

TEST_F(PrivateMessageStoreTest, OverallBoundsTakeTheOldestMessagesOfAnyConversationFirst)
{
    QStringList dropped;
    QObject::connect(m_messages.get(), &PrivateMessageStore::ConversationDropped,
                     [&dropped](const QString& user) { dropped << user; });
    // By count: a first conversation, then ten others up to the bound, then
    // one more message.
    Receive("first", 0, 499, 20);
    for (int u = 1; u <= 10; ++u)
        Receive(QStringLiteral("user%1").arg(u), 0, 449, 20);
    ASSERT_EQ(m_messages->MessageCount(), PrivateMessageStore::kMaxMessages);
    Receive("late", 0, 0, 20);
    EXPECT_EQ(m_messages->MessageCount(), PrivateMessageStore::kMaxMessages);
    EXPECT_EQ(Texts("first"), Expected("first", 1, 499, 20));
    EXPECT_EQ(Texts("user10"), Expected("user10", 0, 449, 20));
    EXPECT_EQ(Texts("late"), Expected("late", 0, 0, 20));
    EXPECT_TRUE(dropped.isEmpty());
    ItemSet::RemoveItems(ItemSet::AllOfType("private_message"));

    // By bytes: nine full conversations of 2 MiB, one after the other; the
    // first gives way whole, and says so.
    const int perUser = int(PrivateMessageStore::kMaxBytesPerUser / (32 * 1024));
    for (int u = 0; u < 9; ++u)
        Receive(QStringLiteral("big%1").arg(u), 0, perUser - 1, 32 * 1024);
    EXPECT_EQ(m_messages->ByteCount(), PrivateMessageStore::kMaxBytes);
    EXPECT_TRUE(Texts("big0").isEmpty());
    for (int u = 1; u < 9; ++u)
        EXPECT_EQ(Texts(QStringLiteral("big%1").arg(u)).size(), perUser) << u;
    EXPECT_EQ(dropped, QStringList{"big0"});
}

TEST_F(PrivateMessageStoreTest, RemovedConversationsNoLongerCount)
{
    Receive("bob", 0, 299, 20);
    Receive("carol", 0, 299, 20);
    ItemSet::RemoveItems(m_store["user"]["bob"].Related("private_message"));
    EXPECT_EQ(m_messages->MessageCount(), 300);
    for (int u = 0; u < 9; ++u)
        Receive(QStringLiteral("user%1").arg(u), 0, PrivateMessageStore::kMaxMessagesPerUser + 24, 20);
    Receive("dave", 0, 199, 20);
    // Exactly at the bound: carol lost nothing to bob's removed messages.
    EXPECT_EQ(m_messages->MessageCount(), PrivateMessageStore::kMaxMessages);
    EXPECT_EQ(Texts("carol").size(), 300);
    Receive("eve", 0, 0, 20);
    EXPECT_EQ(Texts("carol"), Expected("carol", 1, 299, 20));
}

// Records a data file brought, made before the bounds: the newest by their
// time stay, whatever order they were made in.
TEST_F(PrivateMessageStoreTest, LoadedRecordsAreHeldToTheBoundsNewestByTime)
{
    const int stored = PrivateMessageStore::kMaxMessagesPerUser + 100;
    for (int i = stored - 1; i >= 0; --i) {
        const Item record = m_store["private_message"].NewItem();
        record.Relate(m_store["user"]["bob"]);
        record.Relate(m_store["private_message_time"][1700000000 + i]);
        record.Relate(m_store["private_message_text"][MessageText("bob", i, 20)]);
        record.Relate(m_store["private_message_direction"]["from"]);
    }
    m_messages->TakeLoadedRecords();
    EXPECT_EQ(Texts("bob"), Expected("bob", 100, stored - 1, 20));
    EXPECT_EQ(m_messages->MessageCount(), PrivateMessageStore::kMaxMessagesPerUser);
    // And they count from now on.
    m_clock = 1700000000 + stored;
    Receive("bob", stored, stored, 20);
    EXPECT_EQ(Texts("bob"), Expected("bob", 101, stored, 20));
}

TEST_F(PrivateMessageStoreTest, TextLongerThanAConversationKeepsItsBeginning)
{
    const QString text = QString(int(PrivateMessageStore::kMaxBytesPerUser), QChar(0x00e9)) + "tail";
    m_messages->StoreReceived("bob", text, 1700000000);
    const QStringList texts = Texts("bob");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first(), text.left(int(PrivateMessageStore::kMaxBytesPerUser / 2)));
    EXPECT_EQ(m_messages->ByteCount(), PrivateMessageStore::kMaxBytesPerUser);
}

} // namespace
