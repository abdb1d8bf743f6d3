// The options page in the running client: a folder shared through the
// add-shared-folder dialog for the user list only is seen by a listed user
// and not by another, unsharing it takes its files away (and refuses the
// uploads still waiting for them), a rescan shows its counts; the client data
// exported in one home is imported by a fresh home at its next start, and a
// damaged or later-version file is refused at once.
#include "qtclient/forms/options/addsharedfolderdialog.h"
#include "qtclient/forms/options/optionsdialogs.h"
#include "qtclient/forms/options/sharedfilesrescanneddialog.h"
#include "qtclient/forms/options/sharedfolderlist.h"
#include "qtclient/mainwindow/mainwindow.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/fileinfomap.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/quitting.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "qtclient/mainwindow/tests/mainwindowtestsupport.h"
#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using qttest::WaitUntil;

void WriteOptionsFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every denial the upload queue sends, as "user|file|reason".
class DenialRecorder : public TransferQueueManager::UploadOutput {
public:
    explicit DenialRecorder(QStringList* lines) : m_lines(lines) {}
    quint32 SendTransferRequest(const QString&, const QString&, qint64) override { return 1; }
    void OpenFileConnection(const QString&) override {}
    void SendUploadDenied(const QString& user, const QString& file, const QString& reason) override
    {
        m_lines->append(QStringList{user, file, reason}.join('|'));
    }
    void SendUploadPlaceInLine(const QString&, const QString&, quint32) override {}
    void SendUploadNotice(const QString&, const QString&, qint64) override {}
    void SendGetSharedFileList(const QString&) override {}
    void SendMessageToUser(const QString&, const MemStream&) override {}
    void TrackUser(const QString&) override {}
    void SendMessageUser(const QString&, const QString&) override {}

private:
    QStringList* m_lines;
};

// A whole client in a private home, as the program starts it.
class OptionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Home(); }
    void TearDown() override
    {
        m_answerer.reset();
        OptionsDialogs::SetChooser(nullptr);
        Stop();
        mainwindowtest::LeavePrivateHome();
    }
    void Home()
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        mainwindowtest::UsePrivateHome(*m_home);
    }
    void Start()
    {
        m_store = mainwindowtest::StartProgramStore();
        mainwindowtest::ModalCloser closer;
        m_window = std::make_unique<MainWindow>();
        m_window->Initialize();
        titles = closer.titles;
    }
    void Stop()
    {
        m_window.reset();
        mainwindowtest::EndProgramStore(m_store);
    }
    // From now until the test's end, the log-in dialog of a first run is
    // answered with the account, and every other box is closed.
    void AnswerLogIn(const QString& user, const QString& password)
    {
        m_answerer = std::make_unique<QTimer>();
        QObject::connect(m_answerer.get(), &QTimer::timeout, [user, password] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal->objectName() == "LoginAsDialog") {
                modal->findChild<QLineEdit*>("usernameEdit")->setText(user);
                modal->findChild<QLineEdit*>("passwordEdit")->setText(password);
                modal->findChild<QPushButton*>("loginButton")->click();
            } else {
                modal->close();
            }
        });
        m_answerer->start(0);
    }
    SharedFoldersManager* Shares() { return m_window->client().sharesManager(); }
    QStringList SharedNames(const QString& user)
    {
        FileInfoMap accessible;
        FileInfoMap locked;
        Shares()->CollectSharedFileList(user, accessible, locked);
        QStringList names;
        for (const auto& folder : accessible)
            for (const FileInfo& file : folder.second)
                names.append(QString::fromStdString(file.m_name));
        names.sort();
        return names;
    }
    template <typename W>
    static W* TopLevel(const char* objectName)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == objectName && window->isVisible())
                if (W* typed = qobject_cast<W*>(window))
                    return typed;
        return nullptr;
    }

    QStringList titles;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QTimer> m_answerer;
};

