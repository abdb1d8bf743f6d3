// Private chat windows: one window per user opened by messages and by the
// user, the line forms and colours, sending on Enter, the status word, the
// ignore notices, closing, reopening at the first login, the "pchat" file
// (read with damage, and written within what can be read back), and the
// bounds of what is kept of the conversations.
#include "classic/views/tests/chattestsupport.h"

#include "classic/core/memstream.h"
#include "classic/views/privatechatview.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/usermenu.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <fstream>
#include <iterator>

using namespace chattest;

namespace {

// Short names for the view's colour constants as the tests use them: kBlack for received lines,
// kBlue for the user's own lines, kGreen for "/me" action lines.
constexpr uint32_t kBlack = CPrivateChatView::kReceived;
constexpr uint32_t kBlue = CPrivateChatView::kOwn;
constexpr uint32_t kGreen = CPrivateChatView::kAction;

class PrivateChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock of 9 hours 5 minutes makes every timestamped line start with "(9:05)", so
        // the expected lines can be written out in full; TearDown clears it again.
        CPrivateChatView::SetClock([] { return std::make_pair(9, 5); });
        // Each test gets a fresh manager, so open windows, stored conversations and options never
        // carry over between tests.
        chats = std::make_unique<PrivateChatViewManager>();
    }
    void TearDown() override
    {
        // The windows are deleted while the manager still exists, and only then is the manager
        // destroyed.
        CloseAll();
        chats.reset();
        CPrivateChatView::SetClock(nullptr);
    }
    void CloseAll()
    {
        std::list<std::string> users = chats->GetOpenChats();
        // The names used by the tests are added to the open chats. A name may appear twice, which
        // does no harm: once a frame is deleted, GetView returns null for that user, so nothing is
        // deleted twice.
        users.insert(users.end(), {"bob", "carol", "dave"});
        for (const std::string &user : users) {
            // The frame is deleted rather than the view; as
            // WindowGoneWithoutItsCloseReportIsMadeAnew shows, this also makes GetView return
            // null.
            if (CPrivateChatView *view = chats->GetView(user))
                delete view->Frame();
        }
    }
    // Messages first..last of the user: "user i", filled up to the size.
    static std::string Text(const std::string &user, int i, size_t size)
    {
        // Pads "user i" with 'x' up to the size, so each message has a known length. For example,
        // Text("bob", 3, 10) gives "bob 3xxxxx": five characters plus five 'x'. A size at or below
        // the text's own length leaves it unpadded.
        std::string text = user + " " + std::to_string(i);
        return size > text.size() ? text + std::string(size - text.size(), 'x') : text;
    }
    void Messages(const std::string &user, int first, int last, size_t size)
    {
        // The range is inclusive: Messages(u, 0, 499, n) fires 500 messages, numbered 0 to 499.
        for (int i = first; i <= last; ++i)
            Message(user, Text(user, i, size));
    }
    std::vector<std::string> StoredTexts(const PrivateChatViewManager &manager, const std::string &user)
    {
        std::vector<std::string> texts;
        // A user with no stored conversation gives an empty vector rather than an error.
        auto found = manager.GetMessages().find(user);
        if (found != manager.GetMessages().end())
            for (const auto &message : found->second)
                texts.push_back(message.text);
        return texts;
    }
    static std::vector<std::string> Expected(const std::string &user, int first, int last, size_t size)
    {
        // Builds the texts that Messages(user, first, last, size) would have sent, for comparison
        // with StoredTexts.
        std::vector<std::string> texts;
        for (int i = first; i <= last; ++i)
            texts.push_back(Text(user, i, size));
        return texts;
    }
    void Message(const std::string &user, const std::string &text, bool isNew = true)
    {
        // Fires the same event a message from the server would; isNew false marks a message sent
        // while the user was offline.
        m.messaging->PrivateMessageReceived.Fire(user, text, isNew);
    }
    void Type(CPrivateChatView *view, const std::string &text)
    {
        view->Input()->setText(QString::fromStdString(text));
        // Sets the input's text and then delivers a Return key press to it, the same path as a
        // user pressing Enter.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(view->Input(), &enter);
    }
    std::string FileBytes(const std::string &name)
    {
        // Reads from the test's settings folder; a missing file gives an empty string.
        std::ifstream in(m.folder.path().toStdString() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Managers m;
    std::unique_ptr<PrivateChatViewManager> chats;
};

TEST_F(PrivateChatTest, ReceivedLinesTakeTheirFormsAndColours)
{
    // The user logs in first. The timestamp option is set per case, so each case shows one line
    // form.
    m.LogIn();
    struct Case {
        std::string text;
        bool isNew;
        bool timestamps;
        std::string line;
        uint32_t colour;
    } cases[] = {
        {"hello", true, true, "(9:05) [bob] hello", kBlack},
        {"hello", false, true, "(sent while offline) [bob] hello", kBlack},
        {"/me waves", true, false, "* bob waves", kGreen},
        {"/mewaves", true, false, "[bob] /mewaves", kBlack},
        {"<b>bold</b> &amp;", true, false, "[bob] <b>bold</b> &amp;", kBlack},
    };
    for (const Case &c : cases) {
        chats->SetTimestampMessages(c.timestamps);
        Message("bob", c.text, c.isNew);
        CPrivateChatView *view = chats->GetView("bob");
        ASSERT_NE(view, nullptr);
        ShownLine last = Lines(view->Output()).back();
        EXPECT_EQ(last.text, c.line);
        // Each of these lines is one run of a single colour, since none of them contains the
        // user's own name.
        ASSERT_EQ(last.parts.size(), 1u) << c.line;
        EXPECT_EQ(last.parts[0].second, c.colour) << c.line;
    }
    // Five messages from bob leave just one window open.
    EXPECT_EQ(chats->GetOpenChats(), std::list<std::string>{"bob"}) << "one window for every message of a user";
}

TEST_F(PrivateChatTest, OwnNameInAnotherLineIsMarkedButNotInTheOwnPrefix)
{
    m.LogIn();
    chats->SetTimestampMessages(false);
    // The logged-in user is alice, and her name is matched regardless of case: "ALICE" splits the
    // received line into three parts, with the name as the middle one in kOwnName.
    Message("bob", "hi ALICE, how are you");
    CPrivateChatView *view = chats->GetView("bob");
    Type(view, "fine, alice is fine");
    std::vector<ShownLine> lines = Lines(view->Output());
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].parts.size(), 3u);
    EXPECT_EQ(lines[0].parts[1], std::make_pair(std::string("ALICE"), CPrivateChatView::kOwnName));
    EXPECT_EQ(lines[1].text, "[alice] fine, alice is fine");
    ASSERT_EQ(lines[1].parts.size(), 3u);
    // In her own line, "[alice]" stays inside the blue first part; only the "alice" in the typed
    // text is marked.
    EXPECT_EQ(lines[1].parts[0], std::make_pair(std::string("[alice] fine, "), kBlue));
    EXPECT_EQ(lines[1].parts[1].second, CPrivateChatView::kOwnName);
}

