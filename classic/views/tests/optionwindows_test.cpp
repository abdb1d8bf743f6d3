// The option and list windows of the main menu and their small dialogs:
// the ignore list mirrors the ignore manager and unignores through the
// pump; the distributed searches keep the newest 999 lines; a global user
// list from the server opens a window of its own; message-all, the
// privileges report and the personal info hand exactly what was entered to
// their managers, and a report is said to be sent only when it was; the
// tips, the folder dialog's start, the picture window and the update offer.
#include "classic/sharing/tests/sharingtestsupport.h"
#include "classic/social/tests/socialtestsupport.h"
#include "classic/views/tests/chattestsupport.h"

#include "classic/network/peerconnector.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/shell/browserview.h"
#include "classic/shell/clientupdater.h"
#include "classic/shell/dialogs.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/plainwebpage.h"
#include "classic/shell/reportinfodialog.h"
#include "classic/shell/systemtray.h"
#include "classic/social/userinfomanager.h"
#include "classic/uikit/folderdialog.h"
#include "classic/uikit/picturewindow.h"
#include "classic/uikit/textscroller.h"
#include "classic/uikit/weblinks.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/chatroomview.h"
#include "classic/views/downloadbanlistdialog.h"
#include "classic/views/generaloptionsdialog.h"
#include "classic/views/globaluserlistview.h"
#include "classic/views/ignorelistdialog.h"
#include "classic/views/messagealldialog.h"
#include "classic/views/searchlogdialog.h"
#include "classic/views/settickerdialog.h"
#include "classic/views/setuserinfodialog.h"
#include "classic/views/tipsdialog.h"
#include "classic/views/userlistctrl.h"

#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtEndian>

using namespace chattest;

namespace {

// Collects the text of the given column for every top-level row, in display order.
std::vector<std::string> TreeRows(const QTreeWidget *list, int column = 0)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(column).toStdString());
    return rows;
}

// Sends only a key press, no release, and delivers it at once.
void PressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

template <class T>
bool Deleted(const QPointer<T> &window)
{
    // Windows that delete themselves on close do so through deferred deletion. Flushing those
    // events first lets the QPointer tell whether the window really went.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

class OptionsMenuDriver : public ui::RecordingDriver {
public:
    // Records whether the first action and every action were enabled before RecordingDriver picks
    // the queued choice.
    int AnswerMenu(QMenu *menu) override
    {
        itemEnabled.push_back(menu->actions().front()->isEnabled());
        std::vector<bool> all;
        for (QAction *action : menu->actions())
            all.push_back(action->isEnabled());
        menus.push_back(all);
        return RecordingDriver::AnswerMenu(menu);
    }
    std::vector<bool> itemEnabled;
    std::vector<std::vector<bool>> menus;
};

// ---- ignore list

class IgnoreListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetModalDriver(&driver);
        // Two users are ignored before the dialog exists, so Initialize has to load the existing
        // list.
        m.ignores->Ignore("zed");
        m.ignores->Ignore("bob");
        dialog = std::make_unique<CIgnoreListDialog>();
        dialog->Initialize();
    }
    void TearDown() override
    {
        dialog.reset();
        // The shared driver is restored before the dialog's own driver goes out of scope.
        ui::SetModalDriver(&m.driver);
    }

    Managers m;
    OptionsMenuDriver driver;
    std::unique_ptr<CIgnoreListDialog> dialog;
};

TEST_F(IgnoreListTest, TheListFollowsTheManagerSortedAndWithoutDuplicates)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ignore List"));
    // Added as zed then bob, shown sorted as bob, zed.
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"bob", "zed"}));
    m.ignores->Ignore("carol");
    // Ignoring carol twice still gives one row. Unignoring "nobody" below changes nothing.
    m.ignores->Ignore("carol");
    m.ignores->Ignore("al");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"al", "bob", "carol", "zed"}));
    m.ignores->Unignore("bob");
    m.ignores->Unignore("nobody");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"al", "carol", "zed"}));

    // Closing only hides it; it goes on following the manager.
    dialog->show();
    // close only hides the dialog; it stays subscribed to the manager.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    m.ignores->Ignore("dan");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"al", "carol", "dan", "zed"}));
}

TEST_F(IgnoreListTest, UnignoreIsPostedForEverySelectedRowAndEachRowGoesWhenItRuns)
{
    // With carol added, the rows are bob, carol and zed, in that order.
    m.ignores->Ignore("carol");
    // Nothing selected: the item is grey and nothing happens.
    driver.menuChoices.push_back(CIgnoreListDialog::ID_UNIGNORE);
    dialog->ShowContextMenu(QPoint(5, 5));
    ASSERT_EQ(driver.itemEnabled, std::vector<bool>{false});
    m.RunPump();
    EXPECT_EQ(m.ignores->GetIgnoredUsers().size(), 3u);

    // Rows 0 and 2 are bob and zed, so only carol should remain.
    dialog->List()->topLevelItem(0)->setSelected(true); // bob
    dialog->List()->topLevelItem(2)->setSelected(true); // zed
    driver.menuChoices.push_back(CIgnoreListDialog::ID_UNIGNORE);
    dialog->ShowContextMenu(QPoint(5, 5));
    EXPECT_TRUE(driver.itemEnabled.back());
    // Posted, not run while the selection is walked.
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"bob", "carol", "zed"}));
    EXPECT_TRUE(m.ignores->IsIgnored("bob"));
    // The pump runs the two posted unignores; only then do the rows and the manager change.
    m.RunPump();
    EXPECT_EQ(TreeRows(dialog->List()), std::vector<std::string>{"carol"});
    EXPECT_EQ(m.ignores->GetIgnoredUsers(), std::set<std::string>{"carol"});
}

