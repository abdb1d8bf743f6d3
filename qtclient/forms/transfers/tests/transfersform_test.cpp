// The transfers window on a real transfer queue: rows, statuses, progress,
// menus and completion alerts.
#include "qtclient/forms/transfers/downloadmenuoptions.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/forms/transfers/transfersformlayout.h"
#include "qtclient/forms/transfers/uploadmenuoptions.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/transfers/tests/transferdownloadfixture.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/tests/uikit_test_support.h"
#include "qtclient/uikit/treewidget.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>

namespace {

// Builds a TransfersForm on the download fixture's store and queue manager, with status colours,
// an event tool bar and a tab widget holding the form.
class TransfersFormTest : public downloadtest::DownloadQueueFixture {
protected:
    void SetUp() override
    {
        DownloadQueueFixture::SetUp();
        store.CreateType("color_setting", TypeKind::Entity, true)
            .Relate(store.CreateType("color_setting_value", TypeKind::Value, true), 1, 0);
        // Each status group gets its own colour, so a row's foreground tells which group its
        // status fell into; for example, #0000ff means in progress.
        const char* colours[][2] = {{"transfer_complete", "#00aa00"}, {"transfer_in_progress", "#0000ff"},
                                    {"transfer_queued", "#808080"},   {"transfer_failed", "#ff0000"},
                                    {"transfer_paused", "#aaaa00"},   {"transfer_other", "#000000"}};
        for (const auto& colour : colours)
            store["color_setting"][colour[0]].Relate(store["color_setting_value"][colour[1]]);
        events = std::make_unique<EventToolBar>(&host);
        host.active = false;
        tabs = std::make_unique<QTabWidget>();
        // Kept as a raw pointer because addTab gives the tab widget ownership; resetting tabs in
        // TearDown deletes the form.
        form = new TransfersForm();
        tabs->addTab(form, QStringLiteral("Transfers"));
        form->initialize(manager.get());
        form->onDataLoaded();
        // Loading is reported after initialize. FlatTransfersFormTest calls onTransfersLoaded
        // again to pick up a changed list mode.
        form->onTransfersLoaded();
        // The user menu's entries, as the main window adds them: after a
        // separator, for the one user of the rows.
        form->setUserMenuFiller([](QMenu* menu, const QString& user) {
            if (!menu->actions().isEmpty())
                menu->addSeparator();
            menu->addAction(QStringLiteral("user entries of ") + user);
        });
    }

    void TearDown() override
    {
        // The queue frees the live values it is shown.
        for (const char* type : {"write_position", "bytes_per_second"})
            store[type].RemoveAllItems();
        // The tabs, and with them the form, go before the events bar and before the base fixture's
        // TearDown.
        tabs.reset();
        events.reset();
        DownloadQueueFixture::TearDown();
    }

    // The live position and rate the queue keeps for a running transfer.
    void Live(const Item& download, qint64 position, int rate)
    {
        // Each call allocates a fresh value whose address is the item key, so every call relates
        // distinct items.
        download.Relate(store["write_position"][ItemKey::FromPointer(new qint64(position))]);
        download.Relate(store["bytes_per_second"][ItemKey::FromPointer(new int(rate))]);
    }
    TreeWidget* Downloads() { return form->downloadsList(); }
    QTreeWidgetItem* RowOf(const Item& download) { return TransfersForm::RowOf(download, "download_list_node"); }
    void SetStatus(const Item& download, const char* status)
    {
        manager->SetDownloadStatus(download, QString::fromLatin1(status));
    }
    // The menu's captions, a submenu's after its own caption in brackets.
    static QStringList Captions(QMenu* menu)
    {
        QStringList captions;
        // Separators become "-" and submenus recurse, so one list describes the whole menu, for
        // example "Notify me when... [File download completes|Folder download completes]".
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                captions << QStringLiteral("-");
            else if (action->menu())
                captions << action->text() + QStringLiteral(" [") + Captions(action->menu()).join(QStringLiteral("|")) +
                                QStringLiteral("]");
            else
                captions << action->text();
        }
        return captions;
    }
    // Selects exactly the given rows and builds the menu as a right click would. The options
    // object comes back through the out parameter; both are freed after the captions are read, and
    // no menu gives an empty list.
    QStringList MenuFor(const QList<QTreeWidgetItem*>& rows)
    {
        Downloads()->clearSelection();
        for (QTreeWidgetItem* row : rows)
            row->setSelected(true);
        QObject* options = nullptr;
        std::unique_ptr<QMenu> menu(form->buildDownloadsMenu(&options));
        std::unique_ptr<QObject> owner(options);
        return menu ? Captions(menu.get()) : QStringList();
    }

