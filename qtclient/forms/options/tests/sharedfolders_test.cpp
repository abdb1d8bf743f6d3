// The shared-folder list's rows and access labels, the add-shared-folder
// dialog's states and what it writes, the rescan and scan-progress notices,
// and the appearance options (colours, style, language).
#include "qtclient/forms/options/addsharedfolderdialog.h"
#include "qtclient/forms/options/appearanceoptions.h"
#include "qtclient/forms/options/optionslayout.h"
#include "qtclient/forms/options/sharedfilesrescanneddialog.h"
#include "qtclient/forms/options/sharedfolderlist.h"
#include "qtclient/forms/options/sharedfolderscanninginprogressdialog.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/type.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "tests/support/qttestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The share types as the shares manager declares them.
class SharesStoreTest : public ::testing::Test {
protected:
    // Each test gets a new store and saver with the shared-folder types declared before the list
    // is built and initialized, so every test starts from an empty tree. The folder type has three
    // value partners and a separately declared relation to groups.
    void SetUp() override
    {
        m_store = std::make_unique<ScopedDataStore>();
        m_saver = new DataSaver(1);
        DeclareSettingTypes(*m_store);
        Type& folder = m_store->CreateType("shared_folder", TypeKind::Entity, true);
        Type& group = m_store->CreateType("user_list_group", TypeKind::Entity, true);
        folder.Relate(m_store->CreateType("shared_public", TypeKind::Value, true), 1, 0);
        folder.Relate(m_store->CreateType("shared_userlist", TypeKind::Value, true), 1, 0);
        folder.Relate(m_store->CreateType("visible_to_non_shared", TypeKind::Value, true), 1, 0);
        folder.Relate(group, 1, 1);
        m_window = std::make_unique<QWidget>();
        m_tree = new QTreeWidget(m_window.get());
        m_tree->setColumnCount(2);
        m_list = new SharedFolderList(m_tree, m_window.get());
        m_list->Initialize();
    }
    // Teardown runs in reverse order: the window goes first, taking the tree and the list it
    // parents, then the saver, then the store, so no widget outlives the store it shows.
    void TearDown() override
    {
        m_window.reset();
        delete m_saver;
        m_store.reset();
    }
    // Matches the path against column 0 exactly, case included. The "<no row>" marker lets a
    // missing row be told apart from a row with an empty access label.
    QString Access(const QString& folder) const
    {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            if (m_tree->topLevelItem(i)->text(0) == folder)
                return m_tree->topLevelItem(i)->text(1);
        return QStringLiteral("<no row>");
    }
    // Calling these helpers creates the item if needed: Group("work") alone is enough to give the
    // dialog a third group row.
    Item Folder(const char* name) { return Item::FromKey("shared_folder", name); }
    Item Group(const char* name) { return Item::FromKey("user_list_group", name); }

    std::unique_ptr<ScopedDataStore> m_store;
    DataSaver* m_saver = nullptr;
    std::unique_ptr<QWidget> m_window;
    QTreeWidget* m_tree = nullptr;
    SharedFolderList* m_list = nullptr;
};

TEST_F(SharesStoreTest, RowsAndAccessLabelsFollowTheStore)
{
    EXPECT_EQ(m_tree->headerItem()->text(0), "Shared folder");
    EXPECT_EQ(m_tree->headerItem()->text(1), "Accessible to");
    EXPECT_EQ(m_tree->columnWidth(0), 400);

    const Item music = Folder("/home/a/Music");
    EXPECT_EQ(Access("/home/a/Music"), "");
    // Groups related in the order b, A, a are labelled "A, a, b": names are sorted, with capitals
    // first.
    music.Relate(Group("b"));
    music.Relate(Group("A"));
    music.Relate(Group("a"));
    EXPECT_EQ(Access("/home/a/Music"), "A, a, b");
    // A user-list share replaces the group names in the label, and a public share outranks both.
    music.Ensure("shared_userlist");
    EXPECT_EQ(Access("/home/a/Music"), "User List");
    music.Ensure("shared_public");
    EXPECT_EQ(Access("/home/a/Music"), "Everyone");
    music.ClearRelated("shared_public");
    music.ClearRelated("shared_userlist");
    music.Unrelate(Group("A"));
    music.Unrelate(Group("b"));
    EXPECT_EQ(Access("/home/a/Music"), "a");
    music.Unrelate(Group("a"));
    EXPECT_EQ(Access("/home/a/Music"), "");
    // Other partners leave the column alone.
    music.Relate(Group("z"));
    // Still "z" afterwards, because visible_to_non_shared is not shown in the access column.
    music.Ensure("visible_to_non_shared");
    EXPECT_EQ(Access("/home/a/Music"), "z");

    // Paths differing in case are separate rows.
    Folder("/home/a/music").Ensure("shared_public");
    ASSERT_EQ(m_tree->topLevelItemCount(), 2);
    EXPECT_EQ(Access("/home/a/music"), "Everyone");
    EXPECT_EQ(Access("/home/a/Music"), "z");

    // As the assertions that follow show, row 1 is the lowercase path at this point; unsharing
    // removes both the row and the store item.
    m_tree->setCurrentItem(m_tree->topLevelItem(1));
    m_list->onUnshareFolder();
    ASSERT_EQ(m_tree->topLevelItemCount(), 1);
    EXPECT_EQ(m_tree->topLevelItem(0)->text(0), "/home/a/Music");
    EXPECT_FALSE(m_store->FindType("shared_folder")->FindItem("/home/a/music"));
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_list->onUnshareFolder();
    EXPECT_EQ(m_tree->topLevelItemCount(), 0);
    // Nothing selected: nothing to do.
    m_list->onUnshareFolder();
    // With nothing selected, opening permissions must do nothing: no dialog appears.
    m_list->onSetFolderPermissions();
}

