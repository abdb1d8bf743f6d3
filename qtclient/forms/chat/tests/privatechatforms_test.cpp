// The private chat windows within the stored messages' bounds: a new tab
// replays the newest stored messages, an open tab keeps its newest lines
// under a flood, and the message list lets go of a conversation nothing is
// stored of any more.
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/messagelistform.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/uikit/textbrowser.h"

#include "chattestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// "flood i", filled up to the size after a blank when it is longer.
QString FloodText(int i, int size)
{
    const QString text = QStringLiteral("flood %1").arg(i);
    if (size <= text.size() + 1)
        return text;
    return text + QLatin1Char(' ') + QString(size - text.size() - 1, QLatin1Char('x'));
}

class PrivateChatBoundsTest : public chattest::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        SetGlobalSetting("chat_timestamps", "no_timestamps");
        Type& user = m_store.CreateType("user", TypeKind::Entity, true);
        user.Relate(m_store.CreateType("user_chat_widget", TypeKind::Entity, true), 0, 0);
        user.Relate(m_store.CreateType("chat_log_form", TypeKind::Entity, true), 0, 0);
        m_saver = std::make_unique<DataSaver>(1);
        m_messages = std::make_unique<PrivateMessageStore>();
    }
    void TearDown() override
    {
        m_messages.reset();
        m_saver.reset();
        ChatStoreTest::TearDown();
    }

    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<PrivateMessageStore> m_messages;
};

TEST_F(PrivateChatBoundsTest, NewTabReplaysTheNewestStoredMessages)
{
    const int sent = PrivateMessageStore::kMaxMessagesPerUser + 10;
    for (int i = 0; i < sent; ++i)
        m_messages->StoreReceived("bob", FloodText(i, 0), 1700000000 + i);
    ChatForm tab("bob", nullptr);
    const QStringList lines = tab.ChatView()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), PrivateMessageStore::kMaxMessagesPerUser);
    EXPECT_EQ(lines.first(), "[bob] " + FloodText(10, 0));
    EXPECT_EQ(lines.last(), "[bob] " + FloodText(sent - 1, 0));
}

TEST_F(PrivateChatBoundsTest, OpenTabKeepsItsNewestWholeLinesUnderAFlood)
{
    const struct {
        const char* name;
        int messages;
        int size;
    } cases[] = {
        {"long messages", 100, 32 * 1024},
        {"many messages", ChatForm::kMaxHistoryLines + 100, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatForm tab("bob", nullptr);
        const QDateTime time = QDateTime::currentDateTime();
        for (int i = 0; i < c.messages; ++i)
            tab.AppendMessage("bob", FloodText(i, c.size), time);
        const QTextDocument* document = tab.ChatView()->document();
        EXPECT_LE(document->characterCount(), ChatForm::kMaxHistoryCharacters);
        EXPECT_LE(document->blockCount(), ChatForm::kMaxHistoryLines);
        EXPECT_GT(document->blockCount(), 1);
        EXPECT_EQ(document->lastBlock().text(), "[bob] " + FloodText(c.messages - 1, c.size));
        // Whole lines went, the oldest first.
        const QString first = document->firstBlock().text();
        const int number = first.section(' ', 2, 2).toInt();
        EXPECT_EQ(first, "[bob] " + FloodText(number, c.size));
        EXPECT_EQ(document->blockCount(), c.messages - number);
    }
}

TEST_F(PrivateChatBoundsTest, MessageListLetsGoOfConversationsNothingIsStoredOf)
{
    MessageListForm list(*m_messages);
    const int perUser = int(PrivateMessageStore::kMaxBytesPerUser / (32 * 1024));
    qint64 clock = 1700000000;
    for (int u = 0; u < 9; ++u)
        for (int i = 0; i < perUser; ++i)
            m_messages->StoreReceived(QStringLiteral("big%1").arg(u), FloodText(i, 32 * 1024), time_t(clock++));
    ASSERT_EQ(list.List()->topLevelItemCount(), 8);
    EXPECT_TRUE(list.List()->findItems("big0", Qt::MatchExactly, 1).isEmpty());
    EXPECT_FALSE(m_store["user"]["big0"].Has("message_list_node"));
    // The newest on top, with the start of its latest text.
    EXPECT_EQ(list.List()->topLevelItem(0)->text(1), "big8");
    EXPECT_EQ(list.List()->topLevelItem(0)->text(2),
              "[big8] " + FloodText(perUser - 1, 32 * 1024).left(MessageListForm::kRowTextCharacters));
}

// The question before a removal lets messages arrive; one that makes room
// for itself can let a selected conversation go, row and all. The removal
// then takes the selected users' rows as they are after the question.
TEST_F(PrivateChatBoundsTest, RemovingChatsTakesTheRowsAgainAfterTheQuestion)
{
    MessageListForm list(*m_messages);
    const int big = 32 * 1024;
    const int perUser = int(PrivateMessageStore::kMaxBytesPerUser / big);
    qint64 clock = 1700000000;
    // The oldest record holds half a conversation's bytes; seven full
    // conversations and a short one follow.
    m_messages->StoreReceived("old", FloodText(0, int(PrivateMessageStore::kMaxBytesPerUser / 2)), time_t(clock++));
    m_messages->StoreReceived("kept", "short", time_t(clock++));
    for (int u = 0; u < 7; ++u)
        for (int i = 0; i < perUser; ++i)
            m_messages->StoreReceived(QStringLiteral("full%1").arg(u), FloodText(i, big), time_t(clock++));
    ASSERT_EQ(list.List()->topLevelItemCount(), 9);
    for (const char* user : {"old", "kept"}) {
        const QList<QTreeWidgetItem*> rows = list.List()->findItems(user, Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1);
        rows.first()->setSelected(true);
    }

    // While the question waits, a message passes the bound in all: the
    // oldest record, all that was left of "old", makes room for it.
    QStringList asked;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked << box->text();
        m_messages->StoreReceived("new", FloodText(1, int(PrivateMessageStore::kMaxBytesPerUser / 2)), time_t(clock++));
        box->button(QMessageBox::Yes)->click();
    });
    answerer.start(0);
    list.OnRemoveChatFromList();
    answerer.stop();

    EXPECT_EQ(asked, QStringList{"Are you sure you want to remove all selected chats?"});
    QStringList rows;
    for (int i = 0; i < list.List()->topLevelItemCount(); ++i)
        rows << list.List()->topLevelItem(i)->text(1);
    EXPECT_EQ(rows, (QStringList{"new", "full6", "full5", "full4", "full3", "full2", "full1", "full0"}));
    for (const char* gone : {"old", "kept"}) {
        EXPECT_EQ(m_store["user"][gone].CountRelated("private_message"), 0) << gone;
        EXPECT_FALSE(m_store["user"][gone].Has("message_list_node")) << gone;
    }
    EXPECT_EQ(m_store["user"]["new"].CountRelated("private_message"), 1);
    EXPECT_EQ(m_store["user"]["full0"].CountRelated("private_message"), perUser);
}

} // namespace