    uikittest::FakeHost host;
    std::unique_ptr<EventToolBar> events;
    std::unique_ptr<QTabWidget> tabs;
    TransfersForm* form = nullptr;
};

TEST_F(TransfersFormTest, DownloadsGroupByUserAndFolderAndGroupsGoWithTheirLastFile)
{
    // Three ann downloads in two folders plus one bob download give two user rows. Removing
    // downloads removes their folder and user rows, and the store nodes behind them, once each
    // group's last file leaves.
    const Item a = Add("ann", "Music\\Album", "a.mp3");
    const Item b = Add("ann", "Music\\Album", "b.mp3");
    const Item c = Add("ann", "Music\\Other", "c.mp3");
    const Item d = Add("bob", "Music\\Album", "d.mp3", 0);
    ASSERT_EQ(Downloads()->topLevelItemCount(), 2);
    QTreeWidgetItem* ann = Downloads()->topLevelItem(0);
    EXPECT_EQ(ann->text(0), QStringLiteral("ann"));
    ASSERT_EQ(ann->childCount(), 2);
    // The folder text lists the path parts last first, so Music\Album shows as Album/Music.
    EXPECT_EQ(ann->child(0)->text(1), QStringLiteral("Album/Music"));
    EXPECT_EQ(ann->child(0)->childCount(), 2);
    EXPECT_EQ(RowOf(a)->parent(), RowOf(b)->parent());
    EXPECT_NE(RowOf(a)->parent(), RowOf(c)->parent());
    EXPECT_EQ(RowOf(a)->text(2), QStringLiteral("a.mp3"));
    // The size column shows 1,000 for a download added with the default size and stays empty for
    // the one added with 0.
    EXPECT_EQ(RowOf(a)->text(7), QStringLiteral("1,000"));
    EXPECT_EQ(RowOf(d)->text(7), QString());
    EXPECT_EQ(form->downloadEntriesUnder(ann).Size(), 3);
    EXPECT_EQ(form->downloadUserRowOf(RowOf(a)), ann);

    manager->RemoveDownload(c);
    EXPECT_EQ(ann->childCount(), 1);
    // Two folder nodes remain: ann's Album and bob's Album.
    EXPECT_EQ(store["download_list_folder_node"].ItemCount(), 2);
    manager->RemoveDownload(d);
    EXPECT_EQ(Downloads()->topLevelItemCount(), 1);
    EXPECT_EQ(store["download_list_user_node"].ItemCount(), 1);
    manager->RemoveDownload(a);
    manager->RemoveDownload(b);
    EXPECT_EQ(Downloads()->topLevelItemCount(), 0);
    for (const char* type : {"download_list_user_node", "download_list_folder_node", "download_list_node"})
        EXPECT_EQ(store[type].ItemCount(), 0) << type;
}

TEST_F(TransfersFormTest, StatusesShowTheirTextsColoursAndGroupSummaries)
{
    const Item a = Add("ann", "Music", "a.mp3");
    const Item b = Add("ann", "Music", "b.mp3");
    SetStatus(a, "downloading");
    SetStatus(b, "paused");
    QTreeWidgetItem* folder = RowOf(a)->parent();
    EXPECT_EQ(RowOf(a)->text(3), QStringLiteral("Downloading"));
    // Downloading takes the in-progress colour, and paused takes its own.
    EXPECT_EQ(RowOf(a)->foreground(2).color(), QColor(QStringLiteral("#0000ff")));
    EXPECT_EQ(RowOf(b)->foreground(0).color(), QColor(QStringLiteral("#aaaa00")));
    // Expanded groups keep an empty status but follow the summary's colour.
    EXPECT_EQ(folder->text(3), QString());
    EXPECT_EQ(folder->foreground(1).color(), QColor(QStringLiteral("#0000ff")));
    // Collapsed, the folder shows its summary status, here Downloading from a rather than b's
    // Paused.
    folder->setExpanded(false);
    EXPECT_EQ(folder->text(3), QStringLiteral("Downloading"));

    // The denial reason becomes a sentence-case status text, and denied takes the failed colour.
    b.Relate(store["denial_reason"]["TOO MANY FILES"]);
    SetStatus(b, "denied");
    EXPECT_EQ(RowOf(b)->text(3), QStringLiteral("Too many files"));
    EXPECT_EQ(RowOf(b)->foreground(0).color(), QColor(QStringLiteral("#ff0000")));
    // With a complete, the folder summary comes from b: Denied.
    SetStatus(a, "complete");
    EXPECT_EQ(folder->text(3), QStringLiteral("Denied"));

    // Place in line shows for the denied row and is cleared once the row is queued.
    b.Relate(store["place_in_line"]["7"]);
    EXPECT_EQ(RowOf(b)->text(8), QStringLiteral("7"));
    SetStatus(b, "queued");
    EXPECT_EQ(RowOf(b)->text(8), QString());
    // The tab reads [0/0] with only a queued download and [1/0] once one is downloading.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Transfers [0/0]"));
    SetStatus(b, "downloading");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Transfers [1/0]"));
}