TEST_F(SharesStoreTest, DialogEditsAnExistingRootsAccess)
{
    const Item root = Folder("/data/shows");
    root.Relate(Group("friends"));
    root.Relate(Group("family"));
    Group("work");

    // A QPointer is used so the test can see the dialog delete itself after OK.
    QPointer<AddSharedFolderDialog> dialog = new AddSharedFolderDialog(root, m_window.get());
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Add Shared Folder");
    // For an existing root the path is fixed, so the folder button and the path edit are disabled.
    EXPECT_FALSE(dialog->selectFolderButton->isEnabled());
    EXPECT_FALSE(dialog->selectedFolderEdit->isEnabled());
    EXPECT_EQ(dialog->selectedFolderEdit->text(), "/data/shows");
    EXPECT_FALSE(dialog->everyoneCheckBox->isChecked());
    EXPECT_FALSE(dialog->userListCheckBox->isChecked());
    EXPECT_TRUE(dialog->groupsListWidget->isEnabled());
    EXPECT_TRUE(dialog->visibleCheckBox->isVisible());
    QStringList rows;
    QStringList checked;
    for (int i = 0; i < dialog->groupsListWidget->count(); ++i) {
        rows.append(dialog->groupsListWidget->item(i)->text());
        if (dialog->groupsListWidget->item(i)->checkState() == Qt::Checked)
            checked.append(rows.last());
    }
    // The dialog lists every group in the store, sorted, and pre-checks only the root's own
    // groups.
    EXPECT_EQ(rows, QStringList({"family", "friends", "work"}));
    EXPECT_EQ(checked, QStringList({"family", "friends"}));

    // Narrowed to family; then visible to everyone.
    dialog->groupsListWidget->item(1)->setCheckState(Qt::Unchecked);
    dialog->visibleCheckBox->setChecked(true);
    // OK writes to the store straight away, so the label is checked before the dialog is gone.
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(root.IsRelatedTo(Group("family")));
    EXPECT_FALSE(root.IsRelatedTo(Group("friends")));
    EXPECT_TRUE(root.Has("visible_to_non_shared"));
    EXPECT_EQ(Access("/data/shows"), "family");
    // The dialog is deleted later, from the event loop, so the test waits for the pointer to
    // clear.
    qttest::WaitUntil([&] { return dialog.isNull(); });
    EXPECT_TRUE(dialog.isNull());

    // With the whole user list checked, group rows are not written.
    auto* again = new AddSharedFolderDialog(root, m_window.get());
    again->userListCheckBox->setChecked(true);
    // Checking the user list disables the group list, and a group ticked afterwards is not
    // written.
    EXPECT_FALSE(again->groupsListWidget->isEnabled());
    again->groupsListWidget->item(2)->setCheckState(Qt::Checked);
    again->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(root.Has("shared_userlist"));
    EXPECT_FALSE(root.IsRelatedTo(Group("work")));
    EXPECT_EQ(Access("/data/shows"), "User List");

    // Cancel changes nothing; a new root without a folder shares nothing.
    auto* cancelled = new AddSharedFolderDialog(root, m_window.get());
    cancelled->everyoneCheckBox->setChecked(true);
    cancelled->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(root.Has("shared_public"));
    // A default Item starts a new root; with no folder chosen, OK adds nothing, so the count stays
    // at the one existing folder.
    auto* empty = new AddSharedFolderDialog(Item(), m_window.get());
    empty->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(m_store->FindType("shared_folder")->ItemCount(), 1);
}