// ---- download ban list

class DownloadBanListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetModalDriver(&driver);
        // The bans are made before the dialog, so Populate has to load them.
        bans.Ban("zed");
        bans.Ban("bob");
        dialog = std::make_unique<CDownloadBanListDialog>();
        dialog->Populate();
    }
    void TearDown() override
    {
        dialog.reset();
        ui::SetModalDriver(&m.driver);
    }

    Managers m;
    DownloadBanManager bans;
    OptionsMenuDriver driver;
    std::unique_ptr<CDownloadBanListDialog> dialog;
};

TEST_F(DownloadBanListTest, TheListFollowsTheBansSortedOneRowPerNameAndFillsTheWindow)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Download Ban List"));
    EXPECT_EQ(dialog->List()->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(dialog->List()->columnWidth(0), 150);
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"bob", "zed"}));
    bans.Ban("carol");
    bans.Ban("carol");
    // Names differ by letter case, so "Bob" gets its own row, and the expected order puts it
    // before "bob".
    bans.Ban("Bob");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"Bob", "bob", "carol", "zed"}))
        << "one row per name, letter case kept apart";
    bans.Unban("bob");
    bans.Unban("nobody");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"Bob", "carol", "zed"}));

    dialog->show();
    dialog->resize(260, 330);
    // After a resize, the list takes the dialog's whole area.
    EXPECT_EQ(dialog->List()->geometry(), QRect(0, 0, 260, 330));
    // Closing and Escape only hide it; it goes on following the manager.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    // Escape also only hides; the ban that follows still reaches the list.
    PressKey(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    bans.Ban("dan");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"Bob", "carol", "dan", "zed"}));
}

TEST_F(DownloadBanListTest, UnbanIsPostedForEverySelectedRowAndEachRowGoesWhenItRuns)
{
    // With carol added, rows 0 to 2 are bob, carol and zed.
    bans.Ban("carol");
    // Nothing selected: the item is grey and nothing happens.
    driver.menuChoices.push_back(CDownloadBanListDialog::ID_UNBAN);
    dialog->ShowContextMenu(QPoint(5, 5));
    ASSERT_EQ(driver.itemEnabled, std::vector<bool>{false});
    m.RunPump();
    EXPECT_EQ(bans.GetBannedUsers().size(), 3u);

    // Three selected rows: all three go.
    for (int row = 0; row < 3; ++row)
        dialog->List()->topLevelItem(row)->setSelected(true);
    driver.menuChoices.push_back(CDownloadBanListDialog::ID_UNBAN);
    // Emitting the signal directly takes the same path as a right click on the list.
    dialog->List()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(driver.itemEnabled.back());
    // Posted, not run while the selection is walked.
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"bob", "carol", "zed"}));
    EXPECT_TRUE(bans.IsBanned("bob"));
    // The pump runs all three posted unbans, emptying both the list and the manager.
    m.RunPump();
    EXPECT_TRUE(TreeRows(dialog->List()).empty());
    EXPECT_TRUE(bans.GetBannedUsers().empty());
}

// ---- distributed searches

TEST(SearchLogTest, KeepsTheNewest999AtTheTopAndOnlyHides)
{
    Managers m;
    SearchManager searches(sharingtest::SearchServices());
    CSearchLogDialog dialog;
    dialog.Initialize();
    // 1000 searches and an empty one. The empty one is not listed, since term 1000 stays on top.
    // The oldest, term 1, is dropped, leaving term 1000 down to term 2.
    for (int i = 1; i <= 1000; ++i)
        searches.DistributedSearchReceived.Fire("term " + std::to_string(i));
    searches.DistributedSearchReceived.Fire("");
    ASSERT_EQ(dialog.List()->count(), 999);
    EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("term 1000"));
    EXPECT_EQ(dialog.List()->item(998)->text(), QStringLiteral("term 2"));
    // One more pushes term 2 out, so the bottom row becomes term 3.
    searches.DistributedSearchReceived.Fire("term 1001");
    EXPECT_EQ(dialog.List()->count(), 999);
    EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("term 1001"));
    EXPECT_EQ(dialog.List()->item(998)->text(), QStringLiteral("term 3"));

    // The close box, OK and Escape hide it with its lines intact.
    for (int way = 0; way < 3; ++way) {
        dialog.show();
        ASSERT_TRUE(dialog.isVisible());
        if (way == 0)
            dialog.close();
        else if (way == 1)
            dialog.findChild<QPushButton *>("okButton")->click();
        else
            PressKey(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_EQ(dialog.List()->count(), 999);
    }
}

// ---- global user list