TEST_F(TransfersFormTest, ProgressFillsTheRowAndTheCollapsedGroupsWithoutDividingByZero)
{
    const Item a = Add("ann", "Music", "a.mp3", 2000);
    const Item b = Add("ann", "Music", "b.mp3", 2000);
    const Item empty = Add("ann", "Music", "empty.mp3", 0);
    SetStatus(a, "downloading");
    SetStatus(b, "queued");
    SetStatus(empty, "downloading");
    // a has written 500 of 2000 bytes at 1536 bytes per second, and the empty file has written
    // nothing of nothing.
    Live(a, 500, 1536);
    Live(empty, 0, 0);
    QTreeWidgetItem* folder = RowOf(a)->parent();
    QTreeWidgetItem* user = folder->parent();
    // Collapsing the user row makes it show totals over all three files.
    user->setExpanded(false);
    form->onDownloadProgress(a);
    auto* bar = qobject_cast<QProgressBar*>(Downloads()->itemWidget(RowOf(a), 4));
    ASSERT_TRUE(bar);
    // 500 of 2000 is 25.0%; 1500 bytes left at 1536 bytes per second shows as 0s, and the rate of
    // 1536 shows as 1.5.
    EXPECT_EQ(bar->format(), QStringLiteral("500 (25.0%)"));
    EXPECT_EQ(bar->value(), 25);
    EXPECT_EQ(RowOf(a)->text(5), QStringLiteral("   0s"));
    EXPECT_EQ(RowOf(a)->text(6), QStringLiteral("1.5"));
    EXPECT_EQ(user->text(6), QStringLiteral("1.5"));
    auto* userBar = qobject_cast<QProgressBar*>(Downloads()->itemWidget(user, 4));
    ASSERT_TRUE(userBar);
    // Totals: 500 written of 2000 + 2000 + 0 = 4000 bytes, which is 12.5%.
    EXPECT_EQ(userBar->format(), QStringLiteral("500 (12.5%)"));
    // 3500 bytes left at 1536 bytes per second.
    EXPECT_EQ(user->text(5), QStringLiteral("   2s"));

    // A zero-size file must give 0.0% and 0s rather than dividing by zero; its position text is
    // empty.
    form->onDownloadProgress(empty);
    auto* emptyBar = qobject_cast<QProgressBar*>(Downloads()->itemWidget(RowOf(empty), 4));
    ASSERT_TRUE(emptyBar);
    EXPECT_EQ(emptyBar->format(), QStringLiteral(" (0.0%)"));
    EXPECT_EQ(RowOf(empty)->text(5), QStringLiteral("   0s"));

    // Expanding a group takes its progress away.
    user->setExpanded(true);
    EXPECT_EQ(Downloads()->itemWidget(user, 4), nullptr);
    EXPECT_EQ(user->text(6), QString());
}