TEST_F(SharesStoreTest, PermissionsOfAFolderUnsharedMeanwhileAreWrittenNowhere)
{
    const Item shows = Folder("/data/shows");
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_list->onSetFolderPermissions();
    // onSetFolderPermissions opens its dialog as a child of the window, which is how the test
    // finds it.
    QPointer<AddSharedFolderDialog> dialog = m_window->findChild<AddSharedFolderDialog*>();
    ASSERT_FALSE(dialog.isNull());
    dialog->everyoneCheckBox->setChecked(true);

    // While the dialog is open the folder is unshared, and other folders are
    // shared; the store hands the unshared folder's record to one of them
    // (under the address checker it never does, and a read through the
    // unshared folder's record is reported instead).
    const ItemRecord* freed = shows.record();
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_list->onUnshareFolder();
    // Up to 64 new folders are created, looking for one that received the unshared folder's record
    // address.
    Item reused;
    for (int i = 0; i < 64 && !reused; ++i) {
        const Item folder = Folder(qPrintable(QStringLiteral("/data/other%1").arg(i)));
        if (folder.record() == freed)
            reused = folder;
    }
    // Where the pool never reuses records, the test goes on without a reused folder.
    ASSERT_TRUE(reused || !RecordPool::ReusesRooms()) << "the fixture needs the freed record to be used again";

    // OK must write neither to the folder that took over the record nor to any other folder.
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    for (const Item& folder : m_store->FindType("shared_folder")->AllItems()) {
        EXPECT_FALSE(folder.Has("shared_public")) << folder.toStdString();
        EXPECT_EQ(Access(folder.toQString()), "") << folder.toStdString();
    }
    EXPECT_FALSE(m_store->FindType("shared_folder")->FindItem("/data/shows"));
    ASSERT_TRUE(qttest::WaitUntil([&] { return dialog.isNull(); }));

    // A folder shared again under the same path is the folder the dialog
    // names: its choices go there.
    Folder("/music");
    m_tree->setCurrentItem(m_tree->findItems("/music", Qt::MatchExactly).value(0));
    m_list->onSetFolderPermissions();
    // The first dialog is gone by now, so the only child dialog is the new one.
    dialog = m_window->findChildren<AddSharedFolderDialog*>().value(0);
    ASSERT_FALSE(dialog.isNull());
    dialog->everyoneCheckBox->setChecked(true);
    m_tree->setCurrentItem(m_tree->findItems("/music", Qt::MatchExactly).value(0));
    m_list->onUnshareFolder();
    // The folder comes back under the same path before OK, and the dialog's choices must land on
    // it.
    const Item back = Folder("/music");
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(back.Has("shared_public"));
    EXPECT_EQ(Access("/music"), "Everyone");
}

TEST(ShareNoticesTest, RescanNoticeAndScanProgress)
{
    QWidget parent;
    // Each call opens a new shown window; two calls give two separate notices.
    SharedFilesRescannedDialog* first = SharedFilesRescannedDialog::ShowCounts(&parent, 0, 0);
    SharedFilesRescannedDialog* second = SharedFilesRescannedDialog::ShowCounts(&parent, 1, 12);
    EXPECT_EQ(first->objectName(), "SharedFilesRescannedDialog");
    EXPECT_EQ(first->windowTitle(), "Shared Files Rescanned");
    EXPECT_EQ(first->width(), 337);
    EXPECT_GE(first->height(), 88);
    // The counts are inserted without plural forms, so a count of one still reads "1 files".
    EXPECT_EQ(first->plainTextEdit->toPlainText(), "0 files added.\n0 files removed.");
    EXPECT_EQ(second->plainTextEdit->toPlainText(), "1 files added.\n12 files removed.");
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_FALSE(first->plainTextEdit->isReadOnly());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));

    QPointer<SharedFolderScanningInProgressDialog> progress =
        new SharedFolderScanningInProgressDialog(nullptr, &parent);
    progress->show();
    EXPECT_EQ(progress->windowTitle(), "Folder Scanning in Progress");
    EXPECT_EQ(progress->lastFolderLabel->text(), "last folder");
    EXPECT_EQ(progress->fileCountLabel->text(), "file count");
    EXPECT_TRUE(progress->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(progress->windowFlags() & Qt::CustomizeWindowHint);
    // Each report replaces both labels, including a count of zero.
    progress->OnIndexedFileCountUpdated("/data/shows/s1", 0);
    EXPECT_EQ(progress->fileCountLabel->text(), "0");
    progress->OnIndexedFileCountUpdated("/data/shows/s2", 123456);
    EXPECT_EQ(progress->lastFolderLabel->text(), "/data/shows/s2");
    EXPECT_EQ(progress->fileCountLabel->text(), "123456");
    // Finishing closes the progress dialog, which then deletes itself.
    progress->OnFolderScanningFinished();
    EXPECT_TRUE(qttest::WaitUntil([&] { return progress.isNull(); }));
}

