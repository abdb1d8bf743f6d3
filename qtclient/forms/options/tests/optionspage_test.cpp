// The options page: every control's object name, kind, range, read-only
// flag, text and the setting it writes; the values a change writes survive
// writing and reading the client data file; the page's own rules (floors,
// enumerations, the empty-share message, sounds, picture, export name).
#include "qtclient/forms/options/optionscontroller.h"
#include "qtclient/forms/options/optionsdialogs.h"
#include "qtclient/forms/options/optionslayout.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Kind values index kClassOf, so the enum and that array must stay in the same order.
enum Kind { Check, Spin, Edit, Combo, Button, Label, Text, Tree };

// One control: name, kind, text, range (spin boxes), read-only (line edits),
// the setting it writes ("" for none) and its page.
struct Control {
    const char* name;
    Kind kind;
    const char* text;
    int minimum;
    int maximum;
    bool readOnly;
    const char* key;
    const char* page;
};

// The expected layout of each named control. The first test finds each one by object name under
// the tab control, checks its class and its direct parent page, and for each kind checks its text,
// spin range or read-only flag.
const Control kControls[] = {
    // Login
    {"label_2", Label, "Username", 0, 0, false, "", "loginOptionsTab"},
    {"usernameEdit", Edit, "", 0, 0, true, "", "loginOptionsTab"},
    {"label_4", Label, "Listening port", 0, 0, false, "", "loginOptionsTab"},
    {"listeningPortEdit", Edit, "", 0, 0, true, "", "loginOptionsTab"},
    {"checkPortsButton", Button, "Check Ports", 0, 0, false, "", "loginOptionsTab"},
    {"uPnPCheckBox", Check, "Use UPnP port mapping", 0, 0, false, "use_upnp", "loginOptionsTab"},
    {"NATPMPCheckBox", Check, "Use NAT-PMP port mapping", 0, 0, false, "use_natpmp", "loginOptionsTab"},
    {"enableListeningPortsCheckBox", Check, "Enable listening ports", 0, 0, false, "enable_listening_ports",
     "loginOptionsTab"},
    {"autoDisableListeningPortsCheckBox", Check, "Automatically disable listening ports after", 0, 0, false,
     "auto_disable_listening_ports", "loginOptionsTab"},
    {"autoDisableListeningPortsConnectionCountSpinBox", Spin, "", 1, 999999, false,
     "auto_disable_listening_ports_connection_count", "loginOptionsTab"},
    {"label_27", Label, "connection attempts in", 0, 0, false, "", "loginOptionsTab"},
    {"autoDisableListeningPortsConnectionSecondsSpinBox", Spin, "", 1, 999999, false,
     "auto_disable_listening_ports_connection_seconds", "loginOptionsTab"},
    {"label_28", Label, "seconds for", 0, 0, false, "", "loginOptionsTab"},
    {"autoDisableListeningPortsForSecondsSpinBox", Spin, "", 1, 999999, false,
     "auto_disable_listening_ports_for_seconds", "loginOptionsTab"},
    {"label_29", Label, "seconds", 0, 0, false, "", "loginOptionsTab"},
    {"label_19", Label, "Server port", 0, 0, false, "", "loginOptionsTab"},
    {"serverPortBox", Combo, "", 0, 0, false, "server_port", "loginOptionsTab"},
    // File Sharing
    {"label_3", Label, "Download Folder", 0, 0, false, "", "fileSharingOptionsTab"},
    {"downloadFolderEdit", Edit, "", 0, 0, true, "", "fileSharingOptionsTab"},
    {"label", Label, "Shared Folders", 0, 0, false, "", "fileSharingOptionsTab"},
    {"sharedFoldersList", Tree, "", 0, 0, false, "", "fileSharingOptionsTab"},
    {"maxUploadsPerUserCheckBox", Check, "", 0, 0, false, "max_queued_uploads_per_user_enabled",
     "fileSharingOptionsTab"},
    {"label_6", Label, "Limit maximum number of queued uploads per user", 0, 0, false, "", "fileSharingOptionsTab"},
    {"maxUploadsPerUserSpinBox", Spin, "", 0, 99999, false, "max_queued_uploads_per_user", "fileSharingOptionsTab"},
    {"maxMBPerUserCheckBox", Check, "", 0, 0, false, "max_queued_mb_per_user_enabled", "fileSharingOptionsTab"},
    {"label_18", Label, "Limit maximum megabytes of queued uploads per user", 0, 0, false, "", "fileSharingOptionsTab"},
    {"maxMBPerUserSpinBox", Spin, "", 0, 99999, false, "max_queued_mb_per_user", "fileSharingOptionsTab"},
    {"immediatelyUploadSmallFilesCheckBox", Check, "", 0, 0, false, "immediately_upload_small_files_enabled",
     "fileSharingOptionsTab"},
    {"label_24", Label, "Immediately upload files smaller than", 0, 0, false, "", "fileSharingOptionsTab"},
    {"immediatelyUploadSmallFilesSpinBox", Spin, "", 0, 99999, false, "immediately_upload_small_files_kb",
     "fileSharingOptionsTab"},
    {"label_25", Label, "Kilobytes", 0, 0, false, "", "fileSharingOptionsTab"},
    {"acceptUserListUploadsCheckBox", Check, "Accept uploads from all user list users", 0, 0, false,
     "accept_userlist_uploads", "fileSharingOptionsTab"},
    {"emptyShareWarningCheckBox", Check, "Send warning message to downloading users with empty shares", 0, 0, false,
     "check_for_empty_shares", "fileSharingOptionsTab"},
    {"emptyShareWarningEdit", Edit, "", 0, 0, false, "", "fileSharingOptionsTab"},
    {"saveEmptyShareWarningMessageButton", Button, "Save", 0, 0, false, "", "fileSharingOptionsTab"},
    {"label_8", Label, "Filename extensions excluded from folder downloads:", 0, 0, false, "", "fileSharingOptionsTab"},
    {"excludedExtensionsEdit", Edit, "", 0, 0, true, "", "fileSharingOptionsTab"},
    {"editExcludedExtensionsButton", Button, "Edit", 0, 0, false, "", "fileSharingOptionsTab"},
    {"dontDownloadSingleFilesIntoSubfolders", Check, "Don't create subfolders for single downloads", 0, 0, false,
     "dont_create_subfolders_for_single_downloads", "fileSharingOptionsTab"},
    {"dontSplitDownloadsCheckBox", Check, "Don't put downloads in Downloading and Complete folders", 0, 0, false,
     "dont_split_downloads", "fileSharingOptionsTab"},
    {"dontCreateUsernameFoldersCheckBox", Check, "Don't create username folders", 0, 0, false,
     "dont_create_username_folders", "fileSharingOptionsTab"},
    {"maxResultsPerSearchCheckBox", Check, "", 0, 0, false, "max_results_per_search_enabled", "fileSharingOptionsTab"},
    {"label_21", Label, "Limit maximum number of search results per search", 0, 0, false, "", "fileSharingOptionsTab"},
    {"maxResultsPerSearchSpinBox", Spin, "", 0, 1000000, false, "max_results_per_search", "fileSharingOptionsTab"},
    {"showPrivateResultsCheckBox", Check, "Show privately shared search results", 0, 0, false,
     "show_private_search_results", "fileSharingOptionsTab"},
    {"showPrivatelySharedFilesInSharesCheckBox", Check, "Show privately shared files when browsing user shares", 0, 0,
     false, "show_privately_shared_files_in_shares", "fileSharingOptionsTab"},
    {"useDownloadFolderDialogCheckBox", Check,
     "Show files in folder dialog when downloading folders from search results", 0, 0, false,
     "use_download_folder_dialog", "fileSharingOptionsTab"},
    // UI
    {"label_22", Label, "Language:", 0, 0, false, "", "tab"},
    {"languageBox", Combo, "", 0, 0, false, "", "tab"},
    {"minimizeToTrayOnCloseCheckBox", Check, "Minimize to tray on close", 0, 0, false, "minimize_on_close", "tab"},
    {"useOldStyleTransfersCheckBox", Check,
     "Use old-style transfers view (list instead of tree, requires a client restart to apply)", 0, 0, false,
     "use_old_style_transfers", "tab"},
    {"useOldStyleSearchResultsCheckBox", Check,
     "Use old-style search results (list instead of tree, applies to new search windows)", 0, 0, false,
     "use_old_style_search_results", "tab"},
    {"showDownloadsAndUploadsInSameTabCheckBox", Check, "Show uploads and downloads in same tab", 0, 0, false,
     "show_downloads_and_uploads_in_same_tab", "tab"},
    {"autoExpandSharesCheckBox", Check, "Auto-expand newly browsed shares", 0, 0, false, "expand_new_shares", "tab"},
    {"label_13", Label, "First open tab when starting:", 0, 0, false, "", "tab"},
    {"firstOpenTabBox", Combo, "", 0, 0, false, "first_open_tab", "tab"},
    {"label_5", Label, "Chat timestamps:", 0, 0, false, "", "tab"},
    {"chatTimestampsBox", Combo, "", 0, 0, false, "chat_timestamps", "tab"},
    {"showAwayStatusCheckBox", Check, "Show Away status in application icon", 0, 0, false,
     "show_away_status_in_application_icon", "tab"},
    {"openGroupsOnUserAddCheckBox", Check, "Open groups dialog when a user is added to the list", 0, 0, false,
     "open_groups_on_user_add", "tab"},
    {"showDiagnosticsCheckBox", Check, "Show diagnostics", 0, 0, false, "show_diagnostics", "tab"},
    {"showEventButtonsCheckBox", Check, "Show event buttons", 0, 0, false, "show_event_buttons", "tab"},
    {"downloadFoldersOnDoubleClickCheckBox", Check, "Download folders on double-click", 0, 0, false,
     "download_folders_on_double_click", "tab"},
    {"selectColorsButton", Button, "Select Application Colors", 0, 0, false, "", "tab"},
    {"defaultColorsButton", Button, "Default Colors", 0, 0, false, "", "tab"},
    {"selectApplicationFontButton", Button, "Select Application Font", 0, 0, false, "", "tab"},
    {"defaultFontButton", Button, "Default Font", 0, 0, false, "", "tab"},
    {"stylesLabel", Label, "Qt application style:", 0, 0, false, "", "tab"},
    {"stylesBox", Combo, "", 0, 0, false, "", "tab"},
    {"clearSizeSettingsButton", Button, "Reset Window and Column Size Settings", 0, 0, false, "", "tab"},
    // General
    {"label_23", Label, "Save client data every", 0, 0, false, "", "tab_3"},
    {"saveEverySpinBox", Spin, "", 1, 99, false, "", "tab_3"},
    {"label_26", Label, "minutes", 0, 0, false, "", "tab_3"},
    {"autoAwayOnIdleCheckBox", Check, "Automatically toggle away mode when idle", 0, 0, false, "auto_away_on_idle",
     "tab_3"},
    {"logRoomChatCheckBox", Check, "Log room chat", 0, 0, false, "log_room_chat", "tab_3"},
    {"logPrivateChatCheckBox", Check, "Log private chat", 0, 0, false, "log_private_chat", "tab_3"},
    {"label_30", Label, "Notify when receiving private messages from", 0, 0, false, "", "tab_3"},
    {"notifyForMessagesFromBox", Combo, "", 0, 0, false, "notify_for_messages_from", "tab_3"},
    {"label_7", Label, "Code Page to use to translate non-Unicode characters ", 0, 0, false, "", "tab_3"},
    {"codePageBox", Combo, "", 0, 0, false, "extended_ascii_codepage", "tab_3"},
    {"userLevelLoggingCheckBox", Check, "Enable user-level logging (only for special debugging purposes)", 0, 0, false,
     "user_level_logging", "tab_3"},
    {"clearSearchHistoryButton", Button, "Clear Search History", 0, 0, false, "", "tab_3"},
    {"chatFilterWordsButton", Button, "Chat Filter Words", 0, 0, false, "", "tab_3"},
    // User Info
    {"selectPictureButton", Button, "Select Picture", 0, 0, false, "", "tab_4"},
    {"userPictureFilenameEdit", Edit, "", 0, 0, true, "", "tab_4"},
    {"clearPictureButton", Button, "Clear", 0, 0, false, "", "tab_4"},
    {"userDescriptionEdit", Text, "", 0, 0, false, "user_description", "tab_4"},
    // Notification Sounds (one row; the eight are checked below)
    {"label_9", Label, "Default Sound:", 0, 0, false, "", "tab_5"},
    {"defaultSoundEdit", Edit, "", 0, 0, true, "", "tab_5"},
    {"defaultSoundSelectFileButton", Button, "Select File", 0, 0, false, "", "tab_5"},
    {"defaultSoundClearButton", Button, "Clear", 0, 0, false, "", "tab_5"},
    // Extras
    {"exportClientDataButton", Button, "Export Client Configuration Data", 0, 0, false, "", "extrasTab"},
    {"importClientDataButton", Button, "Import Client Configuration Data", 0, 0, false, "", "extrasTab"},
    {"importUserListButton", Button, "Import User List from original Marlpine client", 0, 0, false, "", "extrasTab"},
};