TEST(GlobalUserListTest, EveryListFromTheServerOpensAWindowOfItsOwn)
{
    Managers m;
    ChatroomUIManager roomWindows;
    // The duplicate "amy" gives one row, and the names come out sorted.
    m.statuses->GlobalUserListReceived.Fire({"zoe", "amy", "bob", "amy"});
    CGlobalUserListView *first = CGlobalUserListView::GetNewest();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "Global User List");
    EXPECT_EQ(first->List()->RowNames(), (std::vector<std::string>{"amy", "bob", "zoe"}));
    m.statuses->GlobalUserListReceived.Fire({"carl"});
    CGlobalUserListView *second = CGlobalUserListView::GetNewest();
    // The second list opens a new window, and the first window's rows stay as they were.
    ASSERT_NE(second, first);
    EXPECT_EQ(second->List()->RowNames(), std::vector<std::string>{"carl"});
    EXPECT_EQ(first->List()->RowNames(), (std::vector<std::string>{"amy", "bob", "zoe"}));
    // Deleting the frame window of each view closes it.
    delete second->window();
    delete first->window();
}

// ---- message all downloading users

TEST(MessageAllTest, TheTextGoesOnceToEveryUserDownloadingFromUs)
{
    Managers m;
    m.LogIn();
    QueueManager::Services services = sharingtest::QueueServices();
    services.sendPrivateMessage = [&m](const std::string &user, const std::string &text) {
        return m.messaging->SendPrivateMessage(user, text);
    };
    QueueManager queue(services);
    queue.SetProcessingEnabled(false);
    struct Row {
        TransferDirection direction;
        const char *user;
        QueueEntryState state;
    };
    // Seven rows. Expected recipients are amy, eve and zed, sorted, each once. Bob awaiting the
    // user, cy finished and dee's download get nothing, and amy's two rows give one message.
    const Row rows[] = {{TD_UPLOAD, "zed", QES_TRANSFERRING}, {TD_UPLOAD, "amy", QES_LOCALLY_QUEUED},
                        {TD_UPLOAD, "amy", QES_FAILED},       {TD_UPLOAD, "bob", QES_AWAITING_USER},
                        {TD_UPLOAD, "cy", QES_FINISHED},      {TD_DOWNLOAD, "dee", QES_TRANSFERRING},
                        {TD_UPLOAD, "eve", QES_REMOTE_REASON}};
    int file = 0;
    for (const Row &row : rows) {
        auto *entry = new QueueEntry(row.direction, row.user, "c:\\f" + std::to_string(file++));
        entry->SetState(row.state);
        queue.AddEntry(entry);
    }
    // Clears what the login sent, so only the dialog's messages are compared.
    m.sent.clear();

    QPointer<QWidget> empty = new CMessageAllDownloadingUsersDialog;
    empty->show();
    // Sending an empty text closes and deletes the window without sending anything.
    empty->findChild<QPushButton *>("sendButton")->click();
    EXPECT_TRUE(Deleted(empty));
    EXPECT_TRUE(m.sent.empty());

    QPointer<QWidget> dialog = new CMessageAllDownloadingUsersDialog;
    dialog->show();
    auto *text = dialog->findChild<QPlainTextEdit *>("messageText");
    text->setPlainText(QString::fromUtf8("Back in 5 min, caf\xc3\xa9"));
    // Enter in the text sends.
    PressKey(text, Qt::Key_Return);
    EXPECT_TRUE(Deleted(dialog));
    const std::string message = "Back in 5 min, caf\xc3\xa9";
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {22u, Str("amy") + Str(message)}, {22u, Str("eve") + Str(message)}, {22u, Str("zed") + Str(message)}};
    EXPECT_EQ(m.sent, expected);
}

// ---- privileges and the report

class PrivilegesTest : public ::testing::Test {
protected:
    CReportInfoDialog *OpenReport()
    {
        dialog = new CReportInfoDialog;
        dialog->show();
        return dialog.data();
    }
    // Picks one of the report's radio answers by object name.
    void Answer(const char *button) { dialog->findChild<QRadioButton *>(button)->click(); }
    void Send() { dialog->findChild<QPushButton *>("sendButton")->click(); }

    Managers m;
    QPointer<CReportInfoDialog> dialog;
};

TEST_F(PrivilegesTest, TheStatusTextAndItsReportButton)
{
    // A frame without Create; tray availability is set for the test and restored to -1 at the end.
    CSystemTray::SetAvailableForTests(0);
    m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    auto frame = std::make_unique<CMainFrame>();
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i) {
        // Two fillers catch the status text of the two dialogs that follow.
        m.driver.dialogFillers.push_back([&texts](QDialog *shown) {
            texts.push_back(shown->findChild<QLineEdit *>("privilegesText")->text().toStdString());
        });
        m.driver.dialogResults.push_back(QDialog::Accepted);
    }
    // 129600 seconds divided by 86400 is 1.5, giving "about 1.5 days"; 0 gives "You are not
    // privileged."
    frame->OnPrivilegesTimeLeft(129600);
    frame->OnPrivilegesTimeLeft(0);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"You have about 1.5 days of privileges left.", "You are not privileged."}));

    CPrivilegesStatusDialog status(QStringLiteral("You are not privileged."));
    auto *report = status.findChild<QPushButton *>("reportButton");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text(), QStringLiteral("Report privileges problem!"));
    report->click();
    // The report button opens the Report Info dialog as a child of the frame, found there by its
    // object name.
    QPointer<QWidget> opened = frame->findChild<QDialog *>("reportInfoDialog");
    ASSERT_FALSE(opened.isNull());
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Report Info"));
    delete opened.data();
    frame.reset();
    CSystemTray::SetAvailableForTests(-1);
}