TEST_F(PrivateChatTest, EnterSendsTheTypedTextAndAFailedSendIsShownAndKept)
{
    // No login yet, so sends fail.
    chats->OpenChat("bob");
    CPrivateChatView *view = chats->GetView("bob");
    ASSERT_NE(view, nullptr);
    // Enter on an empty input adds no line, as the single line expected below shows.
    Type(view, "");
    Type(view, "are you there");
    EXPECT_TRUE(m.sent.empty()) << "nothing goes out while offline";
    // A failed send is shown with its text, and nothing goes out.
    EXPECT_EQ(Texts(view->Output()), std::vector<std::string>{"Could not send: are you there"});

    m.LogIn();
    Type(view, "/me knocks");
    // The text is sent and shown untrimmed, so the leading space appears after "[alice] ".
    Type(view, " spaced ");
    ASSERT_EQ(m.sent.size(), 2u);
    EXPECT_EQ(m.sent[0].first, MessagingManager::SM_MESSAGE_USER);
    // The payload of the second send is the other user's name followed by the typed text.
    EXPECT_EQ(m.sent[1].second, Str("bob") + Str(" spaced "));
    EXPECT_EQ(Texts(view->Output()),
              (std::vector<std::string>{"Could not send: are you there", "* alice knocks", "[alice]  spaced "}));
    EXPECT_TRUE(view->Input()->text().isEmpty());
    // The failed send, the action and the spaced text make the three stored messages.
    ASSERT_EQ(chats->GetMessages().at("bob").size(), 3u) << "a failed send is recorded too";
}