TEST_F(TransfersFormTest, ClearingCompleteDownloadsUpdatesTheGroupsTheyLeave)
{
    const Item done = Add("ann", "Music", "done.mp3", 3000);
    const Item running = Add("ann", "Music", "running.mp3", 1000);
    Add("ann", "Films", "film.avi", 1000);
    SetStatus(done, "complete");
    SetStatus(running, "downloading");
    Live(running, 500, 100);
    QTreeWidgetItem* folder = RowOf(running)->parent();
    QTreeWidgetItem* user = folder->parent();
    // Both groups are collapsed so that they carry progress bars.
    folder->setExpanded(false);
    user->setExpanded(false);
    form->onDownloadProgress(running);
    auto bar = [this](QTreeWidgetItem* row) { return qobject_cast<QProgressBar*>(Downloads()->itemWidget(row, 4)); };
    ASSERT_TRUE(bar(folder));
    // Before clearing, Music holds done (3000 of 3000) and running (500 of 1000): 3500 of 4000 is
    // 87.5%.
    EXPECT_EQ(bar(folder)->format(), QStringLiteral("3,500 (87.5%)"));
    ASSERT_TRUE(bar(user));

    // "Clear Complete" takes the finished file away: the folder and the user
    // show what is left, not what was.
    form->onActionBarTriggered(Downloads(), QStringLiteral("clear_complete_downloads"));
    ASSERT_EQ(store["download_entry"].ItemCount(), 2);
    ASSERT_TRUE(bar(folder));
    // After clearing, Music holds only running: 500 of 1000 is 50.0%, and 500 bytes left at 100
    // bytes per second is 5s. The user row adds film.avi's 1000 bytes, so 500 of 2000 is 25.0%.
    EXPECT_EQ(bar(folder)->format(), QStringLiteral("500 (50.0%)"));
    EXPECT_EQ(folder->text(5), QStringLiteral("   5s"));
    EXPECT_EQ(folder->text(3), QStringLiteral("Downloading"));
    ASSERT_TRUE(bar(user));
    EXPECT_EQ(bar(user)->format(), QStringLiteral("500 (25.0%)"));
}

TEST_F(TransfersFormTest, MenusOfferWhatEachKindOfRowAllows)
{
    const Item done = Add("ann", "Music", "done.mp3");
    const Item running = Add("ann", "Music", "running.mp3");
    const Item paused = Add("ann", "Music", "paused.mp3");
    const Item denied = Add("ann", "Music", "denied.mp3");
    const Item other = Add("bob", "Films", "other.avi");
    SetStatus(done, "complete");
    SetStatus(running, "downloading");
    SetStatus(paused, "paused");
    SetStatus(denied, "denied");
    // Submenu captions are joined with | inside brackets, as Captions builds them.
    const QString alerts = QStringLiteral("Notify me when... [%1]");
    // Every single-user menu ends with the user menu filler's separator and entry.
    const QStringList ann = {"-", "user entries of ann"};
    // done gets no retry, pause or file alert since it is complete. running gets no retry, its
    // status item being active. paused gets retry and resume. denied gets retry and pause, since
    // denied counts as pausable.
    const struct {
        std::vector<Item> rows;
        QStringList captions;
    } cases[] = {
        {{done},
         QStringList{"Open File", "Open Folder", "-", "Remove download",
                     alerts.arg("Folder download completes|All downloads from user complete")} +
             ann},
        {{running},
         QStringList{"Open Folder", "Pause download", "-", "Remove download",
                     alerts.arg("File download completes|Folder download completes|All downloads from user complete")} +
             ann},
        {{paused},
         QStringList{"Open Folder", "Retry download", "Resume download", "-", "Remove download",
                     alerts.arg("File download completes|Folder download completes|All downloads from user complete")} +
             ann},
        {{denied},
         QStringList{"Open Folder", "Retry download", "Pause download", "-", "Remove download",
                     alerts.arg("File download completes|Folder download completes|All downloads from user complete")} +
             ann},
        // Rows of two users: no user's entries.
        {{running, other}, {"Open Folder", "Retry downloads", "Pause downloads", "-", "Remove downloads"}},
    };
    for (const auto& c : cases) {
        QList<QTreeWidgetItem*> rows;
        for (const Item& entry : c.rows)
            rows << RowOf(entry);
        // The streamed join names the case that failed.
        EXPECT_EQ(MenuFor(rows), c.captions) << c.captions.join(QLatin1Char(',')).toStdString();
    }
    // Two folder rows of several downloads each add no download entries;
    // both are ann's, so her entries are the menu.
    const Item second = Add("ann", "Music\\More", "x.mp3");
    Add("ann", "Music\\More", "y.mp3");
    EXPECT_EQ(MenuFor({RowOf(done)->parent(), RowOf(second)->parent()}), QStringList({"user entries of ann"}));
    // A single user row acts on all the user's downloads.
    EXPECT_EQ(MenuFor({RowOf(done)->parent()->parent()}).value(2), QStringLiteral("Pause downloads"));
}