TEST_F(OptionsWindowTest, UserListShareIsSeenByListedUsersOnlyUntilUnshared)
{
    Start();
    QTemporaryDir music;
    WriteOptionsFile(music.filePath("one.mp3"), QByteArray(300 * 1024, 'x'));
    WriteOptionsFile(music.filePath("two.ogg"), QByteArray(200 * 1024, 'y'));
    const QString root = QDir::fromNativeSeparators(music.path());
    OptionsDialogs::SetChooser([&](OptionsDialogs::Choice, QWidget*, const QString&, const QString&) { return root; });
    Item::FromKey("user", "bob").Ensure("in_user_list");
    Item::FromKey("user", "eve");

    // Share Folder opens the dialog for a new root; the user list only.
    m_window->onToolBarActionTriggered(nullptr, "share_folder");
    auto* dialog = TopLevel<AddSharedFolderDialog>("AddSharedFolderDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->everyoneCheckBox->isChecked());
    EXPECT_FALSE(dialog->userListCheckBox->isEnabled());
    EXPECT_FALSE(dialog->visibleCheckBox->isVisible());
    dialog->selectFolderButton->click();
    EXPECT_EQ(dialog->selectedFolderEdit->text(), root);
    dialog->everyoneCheckBox->click();
    EXPECT_TRUE(dialog->userListCheckBox->isEnabled());
    EXPECT_TRUE(dialog->userListCheckBox->isChecked());
    EXPECT_FALSE(dialog->groupsListWidget->isEnabled());
    EXPECT_TRUE(dialog->visibleCheckBox->isVisible());
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();

    ASSERT_TRUE(WaitUntil([&] { return !Shares()->IsScanning() && Shares()->SharedFileCount() == 2; }));
    EXPECT_EQ(SharedNames("bob"), QStringList({"one.mp3", "two.ogg"}));
    EXPECT_TRUE(SharedNames("eve").isEmpty());
    const Item one = Shares()->FindSharedFile(root + "/one.mp3");
    EXPECT_TRUE(Shares()->IsFileVisibleToUser(one, "bob"));
    EXPECT_FALSE(Shares()->IsFileVisibleToUser(one, "eve"));
    // The scan's progress window went away by itself.
    ASSERT_TRUE(WaitUntil([] { return TopLevel<QDialog>("SharedFolderScanningInProgressDialog") == nullptr; }));

    QTreeWidget* list = m_window->form()->options.sharedFoldersList;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), root);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "User List");

    // A rescan reports what changed.
    WriteOptionsFile(music.filePath("three.flac"), QByteArray(10, 'z'));
    m_window->onToolBarActionTriggered(nullptr, "rescan_shares");
    SharedFilesRescannedDialog* notice = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        notice = TopLevel<SharedFilesRescannedDialog>("SharedFilesRescannedDialog");
        return notice != nullptr;
    }));
    EXPECT_EQ(notice->windowTitle(), "Shared Files Rescanned");
    EXPECT_EQ(notice->plainTextEdit->toPlainText(), "1 files added.\n0 files removed.");
    notice->close();

    // Bob's upload waits for a slot when the folder is unshared: it is
    // refused at once instead of at its turn.
    QStringList denials;
    TransferQueueManager* queue = m_window->client().transferQueue();
    queue->SetUploadOutput(std::make_unique<DenialRecorder>(&denials));
    SetGlobalSetting("upload_slots", "0");
    SetGlobalSetting("immediately_upload_small_files_enabled", "no");
    queue->OnQueueUploadRequested("bob", root + "/one.mp3");
    ASSERT_EQ(m_store->FindType("upload_entry")->ItemCount(), 1);

    // Narrowed to no group at all: bob's waiting upload goes at once.
    const Item rootItem = m_store->FindType("shared_folder")->FindItem(root);
    auto* narrow = new AddSharedFolderDialog(rootItem, m_window.get());
    narrow->userListCheckBox->click();
    EXPECT_TRUE(narrow->groupsListWidget->isEnabled());
    narrow->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(list->topLevelItem(0)->text(1), "");
    EXPECT_FALSE(Shares()->IsFileVisibleToUser(one, "bob"));
    EXPECT_EQ(m_store->FindType("upload_entry")->ItemCount(), 0);
    ASSERT_EQ(denials.size(), 1);
    EXPECT_EQ(denials.takeFirst().section('|', 2), "File not shared.");

    // The user list again, and a new request that waits.
    auto* widen = new AddSharedFolderDialog(rootItem, m_window.get());
    widen->userListCheckBox->click();
    widen->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(list->topLevelItem(0)->text(1), "User List");
    queue->OnQueueUploadRequested("bob", root + "/one.mp3");
    ASSERT_EQ(m_store->FindType("upload_entry")->ItemCount(), 1);
    EXPECT_TRUE(denials.isEmpty());

    list->setCurrentItem(list->topLevelItem(0));
    auto* folders = m_window->findChild<SharedFolderList*>();
    ASSERT_NE(folders, nullptr);
    folders->onUnshareFolder();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(SharedNames("bob").isEmpty());
    EXPECT_FALSE(Shares()->IsFileVisibleToUser(one, "bob"));
    EXPECT_EQ(m_store->FindType("upload_entry")->ItemCount(), 0);
    ASSERT_EQ(denials.size(), 1);
    EXPECT_TRUE(denials[0].startsWith("bob|")) << denials[0].toStdString();
    EXPECT_TRUE(denials[0].endsWith("|File not shared.")) << denials[0].toStdString();
}