TEST_F(PrivateChatTest, StatusWordAndIgnoreNoticesFollowTheOtherUserOnly)
{
    chats->OpenChat("bob");
    CPrivateChatView *view = chats->GetView("bob");
    auto *status = view->findChild<QLabel *>("statusLabel");
    ASSERT_NE(status, nullptr);
    // A fresh window shows "Offline" until a status for its user arrives.
    EXPECT_EQ(status->text(), "Offline");
    EXPECT_EQ(view->findChild<QLabel *>("userLabel")->text(), "bob");
    view->OnUserStatus("bob", US_AWAY);
    EXPECT_EQ(status->text(), "Away");
    // An unknown status value leaves the last shown word, "Away", unchanged.
    view->OnUserStatus("bob", static_cast<UserStatus>(7));
    EXPECT_EQ(status->text(), "Away");

    // The ignore from carol adds nothing to bob's window, so only bob's two notices appear.
    m.ignores->IgnoredByUser.Fire("carol");
    m.ignores->IgnoredByUser.Fire("bob");
    m.ignores->UnignoredByUser.Fire("bob");
    std::vector<ShownLine> lines = Lines(view->Output());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "* User bob has ignored you.");
    EXPECT_EQ(lines[0].parts[0].second, CPrivateChatView::kNotice);
    EXPECT_EQ(lines[1].text, "* User bob has unignored you.");
    EXPECT_TRUE(chats->GetMessages().empty()) << "notices are not part of the conversation";
}

TEST_F(PrivateChatTest, RightClickShowsTheUserMenuForTheOtherUser)
{
    m.LogIn();
    // The context menu object must exist when the right click arrives; afterwards it reports which
    // user it acted for.
    CUserContextMenu users;
    chats->OpenChat("bob");
    chats->OpenChat("carol");
    CPrivateChatView *view = chats->GetView("bob");
    // Gives the conversation a real size, so that the point (20, 20) lies inside it.
    view->resize(400, 300);
    // Over the conversation: the request reaches the window, which shows
    // the user menu; its command acts on bob.
    m.driver.menuChoices.push_back(CUserContextMenu::ID_IGNORE);
    const QPoint inside(20, 20);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inside, view->Output()->mapToGlobal(inside));
    QApplication::sendEvent(view->Output(), &request);
    EXPECT_EQ(users.GetUser(), "bob");
    EXPECT_TRUE(m.ignores->IsIgnored("bob"));
    // Only bob is ignored, even though carol also has a window open.
    EXPECT_FALSE(m.ignores->IsIgnored("carol"));
}

// The chat window closes while the dialog its user menu opened waits for
// the user (a dialog of the main window, not of the chat): the dialog ends
// as cancelled, and the window goes once the right click has been dealt
// with, not under it.
TEST_F(PrivateChatTest, AWindowClosedUnderWhatItsUserMenuOpenedGoesAfterwards)
{
    m.LogIn();
    CUserContextMenu users;
    chats->OpenChat("bob");
    CPrivateChatView *view = chats->GetView("bob");
    // A QPointer becomes null when the frame is deleted, which lets the test tell "hidden" from
    // "deleted".
    QPointer<ui::ChildFrame> frame = view->Frame();
    ASSERT_FALSE(frame.isNull());
    // The item is chosen; the dialog it opens is shown for real.
    struct ShowDialogs : ui::RecordingDriver {
        int AnswerDialog(QDialog *) override { return -1; }
    } driver;
    driver.menuChoices.push_back(CUserContextMenu::ID_GIVE_PRIVILEGES);
    ui::SetModalDriver(&driver);
    // The close runs once the event loop turns, which is inside the modal loop of the opened
    // dialog.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    // Reports whether the dialog's loop had to be forced to end instead of ending on its own.
    ui::LoopRescue rescue;
    // Cleared so that any send from giving privileges would show up below.
    m.sent.clear();

    const QPoint inside(20, 20);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inside, view->Output()->mapToGlobal(inside));
    QApplication::sendEvent(view->Output(), &request);
    // The test's own driver is put back before the checks, so later modal calls use it again.
    ui::SetModalDriver(&m.driver);

    EXPECT_FALSE(rescue.Rescued()) << "the dialog stayed open";
    EXPECT_TRUE(m.sent.empty()) << "the privileges were given";
    ASSERT_FALSE(frame.isNull()) << "deleted under the right click";
    EXPECT_FALSE(frame->isVisible());
    // Deletion was deferred; delivering the deferred deletes is what finally removes the frame and
    // the manager's view for bob.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(chats->GetView("bob"), nullptr);
}