TEST_F(TransfersFormTest, ADownloadsSearchCanBeRunAgainFromItsMenu)
{
    // The search window relates a download to the text of its search.
    if (!store.FindType("search_request_text"))
        store.CreateType("search_request_text", TypeKind::Entity, true);
    // The relation is added only if it is missing, so the test runs whether or not the store
    // already has it.
    if (!store["search_request_text"].HasRelation(store["download_entry"]))
        store["search_request_text"].Relate(store["download_entry"], 0, 1);
    const Item found = Add("ann", "Music", "found.mp3");
    found.Relate(store["search_request_text"]["blue train"]);
    const Item plain = Add("ann", "Music", "plain.mp3");
    QStringList rerun;
    DownloadMenuOptions::SetRerunSearchHandler([&rerun](const QString& text) { rerun << text; });
    // A download without a search text gets no Re-run Search entry.
    EXPECT_FALSE(MenuFor({RowOf(plain)}).join('|').contains("Re-run Search"));
    Downloads()->clearSelection();
    RowOf(found)->setSelected(true);
    QObject* options = nullptr;
    std::unique_ptr<QMenu> menu(form->buildDownloadsMenu(&options));
    std::unique_ptr<QObject> owner(options);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Re-run Search: blue train"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(rerun, QStringList({"blue train"}));
    // The handler is static and shared, so it is cleared for the tests that follow.
    DownloadMenuOptions::SetRerunSearchHandler(nullptr);
}

TEST_F(TransfersFormTest, UploadMenusOpenAndRemove)
{
    Downloads();
    QMenu menu;
    // An empty set adds nothing, not even a separator.
    UploadMenuOptions none(&menu, ItemSet(), manager.get());
    EXPECT_TRUE(menu.actions().isEmpty());
    const Item one = store["upload_entry"].NewItem();
    const Item two = store["upload_entry"].NewItem();
    UploadMenuOptions single(&menu, ItemSet{one}, manager.get());
    EXPECT_EQ(Captions(&menu), QStringList({"Open File", "Open Folder", "-", "Remove upload"}));
    QMenu several;
    several.addAction(QStringLiteral("Mine"));
    UploadMenuOptions both(&several, ItemSet{one, two}, manager.get());
    // An existing action brings a separator before the upload entries, and two rows give no Open
    // File and the plural caption.
    EXPECT_EQ(Captions(&several), QStringList({"Mine", "-", "Open Folder", "-", "Remove uploads"}));
    // Removing one upload drops it from the options' set, and removing the rest leaves no uploads
    // at all.
    one.Remove();
    EXPECT_EQ(both.entries().Size(), 1);
    both.OnRemoveUploads();
    EXPECT_EQ(store["upload_entry"].ItemCount(), 0);
}

TEST_F(TransfersFormTest, CompletionAlertsFireOnceEachWithTheirTrayTexts)
{
    const Item a = Add("ann", "Music\\Album", "a.mp3");
    const Item b = Add("ann", "Music\\Album", "b.mp3");
    const Item c = Add("ann", "Films", "c.avi");
    // Opens the menu for one row and triggers the submenu action with the given caption, as a user
    // would.
    auto choose = [&](const Item& entry, const QString& caption) {
        Downloads()->clearSelection();
        RowOf(entry)->setSelected(true);
        QObject* options = nullptr;
        std::unique_ptr<QMenu> menu(form->buildDownloadsMenu(&options));
        std::unique_ptr<QObject> owner(options);
        for (QAction* action : menu->actions())
            if (action->menu())
                for (QAction* inner : action->menu()->actions())
                    if (inner->text() == caption)
                        inner->trigger();
    };
    choose(a, QStringLiteral("File download completes"));
    choose(a, QStringLiteral("Folder download completes"));
    // c is in Films, so the user alert is added next to the Album folder alert.
    choose(c, QStringLiteral("All downloads from user complete"));
    EXPECT_EQ(store["complete_download_alert"].ItemCount(), 3);
    // The file alert marks column 2 of a's row with the alert icon.
    EXPECT_FALSE(RowOf(a)->icon(2).isNull());

    SetStatus(a, "complete");
    QCoreApplication::processEvents();
    // The file alert fires when a completes; the folder alert waits for b.
    EXPECT_EQ(host.trayMessages, QStringList({"Download of file a.mp3 complete"}));
    SetStatus(b, "complete");
    QCoreApplication::processEvents();
    // Completing b a second time must not fire the folder alert again.
    SetStatus(b, "complete");
    QCoreApplication::processEvents();
    EXPECT_EQ(host.trayMessages, QStringList({"Download of file a.mp3 complete", "Download of folder Album complete"}));
    SetStatus(c, "complete");
    QCoreApplication::processEvents();
    // With all three complete, the user alert fires. Completing a again fires nothing, and every
    // fired alert has been removed.
    SetStatus(a, "complete");
    QCoreApplication::processEvents();
    EXPECT_EQ(host.trayMessages, QStringList({"Download of file a.mp3 complete", "Download of folder Album complete",
                                              "All download from user ann complete"}));
    EXPECT_EQ(store["complete_download_alert"].ItemCount(), 0);
}