// Qt class names for each Kind, checked with QObject::inherits so that subclasses pass too.
const char* const kClassOf[] = {"QCheckBox",   "QSpinBox", "QLineEdit",      "QComboBox",
                                "QPushButton", "QLabel",   "QPlainTextEdit", "QTreeWidget"};

// A store with the setting types and a data saver, the page built into a tab
// control and bound to the settings, as the main window does.
class OptionsPageTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override
    {
        // Resets any file chooser a test put in, so later tests start with the default one.
        OptionsDialogs::SetChooser(nullptr);
        Teardown();
    }
    // Rebuilds the store, saver, page and controller from nothing. beforeFill runs after the
    // controller follows the settings and before FillAndConnect, so settings written there, or
    // read from a file there, are what the fill shows.
    void Build(const std::function<void()>& beforeFill = {})
    {
        m_store = std::make_unique<ScopedDataStore>();
        m_saver = new DataSaver(1);
        DeclareSettingTypes(*m_store);
        // The global settings and their value relation must be persistent for Write and Read to
        // carry them through the file.
        m_saver->AddPersistentType("global");
        m_saver->AddPersistentRelation("global_value", "global");
        m_window = std::make_unique<QWidget>();
        m_tabs = new QTabWidget(m_window.get());
        m_ui = std::make_unique<Ui_OptionsPage>();
        m_ui->setupUi(m_tabs);
        m_controller = new OptionsController(m_ui.get(), m_window.get());
        m_controller->FollowSettings();
        // The sound types are made persistent before the fill; the sound test depends on them
        // being saved with the client data.
        m_saver->AddPersistentType("event_sound");
        m_saver->AddPersistentType("event_sound_file");
        if (beforeFill)
            beforeFill();
        m_controller->FillAndConnect();
    }
    // The window, which owns the tab control and the page widgets, goes first, then the Ui struct
    // and the saver, and the store last, so nothing built on the store outlives it.
    void Teardown()
    {
        m_window.reset();
        m_ui.reset();
        delete m_saver;
        m_saver = nullptr;
        m_store.reset();
    }
    template <typename W = QWidget>
    W* Find(const char* name) const
    {
        // findChild searches all descendants by object name and returns null when no child matches
        // or it is of another type.
        return m_tabs->findChild<W*>(QString::fromLatin1(name));
    }

    std::unique_ptr<ScopedDataStore> m_store;
    // Raw pointer; Teardown deletes it.
    DataSaver* m_saver = nullptr;
    std::unique_ptr<QWidget> m_window;
    QTabWidget* m_tabs = nullptr;
    std::unique_ptr<Ui_OptionsPage> m_ui;
    OptionsController* m_controller = nullptr;
};