TEST_F(PrivateChatTest, OpeningAgainOnlyFocusesAndClosingForgetsTheConversation)
{
    // No login is needed: a received message opens a window by itself.
    Message("bob", "first");
    CPrivateChatView *view = chats->GetView("bob");
    chats->OpenChat("bob");
    EXPECT_EQ(chats->GetView("bob"), view);
    EXPECT_EQ(chats->GetOpenChats(), std::list<std::string>{"bob"});

    view->Frame()->close();
    // Closing takes effect only after the pump runs; the window and bob's stored messages are then
    // both gone.
    m.RunPump();
    EXPECT_EQ(chats->GetView("bob"), nullptr);
    EXPECT_TRUE(chats->GetOpenChats().empty());
    EXPECT_TRUE(chats->GetMessages().empty());

    Message("bob", "second");
    ASSERT_NE(chats->GetView("bob"), nullptr);
    // Only "second" is shown, because the earlier conversation was dropped.
    EXPECT_EQ(Texts(chats->GetView("bob")->Output()).size(), 1u) << "a new window starts empty";
}

// A window can go without its close report, with its frame (as at the
// program's end); a later message opens a new one instead of using the old.
TEST_F(PrivateChatTest, WindowGoneWithoutItsCloseReportIsMadeAnew)
{
    chats->SetTimestampMessages(false);
    Message("bob", "first");
    delete chats->GetView("bob")->Frame();
    EXPECT_EQ(chats->GetView("bob"), nullptr);
    Message("bob", "second");
    ASSERT_NE(chats->GetView("bob"), nullptr);
    EXPECT_EQ(Texts(chats->GetView("bob")->Output()), std::vector<std::string>{"[bob] second"});
}

TEST_F(PrivateChatTest, StoredChatsAreReopenedOnceAtTheFirstLoginWithoutTimePrefixes)
{
    // Loads the stored files first; changes to the options are then saved.
    m.persistence->LoadAll();
    chats->SetReopenChats(true);
    Message("bob", "hi");
    chats->OpenChat("carol");
    m.LogIn();
    Type(chats->GetView("bob"), "hello bob");
    // Writes the conversations, including the failed-before-login state and the own line, to the
    // stored file.
    m.persistence->SaveAll();
    CloseAll();
    chats.reset();

    chats = std::make_unique<PrivateChatViewManager>();
    // The new manager reads the saved state under the manager's persistence key, but opens no
    // windows yet.
    ASSERT_TRUE(m.persistence->Load(PrivateChatViewManager::kPersistenceKey, chats.get()));
    EXPECT_TRUE(chats->GetReopenChats());
    EXPECT_EQ(chats->GetView("bob"), nullptr) << "nothing opens before the login";
    // Going offline and logging in again simulates the first login after the program starts.
    m.login->SetState(LS_OFFLINE);
    m.LogIn();
    ASSERT_NE(chats->GetView("bob"), nullptr);
    ASSERT_NE(chats->GetView("carol"), nullptr);
    // The replayed lines have no "(9:05)" prefix, even though the clock is set and the option is
    // on.
    EXPECT_EQ(Texts(chats->GetView("bob")->Output()), (std::vector<std::string>{"[bob] hi", "[alice] hello bob"}));
    EXPECT_TRUE(chats->GetTimestampMessages()) << "the option is back after the replay";

    m.login->SetState(LS_OFFLINE);
    m.LogIn();
    // The reopen happens once; a second login adds no lines.
    EXPECT_EQ(Texts(chats->GetView("bob")->Output()).size(), 2u) << "a second login replays nothing";
}