// Answers the next modal question with the given button.
class Answer : public QObject {
public:
    // A zero-interval timer fires on each turn of the event loop, including the nested loop a
    // modal box runs, so it clicks the button once the box is up. Turns with no modal message box
    // do nothing. The timer stops when the object goes out of scope, which is why each use sits in
    // its own block.
    explicit Answer(QMessageBox::StandardButton button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles.append(box->windowTitle());
                box->button(button)->click();
            }
        });
        m_timer.start(0);
    }
    // Records the title of each box answered, so a test can check which question was asked.
    QStringList titles;

private:
    QTimer m_timer;
};

TEST(AppearanceOptionsTest, ColoursResetStyleAndLanguage)
{
    QTemporaryDir home;
    // QSettings is pointed at a temporary directory, so the language write below stays inside the
    // test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    ScopedDataStore store;
    auto* saver = new DataSaver(1);
    DeclareSettingTypes(store);
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    Ui_OptionsPage ui;
    ui.setupUi(tabs);
    AppearanceOptions appearance(&ui, &window);
    appearance.DeclareSettings();
    // DeclareSettings creates sixteen colour settings, each with a default value, a current value
    // and a display text.
    ASSERT_EQ(store.FindType("color_setting")->ItemCount(), 16);
    auto colour = [](const char* key) {
        return Item::FromKeyAttribute("color_setting", key, "color_setting_value").toQString();
    };
    EXPECT_EQ(colour("transfer_failed"), "#ff0a47");
    EXPECT_EQ(colour("chat_own_messages"), "#00aaff");
    // The window-text default comes from the current palette rather than a fixed value.
    EXPECT_EQ(colour("window_text"), QGuiApplication::palette().color(QPalette::WindowText).name());
    EXPECT_EQ(Item::FromKeyAttribute("color_setting", "transfer_failed", "color_setting_text").toQString(),
              "Transfers - Failed");
    // Only the current colour value is saved; the default is not.
    EXPECT_TRUE(saver->IsPersistentType(*store.FindType("color_setting_value")));
    EXPECT_FALSE(saver->IsPersistentType(*store.FindType("color_setting_default_value")));
    appearance.ApplyStoredAppearance();

    auto setColour = [](const char* key, const char* value) {
        const Item setting = Item::FromKey("color_setting", key);
        setting.ClearRelated("color_setting_value");
        setting.Relate(Item::FromKey("color_setting_value", value));
    };
    // Changing a stored colour reaches the application palette at once.
    setColour("window_background", "#123456");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), "#123456");
    setColour("transfer_failed", "#010203");
    {
        Answer no(QMessageBox::No);
        // Answering No to the confirmation leaves every custom colour as it was.
        appearance.resetColorSettings();
        EXPECT_EQ(no.titles, QStringList{"Reset color settings?"});
    }
    EXPECT_EQ(colour("transfer_failed"), "#010203");
    {
        Answer yes(QMessageBox::Yes);
        appearance.resetColorSettings();
    }
    EXPECT_EQ(colour("transfer_failed"), "#ff0a47");
    // Answering Yes restores the defaults, so the custom window background is gone too.
    EXPECT_NE(colour("window_background"), "#123456");

    // The style is read from a global setting, and the language from the user's QSettings.
    SetGlobalSetting("qt_style", "fusion");
    QSettings("MarlpineQt", "MarlpineQt").setValue("Language", "German");
    appearance.FillStyleAndLanguage();
    EXPECT_EQ(ui.stylesBox->currentText(), "Fusion");
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    EXPECT_EQ(ui.languageBox->currentText(), "Deutsch");
    ASSERT_EQ(ui.languageBox->count(), 9);
    EXPECT_EQ(ui.languageBox->itemText(5), QString::fromUtf8("русский"));
    {
        Answer ok(QMessageBox::Ok);
        // As the assertion below shows, index 2 is French; changing it shows one notice and writes
        // the new language name at once.
        ui.languageBox->setCurrentIndex(2);
        EXPECT_EQ(ok.titles, QStringList{"Language Setting"});
    }
    EXPECT_EQ(QSettings("MarlpineQt", "MarlpineQt").value("Language").toString(), "French");
    delete saver;
}

} // namespace