TEST_F(OptionsPageTest, EveryControlHasItsNameKindRangeFlagsAndText)
{
    const QStringList pages = {"loginOptionsTab", "fileSharingOptionsTab", "tab", "tab_3", "tab_4", "tab_5",
                               "extrasTab"};
    const QStringList captions = {"Login",     "File Sharing",        "UI",    "General",
                                  "User Info", "Notification Sounds", "Extras"};
    // The tab order and captions must match exactly, and the first tab must be current after the
    // build.
    ASSERT_EQ(m_tabs->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(m_tabs->widget(i)->objectName(), pages[i]);
        EXPECT_EQ(m_tabs->tabText(i), captions[i]);
    }
    EXPECT_EQ(m_tabs->currentIndex(), 0);

    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Find(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(kClassOf[c.kind])) << widget->metaObject()->className();
        // The direct parent must be the page itself, so a control placed inside a group box or
        // other container widget would fail here.
        EXPECT_EQ(widget->parentWidget()->objectName(), c.page);
        switch (c.kind) {
        case Check: EXPECT_EQ(static_cast<QCheckBox*>(widget)->text(), c.text); break;
        case Button: EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), c.text); break;
        case Label: EXPECT_EQ(static_cast<QLabel*>(widget)->text(), c.text); break;
        case Spin:
            EXPECT_EQ(static_cast<QSpinBox*>(widget)->minimum(), c.minimum);
            EXPECT_EQ(static_cast<QSpinBox*>(widget)->maximum(), c.maximum);
            break;
        case Edit: EXPECT_EQ(static_cast<QLineEdit*>(widget)->isReadOnly(), c.readOnly); break;
        // Combo, Text and Tree rows check only the name, class and page.
        default: break;
        }
    }

    // The sound rows, the fixed entries and what start-up fills in.
    for (const SoundEventRow& row : kSoundEventRows) {
        SCOPED_TRACE(row.event);
        // Each sound row's widget names come from its prefix: a prefix of "default" gives
        // defaultSoundEdit, defaultSoundSelectFileButton and defaultSoundClearButton, as in the
        // table above.
        const QByteArray prefix(row.prefix);
        EXPECT_EQ(Find<QLabel>(row.labelName)->text(), row.caption);
        EXPECT_TRUE(Find<QLineEdit>((prefix + "SoundEdit").constData())->isReadOnly());
        EXPECT_EQ(Find<QPushButton>((prefix + "SoundSelectFileButton").constData())->text(), "Select File");
        EXPECT_EQ(Find<QPushButton>((prefix + "SoundClearButton").constData())->text(), "Clear");
    }
    auto entries = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    };
    EXPECT_EQ(entries(m_ui->firstOpenTabBox), QStringList({"Transfers", "Rooms", "Search", "Users"}));
    EXPECT_EQ(entries(m_ui->chatTimestampsBox),
              QStringList({"Activity based", "Per message (short)", "Per message (long)", "No timestamps"}));
    EXPECT_EQ(entries(m_ui->notifyForMessagesFromBox), QStringList({"Everyone", "User List", "No One"}));
    EXPECT_EQ(m_ui->codePageBox->itemText(0), "[None]");
    // The port box has 100 entries. The first, the last and index 6, which the second test
    // selects, are spot-checked.
    ASSERT_EQ(m_ui->serverPortBox->count(), 100);
    EXPECT_EQ(m_ui->serverPortBox->itemText(0), "2242");
    EXPECT_EQ(m_ui->serverPortBox->itemText(6), "2416");
    EXPECT_EQ(m_ui->serverPortBox->itemText(99), "5113");
    EXPECT_TRUE(m_ui->serverPortBox->isEditable());
    // Save starts disabled; it is enabled only once the message edit holds non-blank text.
    EXPECT_FALSE(m_ui->saveEmptyShareWarningMessageButton->isEnabled());
    // Closing into the tray is offered only where a tray exists.
    EXPECT_EQ(m_ui->minimizeToTrayOnCloseCheckBox->isEnabled(), QSystemTrayIcon::isSystemTrayAvailable());
}