TEST_F(PrivateChatTest, TimestampOptionSavesOnlyOnChangeAndReopenAlways)
{
    m.persistence->LoadAll();
    const std::string path = m.folder.path().toStdString() + "/pchat.cfg";
    chats->SetTimestampMessages(true);
    // Setting the option to its current value writes nothing, so no file exists yet.
    EXPECT_FALSE(std::ifstream(path).good());
    chats->SetReopenChats(false);
    // The file holds the timestamp flag byte, the number of open chats, the number of
    // conversations (both zero here) and, last, the reopen flag byte.
    EXPECT_EQ(FileBytes("pchat.cfg"), std::string("\1") + U32(0) + U32(0) + std::string("\0", 1));
    chats->SetTimestampMessages(false);
    // Turning timestamps off rewrites the file with a zero first byte.
    EXPECT_EQ(FileBytes("pchat.cfg").substr(0, 1), std::string("\0", 1));
}

TEST_F(PrivateChatTest, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    // ann's conversation: a count of one, then one message made of a flag byte of zero and the
    // text "hey".
    std::string good = Str("ann") + U32(1) + std::string("\0", 1) + Str("hey");
    std::string bytes =
        std::string("\0", 1) + U32(2) + Str("ann") + Str("zed") + U32(2) + good + Str("zed") + U32(0x20001);
    MemStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    // The read fails, yet everything read before the damage is kept: the flag, both open chats and
    // ann's message.
    EXPECT_FALSE(chats->ReadFrom(in));
    EXPECT_FALSE(chats->GetTimestampMessages());
    EXPECT_EQ(chats->GetOpenChats(), (std::list<std::string>{"ann", "zed"}));
    ASSERT_EQ(chats->GetMessages().size(), 1u);
    EXPECT_EQ(chats->GetMessages().at("ann").front().text, "hey");
    // The reopen byte at the end is never reached, so the option stays off.
    EXPECT_FALSE(chats->GetReopenChats());
}