TEST_F(TransfersFormTest, AFolderAlertChosenAfterTheFolderWentIsSetOnlyWhereTheFolderIsAgain)
{
    // The menu stays open while the folder's last download leaves and the
    // store is cleaned up (its five-minute collection).
    const struct {
        const char* what;
        bool folderBack; // a new download in the same folder meanwhile
    } cases[] = {{"folder gone", false}, {"folder back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Its name and size stay in the store with it.
        Add("ann", "Films", "a.mp3");
        const Item a = Add("ann", "Music\\Album", "a.mp3");
        Downloads()->clearSelection();
        RowOf(a)->setSelected(true);
        QObject* options = nullptr;
        std::unique_ptr<QMenu> menu(form->buildDownloadsMenu(&options));
        std::unique_ptr<QObject> owner(options);
        QAction* folderAlert = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu())
                for (QAction* inner : action->menu()->actions())
                    if (inner->text() == QStringLiteral("Folder download completes"))
                        folderAlert = inner;
        ASSERT_NE(folderAlert, nullptr);

        // The record behind the folder item, kept to detect when the store hands it to another
        // folder.
        const ItemRecord* freed = a.Get("remote_folder").record();
        manager->RemoveDownload(a);
        QCoreApplication::processEvents();
        store.CollectGarbage();
        ASSERT_FALSE(store["remote_folder"].FindItem("Music\\Album")) << "the folder went with its last download";
        // Other folders come meanwhile; the store hands the gone folder's
        // record to one of them (under the address checker it never does,
        // and a read through the gone folder's record is reported instead).
        bool reused = false;
        // Up to 64 new folders are added until one lands on the freed record; a handle kept from
        // before would then read that new folder.
        for (int i = 0; i < 64 && !reused; ++i)
            reused = Add("ann", "Films\\" + std::to_string(i), "a.mp3").Get("remote_folder").record() == freed;
        ASSERT_TRUE(reused || !RecordPool::ReusesRooms()) << "the fixture needs the freed record to be used again";
        // In the folderBack case a new Music\Album folder exists by the time the entry is
        // triggered.
        if (c.folderBack)
            Add("ann", "Music\\Album", "b.mp3");

        // The slot finds the folder again by name, so the alert goes to the new folder, or is not
        // made when there is none.
        folderAlert->trigger();
        const Item folder = store["remote_folder"].FindItem("Music\\Album");
        int alerts = 0;
        for (const Item& alert : store["complete_download_alert"].AllItems()) {
            ++alerts;
            EXPECT_TRUE(alert.IsRelatedTo(folder)) << alert.Get("remote_folder").toStdString();
            EXPECT_TRUE(alert.IsRelatedTo(store["user"].FindItem("ann")));
        }
        // One alert when the folder is back and none when it is gone; any alert found must be tied
        // to Music\Album and ann.
        EXPECT_EQ(alerts, c.folderBack ? 1 : 0);

        // The menu and options are freed, and all downloads and alerts removed, so the next case
        // starts without them.
        menu.reset();
        owner.reset();
        for (const Item& download : store["download_entry"].AllItems())
            manager->RemoveDownload(download);
        QCoreApplication::processEvents();
        store["complete_download_alert"].RemoveAllItems();
        store.CollectGarbage();
    }
}

TEST_F(TransfersFormTest, ACompletionOfARemovedDownloadIsDroppedAndClearCompleteRemoves)
{
    const Item a = Add("ann", "Music", "a.mp3");
    SetStatus(a, "complete");
    // a is removed right after completing; processing events must not bring its row back.
    manager->RemoveDownload(a);
    QCoreApplication::processEvents();
    EXPECT_EQ(Downloads()->topLevelItemCount(), 0);

    // Checking the box stores yes, and a download that completes afterwards is removed.
    form->form()->clearDownloadsCheckBox->setChecked(true);
    EXPECT_EQ(GlobalSetting("clear_complete_downloads"), QStringLiteral("yes"));
    const Item b = Add("ann", "Music", "b.mp3");
    SetStatus(b, "complete");
    QCoreApplication::processEvents();
    EXPECT_EQ(store["download_entry"].ItemCount(), 0);
    form->form()->clearDownloadsCheckBox->setChecked(false);
    // Unchecking removes the setting's value instead of storing no.
    EXPECT_FALSE(store["global"].FindItem("clear_complete_downloads").Get("global_value"));
}