// The newest copy of the client data on disk holds the bytes.
bool NewestCopyHolds(const QByteArray& bytes)
{
    QStringList copies = QDir(ClientDataLocation() + "/1").entryList({"marlpine-client.dat.*"}, QDir::Files);
    if (copies.isEmpty())
        return false;
    std::sort(copies.begin(), copies.end(), [](const QString& a, const QString& b) {
        return a.section('.', -1).toLongLong() < b.section('.', -1).toLongLong();
    });
    QFile file(ClientDataLocation() + "/1/" + copies.last());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes);
}

TEST_F(OptionsWindowTest, TheAccountTheSharesAndTheOptionsAreSavedWhenTheyAreMade)
{
    // The first run: the account is typed into the log-in dialog, the
    // question about sharing answered No; every other box is closed (the
    // connection attempts fail: nothing listens).
    AnswerLogIn("alice", "secret-pw");
    Start();
    EXPECT_EQ(GlobalSetting("username"), "alice");
    ASSERT_TRUE(WaitUntil([] { return NewestCopyHolds("secret-pw"); }));

    // A shared folder, through the dialog of the File Sharing page.
    QTemporaryDir music;
    WriteOptionsFile(music.filePath("one.mp3"), QByteArray(100, 'x'));
    const QString root = QDir::fromNativeSeparators(music.path());
    OptionsDialogs::SetChooser([&](OptionsDialogs::Choice, QWidget*, const QString&, const QString&) { return root; });
    m_window->onToolBarActionTriggered(nullptr, "share_folder");
    auto* dialog = TopLevel<AddSharedFolderDialog>("AddSharedFolderDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->selectFolderButton->click();
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(WaitUntil([&] { return NewestCopyHolds(root.toUtf8()); }));

    // A check box and a spin box of the page.
    Ui_OptionsPage& page = m_window->form()->options;
    page.maxUploadsPerUserSpinBox->setValue(4321);
    ASSERT_TRUE(WaitUntil([] { return NewestCopyHolds("4321"); }));

    // A server port typed into its box and left with Tab (no Return) is the
    // one the next connection dials, and is saved.
    page.serverPortBox->setFocus();
    page.serverPortBox->lineEdit()->selectAll();
    QTest::keyClicks(page.serverPortBox->lineEdit(), "24466");
    QTest::keyClick(page.serverPortBox->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(GlobalSetting("server_port"), "24466");
    ASSERT_TRUE(WaitUntil([] { return NewestCopyHolds("24466"); }));
    // Text that is no port changes nothing.
    QTest::keyClicks(page.serverPortBox->lineEdit(), "x");
    EXPECT_EQ(GlobalSetting("server_port"), "24466");
}

// The account changed in the log-in dialog that a double-click on the Login
// page's user name opens, or that the refused password's notice offers, is
// saved as soon as it is made, as the options page's own command saves it.
TEST_F(OptionsWindowTest, AnAccountChangedOutsideTheOptionsPageIsSavedAtOnce)
{
    // The first run's log-in dialog is answered; every other box closed
    // (the connection attempts fail: nothing listens).
    AnswerLogIn("alice", "first-pw");
    Start();
    ASSERT_TRUE(WaitUntil([] { return NewestCopyHolds("first-pw"); }));
    m_window->show();

    const struct {
        const char* way;
        std::function<void()> open;
        const char* password;
    } ways[] = {
        {"double-click on the user name", [&] { QTest::mouseDClick(m_window->form()->usernameEdit, Qt::LeftButton); },
         "double-click-pw"},
        {"refused password",
         [&] {
             m_window->onConnectionFailed("INVALIDPASS");
             auto* notice = TopLevel<QDialog>("InvalidPasswordDialog");
             ASSERT_NE(notice, nullptr);
             notice->findChild<QPushButton*>("loginAsButton")->click();
         },
         "refused-pw"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        w.open();
        auto* login = TopLevel<QDialog>("LoginAsDialog");
        ASSERT_NE(login, nullptr);
        EXPECT_FALSE(login->isModal());
        login->findChild<QLineEdit*>("usernameEdit")->setText("bob");
        login->findChild<QLineEdit*>("passwordEdit")->setText(w.password);
        login->findChild<QPushButton*>("loginButton")->click();
        EXPECT_EQ(GlobalSetting("password"), w.password);
        EXPECT_TRUE(WaitUntil([&] { return NewestCopyHolds(w.password); }));
        ASSERT_TRUE(WaitUntil([] { return TopLevel<QDialog>("LoginAsDialog") == nullptr; }));
    }
}

TEST_F(OptionsWindowTest, PageActsOnTheWindowAndItsLists)
{
    Start();
    QTabWidget* tabs = m_window->form()->tabControl;
    // The stored first tab (by default Search) is shown at the start.
    EXPECT_EQ(tabs->currentWidget(), m_window->form()->searchTab);

    Ui_OptionsPage& page = m_window->form()->options;
    ASSERT_EQ(tabs->count(), 7);
    page.showDiagnosticsCheckBox->click();
    ASSERT_EQ(tabs->count(), 8);
    EXPECT_EQ(tabs->tabText(7), "Diagnostics");
    EXPECT_EQ(GlobalSetting("show_diagnostics"), "yes");
    page.showDiagnosticsCheckBox->click();
    EXPECT_EQ(tabs->count(), 7);

    // Excluded extensions are listed as the transfer queue keeps them.
    EXPECT_EQ(page.excludedExtensionsEdit->text(), ".ini");
    Item::FromKey("excluded_download_extension", ".nfo");
    EXPECT_EQ(page.excludedExtensionsEdit->text(), ".ini .nfo");
    m_store->FindType("excluded_download_extension")->FindItem(".ini").Remove();
    EXPECT_EQ(page.excludedExtensionsEdit->text(), ".nfo");

    // The search history is cleared at once.
    // The search window declares the history's type.
    ASSERT_NE(m_store->FindType("search_record"), nullptr);
    Type& records = *m_store->FindType("search_record");
    records.GetItem("jazz");
    records.GetItem("blues");
    page.clearSearchHistoryButton->click();
    EXPECT_EQ(records.ItemCount(), 0);

    {
        mainwindowtest::ModalCloser closer;
        page.clearSizeSettingsButton->click();
        EXPECT_EQ(closer.titles, QStringList{"Reset Size Settings"});
    }
    EXPECT_EQ(GlobalSetting("reset_size_settings"), "yes");

    // A right click below the last row opens no menu.
    auto* folders = m_window->findChild<SharedFolderList*>();
    ASSERT_NE(folders, nullptr);
    folders->onSharedFoldersListContextMenuRequested(QPoint(5, 500));
}

TEST_F(OptionsWindowTest, ExportedDataIsImportedByAFreshHomeAtItsNextStart)
{
    Start();
    QTemporaryDir shared;
    const QString root = QDir::fromNativeSeparators(shared.path());
    QTemporaryDir outside;
    const QString chosen = outside.filePath("backup");
    OptionsDialogs::SetChooser([&](OptionsDialogs::Choice choice, QWidget*, const QString&, const QString&) {
        return choice == OptionsDialogs::Choice::Folder ? root : chosen;
    });
    m_window->form()->options.chatTimestampsBox->setCurrentIndex(2);
    m_window->form()->options.maxUploadsPerUserSpinBox->setValue(321);
    Item::FromKey("user", "bob").Ensure("in_user_list");
    auto* dialog = new AddSharedFolderDialog(Item(), m_window.get());
    dialog->selectFolderButton->click();
    dialog->everyoneCheckBox->click();
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(WaitUntil([&] { return !Shares()->IsScanning(); }));
    {
        mainwindowtest::ModalCloser closer;
        m_window->form()->options.exportClientDataButton->click();
        EXPECT_EQ(closer.titles, QStringList{"Client data exported"});
    }
    const QString exported = chosen + ".mvx1";
    ASSERT_TRUE(QFile::exists(exported));
    Stop();

    // A fresh home: the import is chosen there and applies at the next start.
    Home();
    Start();
    EXPECT_EQ(GlobalSetting("chat_timestamps"), "per_message_short");
    {
        mainwindowtest::ModalCloser closer;
        OptionsDialogs::SetChooser(
            [&](OptionsDialogs::Choice, QWidget*, const QString&, const QString&) { return exported; });
        m_window->form()->options.importClientDataButton->click();
        EXPECT_EQ(closer.titles, QStringList{"Please restart your client"});
    }
    EXPECT_EQ(GlobalSetting("chat_timestamps"), "per_message_short");
    Stop();
    Start();
    EXPECT_EQ(titles.value(0), "Data successfully imported");
    EXPECT_EQ(GlobalSetting("chat_timestamps"), "per_message_long");
    EXPECT_EQ(m_window->form()->options.chatTimestampsBox->currentIndex(), 2);
    EXPECT_EQ(m_window->form()->options.maxUploadsPerUserSpinBox->value(), 321);
    EXPECT_TRUE(Item::FromKey("user", "bob").Has("in_user_list"));
    const Item folder = m_store->FindType("shared_folder")->FindItem(root);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder.Has("shared_userlist"));
    EXPECT_FALSE(folder.Has("shared_public"));
    QTreeWidget* list = m_window->form()->options.sharedFoldersList;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "User List");
}

TEST_F(OptionsWindowTest, DamagedOrLaterVersionImportIsRefusedAndTheDataStays)
{
    Start();
    QTemporaryDir files;
    const QString good = files.filePath("good.mvx1");
    ASSERT_TRUE(DataSaver::Instance()->Write(good));
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    WriteOptionsFile(files.filePath("cut.mvx1"), bytes.left(bytes.size() / 2));
    WriteOptionsFile(files.filePath("later.mvx2"), bytes);
    WriteOptionsFile(files.filePath("tail.mvx1"), bytes + "junk");
    struct Case {
        const char* file;
        const char* title;
    } cases[] = {
        {"cut.mvx1", "Data import refused"},
        {"later.mvx2", "Data import refused"},
        {"tail.mvx1", "Data import refused"},
        {"good.mvx1", "Please restart your client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QSettings("MarlpineQt", "MarlpineQt").remove("ImportClientDataFrom");
        const QString path = files.filePath(c.file);
        OptionsDialogs::SetChooser(
            [&](OptionsDialogs::Choice, QWidget*, const QString&, const QString&) { return path; });
        mainwindowtest::ModalCloser closer;
        m_window->form()->options.importClientDataButton->click();
        EXPECT_EQ(closer.titles, QStringList{c.title});
        const bool requested = QSettings("MarlpineQt", "MarlpineQt").contains("ImportClientDataFrom");
        EXPECT_EQ(requested, QByteArray(c.title) == "Please restart your client");
    }

    // A file that went bad between the choice and the start is refused
    // there too, and the ordinary load runs.
    SetGlobalSetting("qt_style", "Kept");
    Stop();
    QSettings("MarlpineQt", "MarlpineQt").setValue("ImportClientDataFrom", files.filePath("later.mvx2"));
    Start();
    EXPECT_EQ(titles.value(0), "Data import failed");
    EXPECT_EQ(GlobalSetting("qt_style"), "Kept");
}

} // namespace