TEST_F(PrivilegesTest, TheReportTextFollowsTheAnswers)
{
    using R = CReportInfoDialog;
    struct Case {
        int supplied, same, webPage;
        const char *text;
    };
    // Each sentence ends with ". ". Only a Yes to the first answer brings in the "same name"
    // sentence, and an unanswered first question gives its own sentence alone.
    const Case cases[] = {
        {R::kUnanswered, R::kYes, R::kYes, "Did not specify whether username was supplied in donation. "},
        {R::kNo, R::kYes, R::kNo, "Username was NOT supplied in donation. "},
        {R::kYes, R::kUnanswered, R::kUnanswered, "Username was supplied in donation. "},
        {R::kYes, R::kYes, R::kNo,
         "Username was supplied in donation. It was exactly the same as the one used currently. The username was "
         "not supplied through the Marlpine webpage. "},
        {R::kYes, R::kNo, R::kYes,
         "Username was supplied in donation. It was not the same as the one used currently. The marlpine webpage "
         "was used to donate, and a username was supplied therein. "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(R::ComposeReport("T-1", c.supplied, c.same, c.webPage),
                  std::string("Privileges problem report: Transaction ID: T-1. ") + c.text);
    }
}

TEST_F(PrivilegesTest, AReportIsSaidToBeSentOnlyWhenItWas)
{
    // Offline: nothing is sent and the window stays.
    OpenReport();
    EXPECT_EQ(dialog->findChild<QLabel *>("currentUserName")->text(), QStringLiteral("alice"));
    dialog->findChild<QLineEdit *>("transactionId")->setText("9XK");
    Send();
    m.LogIn();
    // No transaction id.
    dialog->findChild<QLineEdit *>("transactionId")->clear();
    // An empty transaction id gives the "ID is required" box, and no code 22 message goes out.
    Send();
    EXPECT_FALSE(Deleted(dialog));
    EXPECT_TRUE(m.sent.empty() || m.sent.back().first != 22u);

    // The server connection refuses the message: the user is told, the
    // window keeps what was entered.
    dialog->findChild<QLineEdit *>("transactionId")->setText("9XK");
    Answer("suppliedYes");
    Answer("sameNo");
    Answer("webPageYes");
    // A hook that refuses every send stands for the server connection failing. The previous hook
    // is restored right after, so the last send is recorded in m.sent again.
    social::ServerSendHook recording = social::SetServerSendHook([](uint32_t, const MemStream &) { return false; });
    Send();
    social::SetServerSendHook(recording);
    // The failed send keeps the window open with the entered id.
    EXPECT_FALSE(Deleted(dialog));
    EXPECT_EQ(dialog->findChild<QLineEdit *>("transactionId")->text(), QStringLiteral("9XK"));

    m.sent.clear();
    Send();
    EXPECT_TRUE(Deleted(dialog));
    const std::string report = "Privileges problem report: Transaction ID: 9XK. Username was supplied in donation. "
                               "It was not the same as the one used currently. The marlpine webpage was used to "
                               "donate, and a username was supplied therein. ";
    ASSERT_EQ(m.sent.size(), 1u);
    EXPECT_EQ(m.sent[0], std::make_pair(22u, Str(CReportInfoDialog::kAdminAccount) + Str(report)));
    // The four boxes in order: offline, empty id, refused send, success.
    EXPECT_EQ(m.driver.boxes,
              (std::vector<std::string>{
                  "Please make sure your client is first connected before you try to send this report.",
                  "Your payment transaction ID is required to complete this procedure.",
                  "Your report could not be sent. Please make sure your client is connected and try again.",
                  "Your report has been sent! You will be contacted by a system administrator in due order. Thanks!"}));
}

// ---- personal info

TEST(PersonalInfoTest, TheDescriptionIsStoredAndAPictureOnlyWhenOneFits)
{
    Managers m;
    socialtest::StubUploadQueue uploadQueue;
    UserInfoManager infos(uploadQueue);
    infos.SetDescription("old words");
    // A 4x3 picture, small enough to be accepted.
    const QString small = m.folder.filePath("me.png");
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(small));
    }
    const QString huge = m.folder.filePath("huge.jpg");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is made one byte larger than kMaxPictureBytes, with no real image in it.
        ASSERT_TRUE(file.resize(qint64(UserInfoManager::kMaxPictureBytes) + 1));
    }

    auto open = [] {
        QPointer<QWidget> dialog = new CSetUserInfoDialog;
        dialog->show();
        return dialog;
    };
    // Queues the answer to the file dialog the select button opens: that path chosen, then
    // accepted.
    auto choose = [&m](const QString &path) {
        m.driver.dialogFillers.push_back(
            [path](QDialog *files) { static_cast<QFileDialog *>(files)->selectFile(path); });
        m.driver.dialogResults.push_back(QDialog::Accepted);
    };

    // No picture chosen: the description alone.
    QPointer<QWidget> dialog = open();
    auto *description = dialog->findChild<QPlainTextEdit *>("description");
    EXPECT_EQ(description->toPlainText(), QStringLiteral("old words"));
    description->setPlainText("line one\nline two");
    dialog->findChild<QPushButton *>("okButton")->click();
    // OK stores the description; with no file chosen, no picture is stored.
    EXPECT_TRUE(Deleted(dialog));
    EXPECT_EQ(infos.GetDescription(), "line one\nline two");
    EXPECT_FALSE(infos.HasPicture());

    dialog = open();
    choose(small);
    dialog->findChild<QPushButton *>("selectButton")->click();
    EXPECT_EQ(dialog->findChild<QLineEdit *>("pictureFile")->text(), small);
    dialog->findChild<QPushButton *>("okButton")->click();
    EXPECT_TRUE(Deleted(dialog));
    ASSERT_TRUE(infos.HasPicture());
    const size_t pictureSize = infos.GetPicture().size();

    // Too large to reach anyone: refused before it is read, nothing stored.
    dialog = open();
    choose(huge);
    dialog->findChild<QPushButton *>("selectButton")->click();
    dialog->findChild<QPlainTextEdit *>("description")->setPlainText("new");
    dialog->findChild<QPushButton *>("okButton")->click();
    // Refused: the window stays open, and neither the picture nor the new description is stored.
    EXPECT_FALSE(Deleted(dialog));
    ASSERT_EQ(m.driver.boxes.size(), 1u);
    EXPECT_EQ(m.driver.boxes[0].rfind("This picture is too large.", 0), 0u);
    EXPECT_EQ(infos.GetPicture().size(), pictureSize);
    EXPECT_EQ(infos.GetDescription(), "line one\nline two");
    dialog->findChild<QPushButton *>("cancelButton")->click();
    EXPECT_TRUE(Deleted(dialog));
}