TEST_F(TransfersFormTest, DeleteOnAUserRowRemovesEachOfItsDownloadsOnce)
{
    const Item a = Add("ann", "Music", "a.mp3");
    Add("ann", "Films", "b.avi");
    const Item c = Add("bob", "Music", "c.mp3");
    QTreeWidgetItem* ann = RowOf(a)->parent()->parent();
    // Both ann's user row and one of her rows are selected; each of her downloads is removed once,
    // and bob's stays.
    ann->setSelected(true);
    RowOf(a)->setSelected(true);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    form->onKeyPressedInDownloadList(&del);
    EXPECT_EQ(store["download_entry"].ItemCount(), 1);
    EXPECT_EQ(Downloads()->topLevelItemCount(), 1);
    EXPECT_TRUE(RowOf(c));
}

TEST_F(TransfersFormTest, SpeedBoxesSwitchTheirLimitsOnAndOff)
{
    form->form()->downloadLimitSpinBox->setValue(50);
    EXPECT_TRUE(form->form()->downloadLimitCheckBox->isChecked());
    EXPECT_EQ(GlobalSetting("download_speed_limit"), QStringLiteral("50"));
    EXPECT_EQ(GlobalSetting("download_speed_limit_enabled"), QStringLiteral("yes"));
    // A limit of 0 switches the limit off and unchecks the box.
    form->form()->downloadLimitSpinBox->setValue(0);
    EXPECT_FALSE(form->form()->downloadLimitCheckBox->isChecked());
    EXPECT_EQ(GlobalSetting("download_speed_limit_enabled"), QStringLiteral("no"));
    EXPECT_EQ(form->form()->uploadSlotsSpinBox->minimum(), 1);
    EXPECT_EQ(form->form()->uploadLimitSpinBox->maximum(), 99999);
}

TEST_F(TransfersFormTest, FinishedUploadsAreClearedFiveMinutesAfterTheirLastChange)
{
    SetGlobalSetting("clear_complete_aborted_uploads", "yes");
    // A fixed clock lets the five-minute line be tested to the second.
    form->setClock([this] { return now; });
    const Item done = store["upload_entry"].NewItem();
    done.Relate(store["upload_entry_status"]["complete"]);
    // 299 seconds old: kept.
    done.Relate(store["last_status_change_time"][ItemKey(now.addSecs(-299).toString(Qt::TextDate))]);
    const Item old = store["upload_entry"].NewItem();
    old.Relate(store["upload_entry_status"]["denied"]);
    // 300 seconds old: removed, so an upload exactly five minutes old is cleared.
    old.Relate(store["last_status_change_time"][ItemKey(now.addSecs(-300).toString(Qt::TextDate))]);
    const Item queued = store["upload_entry"].NewItem();
    queued.Relate(store["upload_entry_status"]["queued"]);
    // A queued upload of an online user is kept even though its last change is 3000 seconds old.
    queued.Relate(User("ann"));
    SetOnline("ann");
    queued.Relate(store["last_status_change_time"][ItemKey(now.addSecs(-3000).toString(Qt::TextDate))]);
    form->everyHalfMinute();
    EXPECT_TRUE(store["upload_entry"].AllItems().Contains(done));
    EXPECT_TRUE(store["upload_entry"].AllItems().Contains(queued));
    EXPECT_EQ(store["upload_entry"].ItemCount(), 2);
}

