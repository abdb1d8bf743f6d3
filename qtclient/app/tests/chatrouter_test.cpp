// Where each chat line goes: the chat filter decides once whether a received
// line is withheld; what passes is shown, then stored (private messages);
// everything is logged; what is withheld is announced once and neither shown
// nor stored.
#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/chatrouter.h"
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/app/tests/privatemessagetestsupport.h"
#include "qtclient/app/usertracker.h"
#include "qtclient/peer/framebudget.h"
#include "qtclient/peer/peeradmission.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing log fails
// the contains checks below rather than stopping the test.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ChatRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The chat logs resolve their paths under XDG_DATA_HOME, so pointing it at the temporary
        // folder before anything logs keeps every log file of the test inside it, gone with the
        // folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
        m_server = std::make_unique<Server>();
        m_server->RegisterItemTypes();
        // The only filter word; the cases in kLines are built around it, matched in a sender's
        // name ("spammer", "spamking") and, whatever the case of its letters, in the text ("cheap
        // SPAM here").
        m_store.CreateType("filter_word", TypeKind::Entity, true).CreateItem("spam");
        // The name that sent lines carry in the log, as the flood test expects "[me] stop it".
        SetGlobalSetting("username", "me");
        // Both logs are on, so every case can check that its line reached the file, withheld or
        // not.
        SetGlobalSetting("log_private_chat", "yes");
        SetGlobalSetting("log_room_chat", "yes");
        m_messages = std::make_unique<PrivateMessageStore>();
        // The router holds the server, filter, logger and store it is given; TearDown resets the
        // router first so it never outlives them.
        m_router = std::make_unique<ChatRouter>(*m_server, m_filter, m_logger, *m_messages);
        // Collects each ChatFiltered announcement; every case clears it and expects exactly one
        // line when withheld, none when shown.
        QObject::connect(&m_filter, &ChatFilter::ChatFiltered, [this](const QString& line) { announced << line; });
    }
    void TearDown() override
    {
        m_router.reset();
        m_messages.reset();
        m_server.reset();
        m_saver.reset();
        // Unset so later tests in the same process do not write into a folder that is gone.
        qunsetenv("XDG_DATA_HOME");
    }

    // "direction text" of each stored record of the user.
    QStringList Records(const QString& user)
    {
        QStringList records;
        // The flood test reads first() as the oldest record kept, so it relies on this helper
        // giving the records oldest first.
        for (const Item& record : apptest::StoredPrivateMessages(m_store, user))
            records << record.Get("private_message_direction").toQString() + " " +
                           record.Get("private_message_text").toQString();
        return records;
    }

    QTemporaryDir m_home;
    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
    std::unique_ptr<Server> m_server;
    ChatFilter m_filter;
    ChatLogger m_logger;
    std::unique_ptr<PrivateMessageStore> m_messages;
    std::unique_ptr<ChatRouter> m_router;
    QStringList announced;
};

struct LineCase {
    const char* name;
    const char* user;
    const char* text;
    bool withheld;
};

// One line that passes, then three that are withheld: by the sender's name, by the text in
// capitals, and by both at once, which must still be announced only once.
const LineCase kLines[] = {
    {"passes", "bob", "hello there", false},
    {"sender holds a word", "spammer", "hello there", true},
    {"text holds a word in capitals", "bob", "cheap SPAM here", true},
    {"both hold one: announced once", "spamking", "more spam", true},
};

TEST_F(ChatRouterTest, PrivateMessageIsShownThenStoredUnlessWithheldAndAlwaysLogged)
{
    for (const LineCase& c : kLines) {
        announced.clear();
        int shown = 0;
        // Stays -1 when PrivateChat never fires, so a withheld line expects -1 and a shown one the
        // record count seen at that moment.
        int recordsWhenShown = -1;
        // The connection is kept and removed after the emit; the lambda captures this iteration's
        // locals, which would dangle if it stayed connected into the next case.
        const auto connection = QObject::connect(m_router.get(), &ChatRouter::PrivateChat, [&](const QString& user) {
            ++shown;
            // Counted while the tab would be made: 0 shows the record is written only after
            // PrivateChat is emitted, so a replay does not show the new message twice.
            recordsWhenShown = Records(user).size();
        });
        emit m_server->PrivateChat(c.user, c.text, 1700000000, true);
        QObject::disconnect(connection);

        EXPECT_EQ(shown, c.withheld ? 0 : 1) << c.name;
        // A chat tab made for the message finds no record of it to replay.
        EXPECT_EQ(recordsWhenShown, c.withheld ? -1 : 0) << c.name;
        // A received message is stored with direction "from", so "hello there" becomes the record
        // "from hello there".
        EXPECT_EQ(Records(c.user), c.withheld ? QStringList() : QStringList{QString("from ") + c.text}) << c.name;
        // The announcement names the kind, sender and text: "private: [spammer] hello there".
        EXPECT_EQ(announced, c.withheld ? QStringList{QString("private: [%1] %2").arg(c.user, c.text)} : QStringList())
            << c.name;
        // The log gets the line whether withheld or not.
        EXPECT_TRUE(Contents(ChatLogger::LogFilePath(ChatLogger::Users, c.user))
                        .contains(QString("[%1] %2").arg(c.user, c.text).toUtf8()))
            << c.name;
        // "passes" and "text holds a word" both use bob, so the records are cleared to let each
        // case count only its own.
        ItemSet::RemoveItems(ItemSet::AllOfType("private_message"));
    }
}