// Once registered with QDesktopServices::setUrlHandler, it receives the URLs opened through
// QDesktopServices and records them in order instead of opening them. Q_OBJECT in a .cpp file
// needs the optionspage_test.moc include at the end of the file.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The slot's name must match the "open" string given to setUrlHandler.
    void open(const QUrl& url) { urls.append(url); }
};

// The value each settable control is changed to, and the text that writes.
struct Change {
    const char* name;
    const char* value;
};

TEST_F(OptionsPageTest, ChangesWriteTheirSettingAndSurviveTheClientDataFile)
{
    // Every check box flips its stored state and writes yes or no.
    QMap<QByteArray, QByteArray> expected;
    for (const OptionsController::CheckSetting& setting : OptionsController::CheckSettings()) {
        SCOPED_TRACE(setting.object);
        QCheckBox* box = Find<QCheckBox>(setting.object);
        ASSERT_NE(box, nullptr);
        // Disabled boxes are skipped, such as minimize-to-tray where there is no system tray,
        // because clicking them changes nothing.
        if (!box->isEnabled())
            continue;
        const bool was = box->isChecked();
        // The shown state starts out matching a stored "yes"; any other stored text reads as
        // unchecked.
        EXPECT_EQ(was, GlobalSettingIs(setting.key, "yes"));
        box->click();
        EXPECT_EQ(GlobalSetting(setting.key), was ? "no" : "yes");
        // Recorded so the values can be compared after the round trip through the file.
        expected[setting.key] = was ? "no" : "yes";
    }
    // The values include the top of two ranges (999999 and 1000000), to show the maximum is stored
    // whole, and values at or above the floors the next test checks, such as 9999 uploads and 51
    // MB against floors of 10 and 50.
    const Change spins[] = {
        {"autoDisableListeningPortsConnectionCountSpinBox", "77"},
        {"autoDisableListeningPortsConnectionSecondsSpinBox", "31"},
        {"autoDisableListeningPortsForSecondsSpinBox", "999999"},
        {"maxUploadsPerUserSpinBox", "9999"},
        {"maxMBPerUserSpinBox", "51"},
        {"immediatelyUploadSmallFilesSpinBox", "3"},
        {"maxResultsPerSearchSpinBox", "1000000"},
    };
    for (const Change& change : spins) {
        SCOPED_TRACE(change.name);
        Find<QSpinBox>(change.name)->setValue(QByteArray(change.value).toInt());
    }
    // Only spins listed in SpinSettings are checked, matched by object name; a changed spin
    // missing from that list would be set here but not checked in the store.
    for (const OptionsController::SpinSetting& setting : OptionsController::SpinSettings())
        for (const Change& change : spins)
            if (qstrcmp(setting.object, change.name) == 0) {
                EXPECT_EQ(GlobalSetting(setting.key), change.value) << setting.key;
                expected[setting.key] = change.value;
            }
    // Each combo writes a fixed word for its index, not the shown caption. For example, index 2 of
    // the notify box, shown as "No One", writes no_one, while the server port writes the entry's
    // own text.
    struct ComboChange {
        QComboBox* box;
        int index;
        const char* key;
        const char* value;
    } combos[] = {
        {m_ui->firstOpenTabBox, 1, "first_open_tab", "rooms"},
        {m_ui->chatTimestampsBox, 0, "chat_timestamps", "activity_based"},
        {m_ui->notifyForMessagesFromBox, 2, "notify_for_messages_from", "no_one"},
        {m_ui->serverPortBox, 6, "server_port", "2416"},
    };
    for (const ComboChange& c : combos) {
        SCOPED_TRACE(c.key);
        c.box->setCurrentIndex(c.index);
        EXPECT_EQ(GlobalSetting(c.key), c.value);
        expected[c.key] = c.value;
    }
    // A non-ASCII letter and a newline check that the description is stored exactly as entered.
    m_ui->userDescriptionEdit->setPlainText(QString::fromUtf8("Ich höre\nJazz"));
    EXPECT_EQ(GlobalSetting("user_description"), QString::fromUtf8("Ich höre\nJazz"));

    QTemporaryDir dir;
    const QString file = dir.filePath("options.mvx1");
    ASSERT_TRUE(m_saver->Write(file));
    // Writing first and then tearing everything down means the rebuild sees only what the file
    // holds.
    Teardown();

    // The file is read inside beforeFill, so the fill shows the loaded values. A failed ASSERT
    // here only returns from the lambda, but the failure is still recorded.
    Build([&] { ASSERT_TRUE(m_saver->Read(file, 1)); });
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(GlobalSettingBytes(it.key()), it.value()) << it.key().constData();
    // Check boxes that were disabled have no entry in expected and are skipped.
    for (const OptionsController::CheckSetting& setting : OptionsController::CheckSettings())
        if (expected.contains(setting.key))
            EXPECT_EQ(Find<QCheckBox>(setting.object)->isChecked(), expected[setting.key] == "yes") << setting.object;
    for (const Change& change : spins)
        EXPECT_EQ(Find<QSpinBox>(change.name)->value(), QByteArray(change.value).toInt()) << change.name;
    EXPECT_EQ(m_ui->firstOpenTabBox->currentIndex(), 1);
    EXPECT_EQ(m_ui->chatTimestampsBox->currentIndex(), 0);
    EXPECT_EQ(m_ui->notifyForMessagesFromBox->currentIndex(), 2);
    EXPECT_EQ(m_ui->serverPortBox->currentText(), "2416");
    EXPECT_EQ(m_ui->userDescriptionEdit->toPlainText(), QString::fromUtf8("Ich höre\nJazz"));
}