// Queued uploads go, by the half-minute clean-up and by "Clear Complete
// and Aborted" alike, only of users the server said are offline, five
// minutes after it said so: a user whose status is not known, as after a
// lost server connection, keeps his as one online does.
TEST_F(TransfersFormTest, QueuedUploadsGoOnlyOfUsersTheServerSaidWereOfflineFiveMinutesAgo)
{
    const struct {
        const char* user;
        const char* status; // the server's last word on him, if any
        int changedSecsAgo; // when his status changed; -1: not known
        bool kept;
    } cases[] = {
        {"online", "is_online", 3000, true},
        {"not known", nullptr, 3000, true},
        {"offline", "is_offline", 300, false},
        {"lately offline", "is_offline", 299, true},
        {"offline since ever", "is_offline", -1, true},
    };
    SetGlobalSetting("clear_complete_aborted_uploads", "yes");
    form->setClock([this] { return now; });
    // The timer clean-up and the action bar entry must follow the same rule.
    for (const char* action : {"half-minute clean-up", "clear_complete_and_aborted_uploads"}) {
        SCOPED_TRACE(action);
        for (const auto& c : cases) {
            const Item user = User(c.user);
            // A null status leaves the user with no known online state.
            if (c.status)
                user.Ensure(c.status);
            // -1 leaves the user without a status change time.
            if (c.changedSecsAgo >= 0)
                user.Relate(
                    store["last_online_status_change"][ItemKey(now.addSecs(-c.changedSecsAgo).toString(Qt::TextDate))]);
            const Item upload = store["upload_entry"].NewItem();
            upload.Relate(store["upload_entry_status"]["queued"]);
            upload.Relate(user);
            upload.Relate(store["last_status_change_time"][ItemKey(now.addSecs(-3000).toString(Qt::TextDate))]);
        }
        if (QByteArray(action) == "half-minute clean-up")
            form->everyHalfMinute();
        else
            form->onActionBarTriggered(form->uploadsList(), QString::fromLatin1(action));
        for (const auto& c : cases)
            EXPECT_EQ(User(c.user).Has("upload_entry"), c.kept) << c.user;
        // Uploads are removed between the two passes so that each pass starts with one queued
        // upload per case.
        store["upload_entry"].RemoveAllItems();
    }
}

} // namespace

namespace {

TEST_F(TransfersFormTest, OneTabHoldsBothListsWhileTheSettingAsks)
{
    QWidget* downloads = form->form()->downloadsWidget;
    // Setting yes twice must still leave a single splitter.
    SetGlobalSetting("show_downloads_and_uploads_in_same_tab", "yes");
    SetGlobalSetting("show_downloads_and_uploads_in_same_tab", "yes");
    EXPECT_TRUE(form->isSameTab());
    EXPECT_EQ(form->findChildren<QSplitter*>().size(), 1);
    EXPECT_TRUE(form->form()->transfersTabControl->isHidden());
    // The downloads widget moves into the splitter, and returns to its own tab when the setting is
    // no.
    EXPECT_TRUE(qobject_cast<QSplitter*>(downloads->parentWidget()));
    SetGlobalSetting("show_downloads_and_uploads_in_same_tab", "no");
    EXPECT_FALSE(form->isSameTab());
    EXPECT_EQ(downloads->parentWidget(), form->form()->downloadsTab);
}

class FlatTransfersFormTest : public TransfersFormTest {
protected:
    void SetUp() override
    {
        TransfersFormTest::SetUp();
        // The list mode is read when the restored queue is reported.
        SetGlobalSetting("use_old_style_transfers", "yes");
        form->onTransfersLoaded();
    }
};

TEST_F(FlatTransfersFormTest, EachDownloadIsOneTopLevelRowWithItsUserAndFolder)
{
    const Item a = Add("ann", "@@abcde\\Music\\Album", "a.mp3");
    const Item b = Add("ann", "@@abcde\\Music\\Album", "b.mp3");
    ASSERT_TRUE(form->isFlat());
    ASSERT_EQ(Downloads()->topLevelItemCount(), 2);
    QTreeWidgetItem* row = RowOf(a);
    EXPECT_EQ(row->parent(), nullptr);
    EXPECT_EQ(row->text(0), QStringLiteral("ann"));
    // A flat row carries the user and folder texts itself, with the folder shown as Album/Music.
    EXPECT_EQ(row->text(1), QStringLiteral("Album/Music"));
    EXPECT_EQ(row->text(2), QStringLiteral("a.mp3"));
    // There is no user row above a flat row.
    EXPECT_EQ(form->downloadUserRowOf(row), nullptr);
    // In flat mode the first header section is movable.
    EXPECT_TRUE(Downloads()->header()->isFirstSectionMovable());
    SetStatus(b, "paused");
    EXPECT_EQ(RowOf(b)->text(3), QStringLiteral("Paused"));
    manager->RemoveDownload(a);
    EXPECT_EQ(Downloads()->topLevelItemCount(), 1);
    // Removing a leaves one row and one download_list_node.
    EXPECT_EQ(store["download_list_node"].ItemCount(), 1);
}

} // namespace