TEST_F(PrivateChatTest, EachConversationKeepsItsNewestMessagesWithinCountAndBytes)
{
    m.LogIn();
    const struct {
        std::string user;
        int sent;
        size_t size;
        int kept;
    } cases[] = {
        {"bob", int(PrivateChatViewManager::kMaxMessagesPerUser) + 10, 20,
         int(PrivateChatViewManager::kMaxMessagesPerUser)},
        {"carol", 80, 30000, int(PrivateChatViewManager::kMaxBytesPerUser / 30000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Messages 0 to sent-2 arrive from the user, and message sent-1 is typed, so the newest
        // stored one is the user's own.
        Messages(c.user, 0, c.sent - 2, c.size);
        Type(chats->GetView(c.user), Text(c.user, c.sent - 1, c.size));
        EXPECT_EQ(StoredTexts(*chats, c.user), Expected(c.user, c.sent - c.kept, c.sent - 1, c.size));
        EXPECT_TRUE(chats->GetMessages().at(c.user).back().isOwn);
    }
    // What is written is what is kept.
    MemStream out;
    ASSERT_TRUE(chats->WriteTo(out));
    // The written size stays below the stored text bytes plus 64 per message, so the write adds
    // only bounded framing.
    EXPECT_LT(out.GetSize(), chats->ByteCount() + 64 * chats->MessageCount());
    MemStream in(out.GetData(), out.GetSize());
    PrivateChatViewManager reader;
    ASSERT_TRUE(reader.ReadFrom(in));
    EXPECT_EQ(reader.GetMessages().at("bob").size(), PrivateChatViewManager::kMaxMessagesPerUser);
    // Reading back gives the same kept messages: bob's at the count limit, carol's text for text.
    EXPECT_EQ(StoredTexts(reader, "carol"), StoredTexts(*chats, "carol"));
}

TEST_F(PrivateChatTest, OverallBoundTakesTheOldestMessagesOfAnyConversationFirst)
{
    // A first conversation, then ten others up to the bound, then one more
    // message.
    Messages("first", 0, 499, 20);
    for (int u = 1; u <= 10; ++u)
        Messages("user" + std::to_string(u), 0, 449, 20);
    // 500 + 10 × 450 = 5000 messages, which the assertion checks is exactly the overall bound.
    ASSERT_EQ(chats->MessageCount(), PrivateChatViewManager::kMaxMessages);
    Messages("late", 0, 0, 20);
    EXPECT_EQ(chats->MessageCount(), PrivateChatViewManager::kMaxMessages);
    // One more message from "late" removes the oldest message overall, which is first's message 0,
    // and leaves the others untouched.
    EXPECT_EQ(StoredTexts(*chats, "first"), Expected("first", 1, 499, 20));
    EXPECT_EQ(StoredTexts(*chats, "user10"), Expected("user10", 0, 449, 20));
    EXPECT_EQ(StoredTexts(*chats, "late"), Expected("late", 0, 0, 20));

    // A closed window's messages no longer count: the next message takes
    // nothing from the others.
    chats->GetView("user1")->Frame()->close();
    m.RunPump();
    // Closing user1 drops its 450 messages from the count, which frees room below the bound.
    EXPECT_EQ(chats->MessageCount(), PrivateChatViewManager::kMaxMessages - 450);
    Messages("later", 0, 0, 20);
    // So "later" fits without removing anything, and first keeps messages 1 to 499.
    EXPECT_EQ(StoredTexts(*chats, "first"), Expected("first", 1, 499, 20));
}

// A "pchat" written before the bounds: each conversation keeps its newest
// messages, and so many conversations that together they pass an overall
// bound each give up their oldest, alike.
TEST_F(PrivateChatTest, StoredConversationsAreReadWithinTheBounds)
{
    const struct {
        const char *name;
        int users;
        int stored; // the first user: 100 more
        size_t size;
        size_t total;
        int keptAtLeast;
    } cases[] = {
        {"by count", 12, 500, 20, PrivateChatViewManager::kMaxMessages, 416},
        {"by bytes", 9, 64, 32 * 1024, PrivateChatViewManager::kMaxBytes, 56},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string conversations;
        std::vector<std::string> users;
        for (int u = 0; u < c.users; ++u) {
            const std::string user = "user" + std::to_string(10 + u);
            const int stored = c.stored + (u == 0 ? 100 : 0);
            conversations += Str(user) + U32(uint32_t(stored));
            for (int i = 0; i < stored; ++i)
                conversations += std::string(1, char(i % 2)) + Str(Text(user, i, c.size));
            users.push_back(user);
        }
        const std::string bytes =
            std::string("\1") + U32(0) + U32(uint32_t(c.users)) + conversations + std::string("\1");
        PrivateChatViewManager reader;
        MemStream file(bytes.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_TRUE(reader.ReadFrom(file));
        EXPECT_TRUE(reader.GetReopenChats());
        // The count case is checked against the message count and the byte case against the byte
        // count; the total read must equal the bound exactly.
        EXPECT_EQ(c.size == 20 ? reader.MessageCount() : reader.ByteCount(), c.total);
        for (size_t u = 0; u < users.size(); ++u) {
            const std::vector<std::string> texts = StoredTexts(reader, users[u]);
            const int newest = c.stored - 1 + (u == 0 ? 100 : 0);
            ASSERT_GE(texts.size(), size_t(c.keptAtLeast)) << users[u];
            ASSERT_LE(texts.size(), size_t(c.keptAtLeast + 1)) << users[u];
            // The messages kept for each user are its newest ones, contiguous and in order,
            // including the first user's 100 extra.
            EXPECT_EQ(texts, Expected(users[u], newest + 1 - int(texts.size()), newest, c.size)) << users[u];
        }
    }
}

TEST_F(PrivateChatTest, OverlongTextsAreKeptAsTheyCanBeReadBack)
{
    m.LogIn();
    // The received text is longer than kMaxStreamLength, and only kMaxStreamLength characters of
    // it are stored.
    Message("bob", std::string(kMaxStreamLength + 10, 'x'));
    chats->SetReopenChats(true);
    EXPECT_EQ(chats->GetMessages().at("bob").back().text.size(), kMaxStreamLength);

    MemStream out;
    ASSERT_TRUE(chats->WriteTo(out));
    MemStream in(out.GetData(), out.GetSize());
    PrivateChatViewManager reader;
    // Since the stored text fits the stream limit, the write reads back successfully, with the
    // same length and the reopen option intact.
    ASSERT_TRUE(reader.ReadFrom(in));
    EXPECT_TRUE(reader.GetReopenChats());
    EXPECT_EQ(reader.GetMessages().at("bob").back().text.size(), kMaxStreamLength);
}

} // namespace