// ---- tips, folder dialog, picture window, update offer

TEST(SmallWindowsTest, TipsTextAndWindow)
{
    const QString text = CTipsDialog::TipsText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Here is a list of tips that can make using your Marlpine client easier "
                                               "and more effective. You can always read this later by selecting "
                                               "\"Tips\" from the Help menu.\r\n\r\n* ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nHave a great time!")));
    // Eight "\r\n\r\n* " separators mean eight bulleted tips.
    EXPECT_EQ(text.count(QStringLiteral("\r\n\r\n* ")), 8);
    EXPECT_TRUE(text.contains(QStringLiteral("Share 'em if you have 'em.")));

    CTipsDialog tips;
    tips.show();
    tips.findChild<QPushButton *>("okButton")->click();
    EXPECT_FALSE(tips.isVisible());
    tips.show();
    // The text box shows the tips with "\r\n" line ends turned into "\n".
    EXPECT_EQ(tips.Text()->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST(SmallWindowsTest, FolderDialogStartsInThePathsFolderWithTheModesTexts)
{
    // A trailing separator is removed; without one, the last part is dropped. A bare name gives an
    // empty start, and "/" stays "/".
    EXPECT_EQ(CFolderDialog::StartFolder("/home/me/music/"), QStringLiteral("/home/me/music"));
    EXPECT_EQ(CFolderDialog::StartFolder("/home/me/music"), QStringLiteral("/home/me"));
    EXPECT_EQ(CFolderDialog::StartFolder("c:\\music\\"), QStringLiteral("c:\\music"));
    EXPECT_EQ(CFolderDialog::StartFolder("music"), QString());
    EXPECT_EQ(CFolderDialog::StartFolder("/"), QStringLiteral("/"));
    // Mode 0 gives the "Open" texts and mode 1 the "Select" texts.
    CFolderDialog open(QStringLiteral("/tmp/"), 0);
    EXPECT_EQ(open.windowTitle(), QStringLiteral("Open Folder"));
    EXPECT_EQ(open.labelText(QFileDialog::Accept), QStringLiteral("Open"));
    EXPECT_EQ(open.labelText(QFileDialog::FileName), QStringLiteral("Folder name:"));
    CFolderDialog select(QStringLiteral("/tmp/"), 1);
    EXPECT_EQ(select.windowTitle(), QStringLiteral("Select Folder"));
    EXPECT_EQ(select.labelText(QFileDialog::Accept), QStringLiteral("Select"));
}

TEST(SmallWindowsTest, FolderDialogReturnsAFolderNeverAFile)
{
    Managers m;
    QDir(m.folder.path()).mkdir("sub");
    QFile file(m.folder.filePath("song.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const char *chosen : {"sub", "song.mp3"}) {
        CFolderDialog dialog(m.folder.path() + "/", 1);
        const QString path = m.folder.filePath(QString::fromLatin1(chosen));
        m.driver.dialogFillers.push_back(
            [path](QDialog *shown) { static_cast<QFileDialog *>(shown)->selectFile(path); });
        m.driver.dialogResults.push_back(QDialog::Accepted);
        ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
        // Choosing the sub folder returns it. Choosing a file returns the cleaned path of the
        // folder that holds it.
        EXPECT_EQ(dialog.m_folder, QString(chosen) == "sub" ? path : QDir::cleanPath(m.folder.path())) << chosen;
    }
}

TEST(SmallWindowsTest, PictureWindowFitsItselfOnceAndRefusesWhatItCannotShow)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    // Empty data and a PNG cut in half are both refused.
    EXPECT_FALSE(CPictureWindow(QByteArray()).IsValid());
    EXPECT_FALSE(CPictureWindow(png.left(png.size() / 2)).IsValid());
    QPointer<CPictureWindow> window = new CPictureWindow(png);
    ASSERT_TRUE(window->IsValid());
    // 100x100 before it is shown. On show it takes the picture's 40x30 size and moves to 200,200.
    EXPECT_EQ(window->size(), QSize(100, 100));
    window->show();
    EXPECT_EQ(window->size(), QSize(40, 30));
    EXPECT_EQ(window->geometry().topLeft(), QPoint(200, 200));
    window->close();
    EXPECT_TRUE(Deleted(window));
}

quint32 Crc32(const QByteArray &bytes)
{
    // Bitwise CRC-32 as PNG chunks need it, starting from all ones and inverted at the end. 0u -
    // (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of one-bit grey pixels, all black: a few bytes of header and a
// small zlib stream whatever its size.
QByteArray MonoPng(quint32 width, quint32 height)
{
    // PNG stores its integers big-endian.
    auto u32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        const QByteArray typed = type + data;
        // The length counts only the data, while the CRC covers the type and the data.
        return u32(quint32(data.size())) + typed + u32(Crc32(typed));
    };
    QByteArray header = u32(width) + u32(height);
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // depth 1, grey, no interlace
    // Each row is a filter byte of 0 followed by (width + 7) / 8 bytes of pixels. For width 8193
    // that is 1025 + 1 = 1026 bytes.
    const QByteArray row(int(1 + (width + 7) / 8), '\0');
    QByteArray raw;
    for (quint32 y = 0; y < height; ++y)
        raw += row;
    // The PNG signature, then the chunks. qCompress puts a 4-byte length before its zlib stream,
    // and mid(4) drops it, leaving the bare stream IDAT holds.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw, 9).mid(4)) +
           chunk("IEND", QByteArray());
}

// A peer's picture of a few kilobytes may announce any size; it is decoded
// only when the image it makes stays reasonable.
TEST(SmallWindowsTest, APictureIsDecodedOnlyWhenItsSizeIsReasonable)
{
    // 4000x4000, or 16,000,000 pixels, is decoded. 4200x4200, or 17,640,000 pixels, is not, and
    // neither is 8193x1, despite its tiny area.
    struct Case {
        quint32 width, height;
        bool shown;
    } cases[] = {
        {40, 30, true},      {4000, 4000, true}, // a camera's photo
        {4200, 4200, false}, {8000, 8000, false}, {8193, 1, false},
    };
    for (const Case &c : cases) {
        const QByteArray png = MonoPng(c.width, c.height);
        // Each case stays under 64 KiB, so the data size alone cannot be what refuses the large
        // ones.
        EXPECT_LT(png.size(), 64 * 1024) << c.width;
        EXPECT_EQ(CPictureWindow::Load(png).isNull(), !c.shown) << c.width << "x" << c.height;
    }
}

TEST(SmallWindowsTest, TheUpdateOfferNeverRunsAnythingAndOnlyOpensTheDownloadPage)
{
    // Compared with 156.1, the version the web address below also shows: the first number decides,
    // and the second only when the first is equal.
    EXPECT_FALSE(ClientUpdater::IsNewer(156, 1));
    EXPECT_FALSE(ClientUpdater::IsNewer(155, 9));
    EXPECT_TRUE(ClientUpdater::IsNewer(156, 2));
    EXPECT_TRUE(ClientUpdater::IsNewer(157, 0));

    Managers m;
    // The server's version lines: version, file, changes and a final field.
    m.login->ParseVersionInfo("157\r\nhost/files/update.exe\r\nFaster <b>search</b>\r\n0");
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:8");
    std::vector<std::string> opened;
    // Records the addresses instead of starting a browser.
    web::SetOpener([&opened](const QUrl &url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    ClientUpdater updater;
    QString shownChanges;
    m.driver.dialogFillers.push_back([&shownChanges](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update client?"));
        shownChanges = dialog->findChild<QTextEdit *>("changeList")->toPlainText();
    });
    m.driver.dialogResults.push_back(QDialog::Rejected);
    // Declined: the change list was shown as plain text, tags included, and nothing opened.
    EXPECT_FALSE(updater.OfferUpdate());
    EXPECT_EQ(shownChanges, QStringLiteral("Faster <b>search</b>"));
    EXPECT_TRUE(opened.empty());
    m.driver.dialogResults.push_back(QDialog::Accepted);
    // Accepted: only the download page on the configured host opens, and the call still returns
    // false.
    EXPECT_FALSE(updater.OfferUpdate());
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8/download/"});
    web::SetOpener(nullptr);
    qunsetenv("MARLPINE_WEB_HOST");
}

TEST(SmallWindowsTest, TheWebViewFollowsTheUserNameAndPortAndOpensThePageInTheBrowser)
{
    Managers m;
    PeerConnector peers;
    peers.SetConfiguredListenPort(2234);
    // The listen function grants the port asked for, so the configured 2234 is the one in the
    // address.
    peers.SetListenFunction([](uint16_t port) { return port; });
    peers.Start();
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:8");
    std::vector<std::string> opened;
    web::SetOpener([&opened](const QUrl &url) {
        opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        return true;
    });
    {
        CBrowserView view(std::make_unique<CPlainWebPage>(nullptr));
        auto *open = view.findChild<QPushButton *>("openInBrowser");
        EXPECT_FALSE(open->isEnabled());
        m.login->SetUserName("");
        m.login->SetState(LS_LOGGING_IN);
        // The address is rebuilt when the login state changes and carries the user name, the
        // version and the port.
        EXPECT_EQ(view.Address(), "http://127.0.0.1:8/userlogin.php?username=&version=156.1&port=2234");
        m.login->SetUserName("a b");
        m.login->SetState(LS_LOGGING_IN);
        m.login->SetState(LS_OFFLINE);
        // Going offline afterwards keeps the last address, with the space encoded as "+".
        EXPECT_EQ(view.Address(), "http://127.0.0.1:8/userlogin.php?username=a+b&version=156.1&port=2234");
        open->click();
        EXPECT_EQ(opened, std::vector<std::string>{view.Address()});
    }
    web::SetOpener(nullptr);
    qunsetenv("MARLPINE_WEB_HOST");
}

// ---- the room window's own ticker and menu

class RoomWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetModalDriver(&driver);
        m.LogIn("");
        m.rooms->JoinRoom("lobby");
        view = CChatroomView::LastCreated();
        ASSERT_NE(view, nullptr);
        // The join reply for lobby with two online members, alice and bob, and the same figures
        // for each.
        std::string body =
            Str("lobby") + U32(2) + Str("alice") + Str("bob") + U32(2) + U32(US_ONLINE) + U32(US_ONLINE) + U32(2);
        for (int i = 0; i < 2; ++i)
            body += U32(123456) + U32(0) + U32(0) + U32(98765) + U32(0);
        body += U32(2) + U32(0) + U32(0);
        m.Receive(ChatroomManager::SM_JOIN_ROOM, body);
        // Clears what the login and join sent, so each test sees only its own messages.
        m.sent.clear();
    }
    void TearDown() override
    {
        delete view->Frame();
        ui::SetModalDriver(&m.driver);
    }
    // Answers the next "Set Ticker" with the text and the mode's button.
    void SetTicker(const char *text, const char *mode, int result = QDialog::Accepted)
    {
        // Fills the ticker text, picks the mode's radio button and accepts, then runs the command.
        driver.dialogFillers.push_back([text, mode](QDialog *dialog) {
            dialog->findChild<QLineEdit *>("tickerText")->setText(QString::fromUtf8(text));
            dialog->findChild<QRadioButton *>(mode)->setChecked(true);
            dialog->accept();
        });
        driver.dialogResults.push_back(result);
        view->OnCommand(CChatroomView::ID_SET_TICKER);
    }

    Managers m;
    ChatroomUIManager roomWindows;
    OptionsMenuDriver driver;
    CChatroomView *view = nullptr;
};

TEST_F(RoomWindowTest, SetPersonalTickerAppliesTheChosenModeAndRefusesBadTexts)
{
    // 1025 characters is one over the limit of 1024. The result is Rejected, so the dialog ends
    // after the box.
    const std::string tooLong(1025, 'x');
    SetTicker(tooLong.c_str(), "justOnce", QDialog::Rejected);
    SetTicker("a [tag]", "justOnce", QDialog::Rejected);
    EXPECT_EQ(driver.boxes, (std::vector<std::string>{"Ticker cannot be longer than 1024 characters.",
                                                      "Ticker may not contain the characters '[' or ']'."}));
    EXPECT_TRUE(m.sent.empty());

    // "justOnce" sends code 116 with the room and the text, and stores nothing.
    SetTicker("now playing", "justOnce");
    EXPECT_EQ(m.sent, (std::vector<std::pair<uint32_t, std::string>>{{116u, Str("lobby") + Str("now playing")}}));
    EXPECT_TRUE(m.tickers->GetRoomTickers().empty());
    SetTicker("lobby regular", "thisRoom");
    EXPECT_EQ(m.tickers->GetRoomTickers().at("lobby"), "lobby regular");
    m.sent.clear();
    // "allRooms" sets the default ticker and sends nothing.
    SetTicker("hello everywhere", "allRooms");
    EXPECT_EQ(m.tickers->GetDefaultTicker(), "hello everywhere");
    EXPECT_TRUE(m.sent.empty()) << "nothing is sent for the room itself";
    // An empty text resets, once the user says so.
    driver.boxAnswers.push_back(false);
    SetTicker("", "thisRoom", QDialog::Rejected);
    EXPECT_EQ(m.tickers->GetRoomTickers().at("lobby"), "lobby regular");
    SetTicker("", "thisRoom");
    EXPECT_EQ(m.tickers->GetRoomTickers().count("lobby"), 0u);
}

TEST_F(RoomWindowTest, TheChatroomMenuGreysShowTickerWhileItIsShownAndMembersFitTheirPane)
{
    view->resize(700, 400);
    // Choice 0 picks no item, so only the menu's item states are recorded.
    driver.menuChoices.push_back(0);
    view->ShowContextMenu(view->mapToGlobal(QPoint(20, 100)));
    view->OnCommand(CChatroomView::ID_HIDE_TICKER);
    driver.menuChoices.push_back(CChatroomView::ID_SHOW_TICKER);
    view->ShowContextMenu(view->mapToGlobal(QPoint(20, 100)));
    EXPECT_TRUE(view->IsTickerShown());
    // Third item greyed while the ticker is shown, enabled once it is hidden.
    EXPECT_EQ(driver.menus, (std::vector<std::vector<bool>>{{true, true, false, true}, {true, true, true, true}}));

    // Every column of the member list stands whole inside the pane, the
    // figures too.
    view->show();
    QApplication::processEvents();
    QHeaderView *header = view->MemberList()->header();
    int used = 0;
    for (int column = 0; column < CUserListCtrl::kColumnCount; ++column)
        used += header->sectionSize(column);
    // All columns together fit the viewport's width, and the user, files and speed columns are at
    // least as wide as their size hints.
    EXPECT_LE(used, view->MemberList()->viewport()->width());
    for (int column : {CUserListCtrl::kUserColumn, CUserListCtrl::kFilesColumn, CUserListCtrl::kSpeedColumn})
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    const QTreeWidgetItem *bob = view->MemberList()->topLevelItem(view->MemberList()->FindRow("bob"));
    // The file count is shown with a thousands separator.
    EXPECT_EQ(bob->text(CUserListCtrl::kFilesColumn), "98,765");
    EXPECT_EQ(bob->text(CUserListCtrl::kSpeedColumn), "120.6");
    const QFontMetrics metrics(view->MemberList()->font());
    EXPECT_GE(header->sectionSize(CUserListCtrl::kFilesColumn), metrics.horizontalAdvance("98,765"));

    // No tickers: the strip is not a black bar.
    const QImage strip = view->Ticker()->grab().toImage();
    // A pixel near the corner of the grabbed strip must not be black.
    EXPECT_NE(strip.pixelColor(2, 2), QColor(Qt::black));
}

// ---- the main menu's items

TEST(MainMenuTest, OptionWindowsAreMadeAnewAndListWindowsOnlyShown)
{
    Managers m;
    SearchManager searches(sharingtest::SearchServices());
    CSystemTray::SetAvailableForTests(0);
    m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    frame->show();
    // The frame handles each of these menu commands.
    for (int id : {CMainFrame::ID_GENERAL_OPTIONS, CMainFrame::ID_PERSONAL_INFO, CMainFrame::ID_IGNORE_LIST,
                   CMainFrame::ID_DOWNLOAD_BANS, CMainFrame::ID_VIEW_SEARCHES, CMainFrame::ID_TIPS})
        EXPECT_TRUE(frame->HandlesCommand(id)) << id;

    // Made hidden with the frame; the ignore list already follows the manager.
    ASSERT_NE(frame->IgnoreListDialog(), nullptr);
    EXPECT_FALSE(frame->IgnoreListDialog()->isVisible());
    // The ignore list is made hidden with the frame at 100,100 and is already subscribed to the
    // manager.
    EXPECT_EQ(frame->IgnoreListDialog()->geometry(), QRect(100, 100, 200, 400));
    m.ignores->Ignore("troll");
    EXPECT_EQ(TreeRows(frame->IgnoreListDialog()->List()), std::vector<std::string>{"troll"});
    searches.DistributedSearchReceived.Fire("rare live set");
    // List windows are only shown by their commands; the search log already holds the search
    // received before.
    for (int id : {CMainFrame::ID_IGNORE_LIST, CMainFrame::ID_VIEW_SEARCHES, CMainFrame::ID_TIPS})
        frame->OnCommand(id);
    EXPECT_TRUE(frame->IgnoreListDialog()->isVisible());
    EXPECT_TRUE(frame->SearchLogDialog()->isVisible());
    EXPECT_EQ(frame->SearchLogDialog()->List()->item(0)->text(), QStringLiteral("rare live set"));
    EXPECT_TRUE(frame->TipsDialog()->isVisible());

    frame->OnCommand(CMainFrame::ID_GENERAL_OPTIONS);
    frame->OnCommand(CMainFrame::ID_GENERAL_OPTIONS);
    frame->OnCommand(CMainFrame::ID_PERSONAL_INFO);
    // Each options command makes a new dialog, so two general options dialogs exist.
    EXPECT_EQ(frame->findChildren<QDialog *>("generalOptionsDialog").size(), 2);
    EXPECT_EQ(frame->findChildren<QDialog *>("setUserInfoDialog").size(), 1);
    frame.reset();
    CSystemTray::SetAvailableForTests(-1);
}

TEST(MainMenuTest, DownloadBanListIsMadeHiddenWithTheFrameFilledAndShownByItsItem)
{
    Managers m;
    DownloadBanManager bans;
    bans.Ban("leech");
    CSystemTray::SetAvailableForTests(0);
    m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    frame->show();
    CDownloadBanListDialog *dialog = CDownloadBanListDialog::GetInstance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), frame.get());
    EXPECT_FALSE(dialog->isVisible());
    // Made hidden with the frame at 110,110, as the frame's child, already holding the existing
    // ban.
    EXPECT_EQ(dialog->geometry(), QRect(110, 110, 200, 400));
    EXPECT_EQ(TreeRows(dialog->List()), std::vector<std::string>{"leech"});

    // The Options menu's item is there, enabled, and shows the window.
    QAction *item = nullptr;
    for (QAction *action : frame->menuBar()->findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&Download Ban List"))
            item = action;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(frame->HandlesCommand(CMainFrame::ID_DOWNLOAD_BANS));
    frame->RouteCommand(CMainFrame::ID_DOWNLOAD_BANS);
    EXPECT_TRUE(dialog->isVisible());
    // Shown by its command, with the list filling the window; a new ban still reaches it.
    EXPECT_EQ(dialog->List()->geometry(), QRect(0, 0, 200, 400)) << "the list fills the window";
    bans.Ban("hoarder");
    EXPECT_EQ(TreeRows(dialog->List()), (std::vector<std::string>{"hoarder", "leech"}));
    frame.reset();
    // Destroying the frame also clears the dialog's instance pointer.
    EXPECT_EQ(CDownloadBanListDialog::GetInstance(), nullptr);
    CSystemTray::SetAvailableForTests(-1);
}

} // namespace