TEST_F(OptionsPageTest, SpinBoxFloorsHoldWhenTypedAndWhenLoaded)
{
    // typed is the value entered in the box and shown is what the box holds afterwards: 5 uploads
    // rises to the floor of 10, 0 MB rises to 50, 0 results rises to 1000, and the small-file size
    // allows 0.
    struct Case {
        const char* name;
        int typed;
        int shown;
    } cases[] = {
        {"maxUploadsPerUserSpinBox", 5, 10},
        {"maxUploadsPerUserSpinBox", 9999, 9999},
        {"maxMBPerUserSpinBox", 0, 50},
        {"maxResultsPerSearchSpinBox", 0, 1000},
        {"immediatelyUploadSmallFilesSpinBox", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSpinBox* spin = Find<QSpinBox>(c.name);
        // Setting a different value first makes the typed value always a real change, so the
        // handler fires; for example, a typed 0 goes to 1 and then to 0.
        spin->setValue(c.typed == 0 ? 1 : 0);
        spin->setValue(c.typed);
        EXPECT_EQ(spin->value(), c.shown);
        // The raised value, not the typed one, is what gets stored.
        for (const OptionsController::SpinSetting& setting : OptionsController::SpinSettings())
            if (qstrcmp(setting.object, c.name) == 0)
                EXPECT_EQ(GlobalSetting(setting.key), QString::number(c.shown));
    }

    // Stored values below a floor are raised at the fill; a stored 0 and
    // garbage stay; an unknown enumeration value is shown as the last one.
    Teardown();
    // Builds again with raw settings written before the fill: a value below a floor, a zero, text
    // that is not a number, and unknown enumeration words.
    Build([] {
        SetGlobalSetting("max_results_per_search", "500");
        SetGlobalSetting("max_queued_uploads_per_user", "0");
        SetGlobalSetting("max_queued_mb_per_user", "lots");
        SetGlobalSetting("chat_timestamps", "sundial");
        SetGlobalSetting("notify_for_messages_from", "friends");
        SetGlobalSetting("save_data_every", "0");
    });
    // The stored 500 is below the results floor, so it is raised to 1000 in both the box and the
    // store.
    EXPECT_EQ(m_ui->maxResultsPerSearchSpinBox->value(), 1000);
    EXPECT_EQ(GlobalSetting("max_results_per_search"), "1000");
    // A stored 0 is kept as it is, although a typed 5 is raised to 10.
    EXPECT_EQ(m_ui->maxUploadsPerUserSpinBox->value(), 0);
    EXPECT_EQ(GlobalSetting("max_queued_uploads_per_user"), "0");
    // Text that is not a number shows as 0 and stays unchanged in the store.
    EXPECT_EQ(m_ui->maxMBPerUserSpinBox->value(), 0);
    EXPECT_EQ(GlobalSetting("max_queued_mb_per_user"), "lots");
    // An unknown timestamps value shows the last entry and is rewritten in the store as
    // no_timestamps.
    EXPECT_EQ(m_ui->chatTimestampsBox->currentText(), "No timestamps");
    EXPECT_EQ(GlobalSetting("chat_timestamps"), "no_timestamps");
    // The unknown notify value instead shows the first entry, Everyone, and stays stored
    // unchanged.
    EXPECT_EQ(m_ui->notifyForMessagesFromBox->currentText(), "Everyone");
    EXPECT_EQ(GlobalSetting("notify_for_messages_from"), "friends");
    // The save interval never goes below a minute in the box either.
    EXPECT_EQ(m_ui->saveEverySpinBox->value(), 1);
    // The signal fires once per change and carries the new number of minutes.
    QSignalSpy interval(m_controller, &OptionsController::saveIntervalChanged);
    m_ui->saveEverySpinBox->setValue(15);
    ASSERT_EQ(interval.count(), 1);
    EXPECT_EQ(interval.first().first().toInt(), 15);
}

TEST_F(OptionsPageTest, CodePageIsChosenByNameAndNoneIsEmpty)
{
    QComboBox* box = m_ui->codePageBox;
    // Entries are found by codec name; index 0 is the "[None]" entry.
    const int latin = box->findText("ISO-8859-2");
    ASSERT_GT(latin, 0);
    box->setCurrentIndex(latin);
    EXPECT_EQ(GlobalSetting("extended_ascii_codepage"), "ISO-8859-2");
    // Choosing "[None]" stores an empty string, not the caption.
    box->setCurrentIndex(0);
    EXPECT_EQ(GlobalSetting("extended_ascii_codepage"), "");

    // A stored name selects its entry; an unknown one shows "[None]" and
    // stays stored.
    Teardown();
    Build([] { SetGlobalSetting("extended_ascii_codepage", "ISO-8859-2"); });
    EXPECT_EQ(m_ui->codePageBox->currentText(), "ISO-8859-2");
    Teardown();
    Build([] { SetGlobalSetting("extended_ascii_codepage", "no-such-codec"); });
    EXPECT_EQ(m_ui->codePageBox->currentText(), "[None]");
    EXPECT_EQ(GlobalSetting("extended_ascii_codepage"), "no-such-codec");
}

TEST_F(OptionsPageTest, EmptyShareMessageIsSavedOnlyWhenItHasWords)
{
    QLineEdit* edit = m_ui->emptyShareWarningEdit;
    QPushButton* save = m_ui->saveEmptyShareWarningMessageButton;
    const QString before = GlobalSetting("empty_share_message");
    // The edit is cleared first so the typed text makes up the whole message.
    edit->clear();
    QTest::keyClicks(edit, "   ");
    // Whitespace alone does not enable Save.
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(edit, "share please  ");
    EXPECT_TRUE(save->isEnabled());
    // Typing alone does not store the message; only Save does.
    EXPECT_EQ(GlobalSetting("empty_share_message"), before);
    save->click();
    // The message is stored exactly, with its leading and trailing spaces kept; only the check
    // that enables Save ignores them.
    EXPECT_EQ(GlobalSetting("empty_share_message"), "   share please  ");
    EXPECT_FALSE(save->isEnabled());
    // After saving, Save is disabled again and the cursor is back at the start of the edit.
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(OptionsPageTest, SoundsAndPictureAreChosenClearedAndKeptWithForwardSlashes)
{
    QString answer;
    // Replaces the file dialog with a function that returns answer; an empty answer counts as a
    // cancelled choice.
    OptionsDialogs::SetChooser(
        [&](OptionsDialogs::Choice, QWidget*, const QString&, const QString&) { return answer; });
    answer = "/sounds/room.wav";
    // sounds[2] is the row for the room_chat event, as the store lookup below confirms.
    m_ui->sounds[2].selectButton->click();
    EXPECT_EQ(m_ui->sounds[2].edit->text(), "/sounds/room.wav");
    EXPECT_EQ(Item::FromKeyAttribute("event_sound", "room_chat", "event_sound_file").toQString(), "/sounds/room.wav");
    answer = "/sounds/other.wav";
    m_ui->sounds[2].selectButton->click();
    // Choosing a second file replaces the relation rather than adding to it, leaving exactly one
    // file item.
    EXPECT_EQ(Item::FromKey("event_sound", "room_chat").CountRelated("event_sound_file"), 1);
    // A cancelled choice changes nothing.
    answer.clear();
    m_ui->sounds[2].selectButton->click();
    EXPECT_EQ(m_ui->sounds[2].edit->text(), "/sounds/other.wav");
    // sounds[0] belongs to the default event; clearing it removes its file relation and empties
    // the edit.
    m_ui->sounds[0].clearButton->click();
    EXPECT_TRUE(m_ui->sounds[0].edit->text().isEmpty());
    EXPECT_FALSE(Item::FromKey("event_sound", "default").Has("event_sound_file"));

    answer = "/pictures/me.png";
    m_ui->selectPictureButton->click();
    EXPECT_EQ(GlobalSetting("user_picture_file"), "/pictures/me.png");
    EXPECT_EQ(m_ui->userPictureFilenameEdit->text(), "/pictures/me.png");
    m_ui->clearPictureButton->click();
    // Clearing the picture removes the setting's global_value relation instead of storing an empty
    // text.
    EXPECT_FALSE(Item::FromKey("global", "user_picture_file").Has("global_value"));
    EXPECT_TRUE(m_ui->userPictureFilenameEdit->text().isEmpty());

    // Kept with the client data.
    QTemporaryDir dir;
    const QString file = dir.filePath("sounds.mvx1");
    ASSERT_TRUE(m_saver->Write(file));
    Teardown();
    // After the round trip only the room sound row is checked again; the cleared sound and picture
    // are not.
    Build([&] { ASSERT_TRUE(m_saver->Read(file, 1)); });
    EXPECT_EQ(m_ui->sounds[2].edit->text(), "/sounds/other.wav");
}

TEST_F(OptionsPageTest, ListeningPortsFollowTheirSettings)
{
    // The label follows the stored second port straight away, without a rebuild.
    SetGlobalSetting("obfuscated_listening_port", "50123");
    EXPECT_EQ(m_ui->obfuscatedPortLabel->text(),
              "Obfuscated port is 50123, if you're manually forwarding\nyour ports be sure to open it as well.");
    // Setting new_listening_port fills the port edit and moves the label to that port plus one, so
    // 50000 gives 50001, even though a different second port was stored just before.
    SetGlobalSetting("new_listening_port", "50000");
    EXPECT_EQ(m_ui->listeningPortEdit->text(), "50000");
    EXPECT_TRUE(m_ui->obfuscatedPortLabel->text().startsWith("Obfuscated port is 50001,"));

    // Check Ports opens one page per port, the obfuscated one second.
    SetGlobalSetting("listening_port", "50000");
    // The host comes from an environment variable, so the pages open under a known host; both the
    // variable and the handler are removed right after the click.
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:9");
    UrlRecorder recorder;
    // Every http URL the click opens goes to recorder.open instead of a browser.
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    m_ui->checkPortsButton->click();
    QDesktopServices::unsetUrlHandler("http");
    qunsetenv("MARLPINE_WEB_HOST");
    // Two pages open: the first carries listening_port 50000 and the second the stored 50123, not
    // the 50001 the label shows.
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].path(), "/porttest.php");
    EXPECT_EQ(recorder.urls[0].query(), "port=50000");
    EXPECT_EQ(recorder.urls[1].query(), "port=50123");
}

} // namespace

#include "optionspage_test.moc"