TEST_F(ChatRouterTest, RoomLineIsShownUnlessWithheldAndAlwaysLogged)
{
    for (const LineCase& c : kLines) {
        announced.clear();
        int shown = 0;
        const auto connection = QObject::connect(m_router.get(), &ChatRouter::RoomChat, [&] { ++shown; });
        // The text is padded with two spaces each side, to see where it is trimmed and where not.
        emit m_server->RoomChat("lobby", c.user, QString("  %1  ").arg(c.text));
        QObject::disconnect(connection);

        EXPECT_EQ(shown, c.withheld ? 0 : 1) << c.name;
        // The announcement carries the trimmed text, "lobby room: [bob] cheap SPAM here".
        EXPECT_EQ(announced,
                  c.withheld ? QStringList{QString("lobby room: [%1] %2").arg(c.user, c.text)} : QStringList())
            << c.name;
        // The log keeps the padding: one space after the name plus the two padding spaces makes
        // the three in "[bob]   hello there".
        EXPECT_TRUE(Contents(ChatLogger::LogFilePath(ChatLogger::Rooms, "lobby"))
                        .contains(QString("[%1]   %2").arg(c.user, c.text).toUtf8()))
            << c.name;
    }
    // Room lines never become private_message records.
    EXPECT_EQ(m_store["private_message"].ItemCount(), 0);
}

// A flood fills the log, which the user asked for, line by line; what is
// stored keeps to its bound.
TEST_F(ChatRouterTest, EveryMessageIsLoggedWhileTheStoredOnesKeepToTheirBound)
{
    // 500 + 20 = 520 received messages, one second apart, so their times are distinct and in
    // order.
    const int flood = PrivateMessageStore::kMaxMessagesPerUser + 20;
    for (int i = 0; i < flood; ++i)
        emit m_server->PrivateChat("bob", QString("flood %1").arg(i), 1700000000 + i, true);
    emit m_server->PrivateChatSent("bob", "stop it");
    const QList<QByteArray> lines = Contents(ChatLogger::LogFilePath(ChatLogger::Users, "bob")).split('\n');
    // 520 received lines plus the sent one make 521; split on '\n' adds an empty piece after the
    // last line end, hence 522 = flood + 2.
    ASSERT_EQ(lines.size(), flood + 2); // and the empty rest after the last line end
    EXPECT_TRUE(lines[0].endsWith("[bob] flood 0"));
    EXPECT_TRUE(lines[flood].endsWith("[me] stop it"));
    const QStringList records = Records("bob");
    ASSERT_EQ(records.size(), PrivateMessageStore::kMaxMessagesPerUser);
    // 521 messages went in and 500 are kept, so the 21 oldest, "flood 0" to "flood 20", are gone
    // and the oldest kept is "flood 21" = 520 - 500 + 1.
    EXPECT_EQ(records.first(), QString("from flood %1").arg(flood - PrivateMessageStore::kMaxMessagesPerUser + 1));
    // The sent message is the newest, so no trim takes it.
    EXPECT_TRUE(records.contains("to stop it"));
}

TEST_F(ChatRouterTest, SentMessageIsStoredAndLogged)
{
    int stored = 0;
    // MessageStored fires once per new record, so one sent message counts 1.
    QObject::connect(m_messages.get(), &PrivateMessageStore::MessageStored, [&] { ++stored; });
    emit m_server->PrivateChatSent("bob", "see you");
    EXPECT_EQ(Records("bob"), QStringList{"to see you"});
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(Contents(ChatLogger::LogFilePath(ChatLogger::Users, "bob")).contains("[me] see you"));
    // A sent line is not checked by the filter, so nothing is announced.
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(ChatRouterTest, AMessageWithoutASenderLeavesNoTrace)
{
    int shown = 0;
    QObject::connect(m_router.get(), &ChatRouter::PrivateChat, [&] { ++shown; });
    emit m_server->PrivateChat("", "hello", 1700000000, true);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_store["private_message"].ItemCount(), 0);
    // Not even a log file named for the empty user is created.
    EXPECT_FALSE(QFile::exists(ChatLogger::LogFilePath(ChatLogger::Users, "")));
    // Nor does the store keep a record for nobody, whoever hands it one.
    EXPECT_TRUE(m_messages->StoreReceived("", "hello", 1700000000).IsNull());
    EXPECT_TRUE(m_messages->StoreSent("", "hello").IsNull());
    EXPECT_EQ(m_store["private_message"].ItemCount(), 0);
    // Nor is a user item with the empty name left behind as a side effect of the refusals.
    EXPECT_TRUE(m_store["user"].FindItem("").IsNull());
}

// Data saved by earlier versions may hold a conversation with user "": the
// users of stored conversations are watched from the start, but not nobody.
TEST_F(ChatRouterTest, AStoredConversationWithNobodyIsNotWatched)
{
    // UserTracker needs a PeerMessenger, which needs an admission and a frame budget; the
    // admission is sized for kWantedOpenFiles.
    PeerAdmission admission{PeerAdmission::LimitsFor(PeerAdmission::kWantedOpenFiles)};
    FrameBudget frameBudget;
    PeerMessenger peers(admission, frameBudget);
    UserTracker tracker(*m_server, peers);
    for (const char* user : {"bob", ""})
        m_store["private_message"].NewItem().Relate(m_store["user"][user]);
    // Emitting dataLoaded by hand stands for the load finishing; the tracker then watches the
    // users of the stored conversations.
    emit m_saver->dataLoaded();
    EXPECT_TRUE(m_store["user"]["bob"].Has("is_tracked"));
    EXPECT_FALSE(m_store["user"][""].Has("is_tracked"));
}

} // namespace
