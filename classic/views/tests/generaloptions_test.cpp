// "General options": every check box shows its owner's option when the
// window opens and hands it back on OK; the listening port is read like
// atoi and refused outside 20-60000 with the window kept open; the
// extension filter is edited on copies and reconciled only on OK; Cancel
// changes nothing; the port test opens the web site's page only for the
// port the listener is bound to.
#include "classic/sharing/tests/sharingtestsupport.h"
#include "classic/social/tests/socialtestsupport.h"
#include "classic/views/tests/chattestsupport.h"

#include "classic/network/peerconnector.h"
#include "classic/sharing/downloadextensionmanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/shell/mainframe.h"
#include "classic/social/autoawaysetter.h"
#include "classic/uikit/weblinks.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/generaloptionsdialog.h"
#include "classic/views/privatechatviewmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <set>

using namespace chattest;

namespace {

// One check box, named by its object name, paired with the getter and setter of the option it
// shows. The lambdas in Rows() capture the fixture, so a row is usable only while the fixture's
// objects exist.
struct OptionRow {
    const char *box;
    std::function<bool()> get;
    std::function<void(bool)> set;
};

class GeneralOptionsTest : public ::testing::Test {
protected:
    // Every object whose option the dialog shows is created here, before any test calls Open().
    // The first queued dialog result, Accepted, is consumed by the disclaimer.
    void SetUp() override
    {
        m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
        frame = std::make_unique<CMainFrame>();
        peers = std::make_unique<PeerConnector>();
        queue = std::make_unique<QueueManager>(sharingtest::QueueServices());
        searches = std::make_unique<SearchManager>(sharingtest::SearchServices());
        chats = std::make_unique<PrivateChatViewManager>();
        roomWindows = std::make_unique<ChatroomUIManager>();
        extensions = std::make_unique<DownloadExtensionManager>();
        autoAway = std::make_unique<AutoAwaySetter>(socialtest::AwayHooks(&ownStatus, &hidden));
        // 2234 is the baseline that refused ports, Cancel and the port test compare against.
        peers->SetConfiguredListenPort(2234);
        // Emptied here so that later checks on boxes see only the messages raised during the test
        // itself.
        m.driver.boxes.clear();
        // Each URL passed to the opener is recorded in opened and reported as opened, which lets
        // the port test check exactly which page was asked for.
        web::SetOpener([this](const QUrl &url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        // The opener is reset first because its lambda captures this fixture.
        web::SetOpener(nullptr);
        // If OK or Cancel already destroyed the dialog, the QPointer yields null here and the
        // delete does nothing.
        delete dialog.data();
        // The objects are destroyed in the reverse order of their creation in SetUp.
        autoAway.reset();
        extensions.reset();
        roomWindows.reset();
        chats.reset();
        searches.reset();
        queue.reset();
        peers.reset();
        frame.reset();
    }

    // The rows of every check box tied to a single option. The lambdas read and write through
    // m.login and m.tickers as well as the fixture's own objects.
    std::vector<OptionRow> Rows()
    {
        return {
            {"listUsersFirst", [this] { return queue->GetListUsersFirst(); },
             [this](bool on) { queue->SetListUsersFirst(on); }},
            {"soundNotifications", [this] { return frame->GetSoundNotifications(); },
             [this](bool on) { frame->SetSoundNotifications(on); }},
            {"connectOnStartup", [this] { return m.login->GetConnectOnStartup(); },
             [this](bool on) { m.login->SetConnectOnStartup(on); }},
            {"autoAway", [this] { return autoAway->IsEnabled(); }, [this](bool on) { autoAway->SetEnabled(on); }},
            {"refreshTrayIcon", [this] { return frame->GetRefreshTrayIcon(); },
             [this](bool on) { frame->SetRefreshTrayIcon(on); }},
            {"searchThroughServer", [this] { return searches->GetSearchThroughServer(); },
             [this](bool on) { searches->SetSearchThroughServer(on); }},
            {"hideTicker", [this] { return m.tickers->GetHideTicker(); },
             [this](bool on) { m.tickers->SetHideTicker(on); }},
            {"timestampMessages", [this] { return chats->GetTimestampMessages(); },
             [this](bool on) { chats->SetTimestampMessages(on); }},
            {"reopenChats", [this] { return chats->GetReopenChats(); }, [this](bool on) { chats->SetReopenChats(on); }},
            {"awaitOwnChat", [this] { return roomWindows->GetAwaitOwnChat(); },
             [this](bool on) { roomWindows->SetAwaitOwnChat(on); }},
            {"useUPnP", [this] { return peers->IsUPnPEnabled(); }, [this](bool on) { peers->SetUPnPEnabled(on); }},
        };
    }

    void Open()
    {
        // A new dialog is made on each call, so each opening reads the options as they stand at
        // that moment. The QPointer lets Closed() notice when the dialog is destroyed.
        dialog = new CGeneralOptionsDialog;
        dialog->show();
    }
    template <class T>
    T *Child(const char *name)
    {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. Streaming the name makes the failure say which child is missing.
        T *child = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char *name) { Child<QPushButton>(name)->click(); }
    // The window is gone once OK or Cancel closed it.
    bool Closed()
    {
        // Deferred deletions are flushed first, so a window that scheduled its own deletion is
        // gone before the QPointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    void AddExtension(const char *button, const char *typed)
    {
        // The filler and the result must be queued before the click, because the button opens the
        // small selection dialog synchronously and the driver takes both from its queues. The
        // filler types into the dialog's "extension" line edit and accepts it.
        m.driver.dialogFillers.push_back([typed](QDialog *select) {
            select->findChild<QLineEdit *>("extension")->setText(QString::fromLatin1(typed));
            select->accept();
        });
        m.driver.dialogResults.push_back(QDialog::Accepted);
        Click(button);
    }
    std::vector<std::string> ListRows(const char *name)
    {
        // Row texts from top to bottom, so comparisons check the order as well as the content.
        std::vector<std::string> rows;
        auto *list = Child<QListWidget>(name);
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    void Select(const char *list, const char *text)
    {
        auto *widget = Child<QListWidget>(list);
        const auto found = widget->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        // Exactly one exact match is required, because the remove buttons act on the current item.
        ASSERT_EQ(found.size(), 1);
        widget->setCurrentItem(found.front());
    }

    // m.driver queues the results and fillers for dialogs and records in boxes the text of each
    // message box shown.
    Managers m;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<PeerConnector> peers;
    std::unique_ptr<QueueManager> queue;
    std::unique_ptr<SearchManager> searches;
    std::unique_ptr<PrivateChatViewManager> chats;
    std::unique_ptr<ChatroomUIManager> roomWindows;
    std::unique_ptr<DownloadExtensionManager> extensions;
    // ownStatus and hidden are handed by address to AwayHooks, so they are declared before
    // autoAway and outlive it.
    UserStatus ownStatus = US_ONLINE;
    bool hidden = false;
    std::unique_ptr<AutoAwaySetter> autoAway;
    QPointer<CGeneralOptionsDialog> dialog;
    std::vector<std::string> opened;
};

TEST_F(GeneralOptionsTest, EveryCheckBoxShowsItsOptionAndOkHandsTheBoxBack)
{
    // Both values are tried for every row, so a box that always shows or writes one fixed state
    // fails one of the two passes.
    for (const OptionRow &row : Rows()) {
        for (bool value : {true, false}) {
            SCOPED_TRACE(std::string(row.box) + (value ? " on" : " off"));
            // The option is set before Open(), so the box must show the stored value rather than a
            // default.
            row.set(value);
            Open();
            auto *box = Child<QCheckBox>(row.box);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), value);
            // The box is flipped to the opposite value, so OK must actually write it back for the
            // getter to change.
            box->setChecked(!value);
            Click("okButton");
            EXPECT_TRUE(Closed());
            EXPECT_EQ(row.get(), !value);
        }
    }
}

TEST_F(GeneralOptionsTest, CancelChangesNothingAndTheHiddenOptionSurvivesEveryOk)
{
    const std::vector<OptionRow> rows = Rows();
    // Every option starts true, so any value that Cancel wrongly applied would show up as false.
    for (const OptionRow &row : rows)
        row.set(true);
    // Mode 1 shows as "Disallow extensions", as the filter test checks, and index 0 moves it away
    // from that.
    extensions->SetMode(1);
    Open();
    for (const OptionRow &row : rows)
        Child<QCheckBox>(row.box)->setChecked(false);
    Child<QLineEdit>("listenPort")->setText("5000");
    Child<QComboBox>("filterMode")->setCurrentIndex(0);
    // Removing "exe" changes only the dialog's copy, so after Cancel the filter must still hold
    // it.
    Select("disallowedList", "exe");
    Click("removeDisallowed");
    Click("cancelButton");
    EXPECT_TRUE(Closed());
    for (const OptionRow &row : rows)
        EXPECT_TRUE(row.get()) << row.box;
    EXPECT_EQ(peers->GetConfiguredListenPort(), 2234);
    EXPECT_EQ(extensions->GetMode(), 1);
    std::set<std::string> disallowed;
    extensions->GetDisallowedExtensions(disallowed);
    EXPECT_EQ(disallowed.count("exe"), 1u);

    // Not shown, but written back as it was read.
    Open();
    // The hidden box still has a value read at opening.
    EXPECT_FALSE(Child<QCheckBox>("searchThroughServer")->isVisible());
    EXPECT_TRUE(Child<QCheckBox>("soundNotifications")->isVisible());
    // Setting the option to false after the dialog read true shows that OK writes back the value
    // read at opening. The getter therefore returns true again.
    searches->SetSearchThroughServer(false);
    Click("okButton");
    EXPECT_TRUE(searches->GetSearchThroughServer());
}

TEST_F(GeneralOptionsTest, TheListeningPortIsReadLikeAtoiAndRefusedOutsideItsRangeWithoutWrapping)
{
    struct Case {
        const char *typed;
        int stored; // 0: refused
    };
    // Numbers beyond 32 bits are out of range too, not the port they
    // wrap to: 2^32 + 30000, 2^32 + 20, -(2^32 - 60000), 2^64 + 2240.
    const Case cases[] = {{"20", 20},
                          {"60000", 60000},
                          {"  +2240x", 2240},
                          {"0002240", 2240},
                          {"19", 0},
                          {"60001", 0},
                          {"", 0},
                          {"abc", 0},
                          {"-300", 0},
                          {"99999999999999", 0},
                          {"4294997296", 0},
                          {"4294967316", 0},
                          {"-4294907296", 0},
                          {"18446744073709553856", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The port and the boxes are reset for each case, so each case is judged on its own.
        peers->SetConfiguredListenPort(2234);
        m.driver.boxes.clear();
        Open();
        Child<QLineEdit>("listenPort")->setText(QString::fromLatin1(c.typed));
        Child<QCheckBox>("hideTicker")->setChecked(!m.tickers->GetHideTicker());
        const bool hide = Child<QCheckBox>("hideTicker")->isChecked();
        Click("okButton");
        // Traced like atoi: "  +2240x" skips the spaces and the sign and stops at 'x', giving
        // 2240; "0002240" gives 2240. "", "abc" and "-300" give 0 or a negative number, below 20,
        // and "99999999999999" is above 60000.
        if (c.stored) {
            EXPECT_TRUE(Closed());
            EXPECT_TRUE(m.driver.boxes.empty());
            EXPECT_EQ(peers->GetConfiguredListenPort(), c.stored);
            EXPECT_EQ(m.tickers->GetHideTicker(), hide);
        } else {
            EXPECT_FALSE(Closed());
            // Exactly one message is shown for a refused port.
            EXPECT_EQ(m.driver.boxes, std::vector<std::string>{"Listening port must be in the range of 20-60,000."});
            // Nothing applied; the window keeps what was typed.
            EXPECT_EQ(peers->GetConfiguredListenPort(), 2234);
            EXPECT_NE(m.tickers->GetHideTicker(), hide);
            EXPECT_EQ(Child<QLineEdit>("listenPort")->text(), QString::fromLatin1(c.typed));
            // Cancel is still able to close the window after a refusal.
            Click("cancelButton");
            EXPECT_TRUE(Closed());
        }
    }
}

TEST_F(GeneralOptionsTest, TheExtensionFilterIsEditedOnCopiesAndReconciledOnOk)
{
    // Mode 1 is shown as "Disallow extensions", which makes only the disallowed list usable.
    extensions->SetMode(1);
    extensions->AddAllowedExtension("ogg");
    Open();
    EXPECT_EQ(Child<QComboBox>("filterMode")->currentText(), QStringLiteral("Disallow extensions"));
    EXPECT_TRUE(Child<QListWidget>("disallowedList")->isEnabled());
    EXPECT_FALSE(Child<QListWidget>("allowedList")->isEnabled());
    // The disallowed list starts with entries the test never added, shown in sorted order.
    EXPECT_EQ(ListRows("disallowedList"), (std::vector<std::string>{"bat", "cmd", "com", "exe", "pif", "scr"}));
    EXPECT_EQ(ListRows("allowedList"), std::vector<std::string>{"ogg"});

    // Lower-cased as typed, a dot kept; a duplicate changes nothing.
    AddExtension("addDisallowed", "EXE");
    AddExtension("addDisallowed", "Vbs");
    AddExtension("addAllowed", ".MP3");
    // "EXE" folds to the existing "exe" and adds no row, while "Vbs" becomes "vbs" at the end of
    // the sorted list.
    EXPECT_EQ(ListRows("disallowedList"), (std::vector<std::string>{"bat", "cmd", "com", "exe", "pif", "scr", "vbs"}));
    // ".mp3" sorts before "ogg" because '.' comes before the letters.
    EXPECT_EQ(ListRows("allowedList"), (std::vector<std::string>{".mp3", "ogg"}));
    // Removed and added again: no call reaches the filter for it.
    Select("disallowedList", "bat");
    Click("removeDisallowed");
    // "bat" is removed and added again, so it is still disallowed after OK, while "scr" and "ogg"
    // end up removed.
    AddExtension("addDisallowed", "bat");
    Select("disallowedList", "scr");
    Click("removeDisallowed");
    Select("allowedList", "ogg");
    Click("removeAllowed");
    EXPECT_TRUE(m.driver.boxes.empty());
    // The mode's item decides which list can be used.
    auto *mode = Child<QComboBox>("filterMode");
    mode->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt raises only for user choices, so the
    // signal is emitted by hand to reach the dialog's handler.
    emit mode->activated(2);
    EXPECT_FALSE(Child<QListWidget>("disallowedList")->isEnabled());
    EXPECT_TRUE(Child<QListWidget>("allowedList")->isEnabled());
    // Before OK, choosing the mode touches only the dialog's copy.
    EXPECT_TRUE(extensions->GetMode() == 1);
    Click("okButton");
    EXPECT_TRUE(Closed());

    EXPECT_EQ(extensions->GetMode(), 2);
    std::set<std::string> allowed, disallowed;
    extensions->GetAllowedExtensions(allowed);
    extensions->GetDisallowedExtensions(disallowed);
    EXPECT_EQ(allowed, std::set<std::string>{".mp3"});
    // Expected result: bat is back after its removal and addition, scr is gone, vbs was added, and
    // the duplicate EXE left a single exe.
    EXPECT_EQ(disallowed, (std::set<std::string>{"bat", "cmd", "com", "exe", "pif", "vbs"}));
}

TEST_F(GeneralOptionsTest, RefusedInputsAreExplainedAndChangeNothing)
{
    Open();
    // Nothing is selected in either list, so each remove button only explains itself. The message
    // order follows the click order.
    Click("removeAllowed");
    Click("removeDisallowed");
    // An empty extension keeps the little window open until Cancel.
    m.driver.dialogFillers.push_back([](QDialog *select) {
        // The filler accepts with the line edit left empty. The dialog refuses that acceptance, so
        // its result is not Accepted and a message is shown.
        select->accept();
        EXPECT_NE(select->result(), QDialog::Accepted);
    });
    // The queued Rejected result then stands for the user's Cancel.
    m.driver.dialogResults.push_back(QDialog::Rejected);
    Click("addAllowed");
    EXPECT_EQ(m.driver.boxes,
              (std::vector<std::string>{
                  "Please select an extension in the allowed extensions list before pressing this button.",
                  "Please select an extension in the disallowed extensions list before pressing this button.",
                  "Please type in an extension, or click cancel."}));
    // The refused empty entry added no row.
    EXPECT_TRUE(ListRows("allowedList").empty());
}

TEST_F(GeneralOptionsTest, ThePortTestOpensThePageOnlyForTheBoundPort)
{
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:8");
    // The listen function hands back the port it is asked for, so Start() binds the configured
    // port 2234.
    peers->SetListenFunction([](uint16_t port) { return port; });
    peers->Start();
    ASSERT_EQ(peers->GetListenPort(), 2234);
    Open();
    // The bound port equals the field's 2234, so the page is opened with port=2234 and no message
    // is shown.
    Click("testFirewall");
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8/porttest.php?port=2234"});
    EXPECT_TRUE(m.driver.boxes.empty());

    // A port typed but not yet in use, or stored but not yet bound.
    Child<QLineEdit>("listenPort")->setText("2235");
    Click("testFirewall");
    // OK stores 2235. The reopened dialog shows the stored 2235 while 2234 is still bound, which
    // gives the second message. opened keeps its single URL and boxes holds two equal messages.
    Click("okButton");
    Open();
    Click("testFirewall");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(m.driver.boxes,
              std::vector<std::string>(
                  2, "You need to restart first your client to take into account the new listening port."));
    // Unset so that the host does not carry over into other tests.
    qunsetenv("MARLPINE_WEB_HOST");
}

} // namespace
