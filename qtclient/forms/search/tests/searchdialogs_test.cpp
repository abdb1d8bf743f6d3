// The search window's dialogs and smaller parts: the excluded download
// extensions, the files-in-folder download, the result menu, double-clicks
// on results, the received searches monitor and the filter help.
#include "qtclient/forms/search/downloadfilesinfolderdialog.h"
#include "qtclient/forms/search/excludedextensionsdialog.h"
#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/forms/search/receivedsearchesform.h"
#include "qtclient/forms/search/searchformlayout.h"
#include "qtclient/forms/search/searchresultmenuoptions.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/peer/peerframe.h"
#include "qtclient/peer/tests/listeningports.h"
#include "qtclient/uikit/tabwidget.h"

#include "searchtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtEndian>

#include <memory>

namespace {

using searchtest::SearchFixture;

class SearchDialogsTest : public SearchFixture {
protected:
    // FindDownload takes the name before the folder, while this helper takes the folder first. It
    // returns a null Item when nothing is queued.
    Item Download(const char* user, const char* folder, const char* name)
    {
        return queue->FindDownload(QLatin1String(user), name, folder);
    }
    // Separators are actions too; their text is empty.
    QStringList ActionTexts(QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->text());
        return texts;
    }
};

TEST_F(SearchDialogsTest, ExcludedExtensionsAreKeptTrimmedOnceEach)
{
    // Open returns the existing dialog while one is open, so the second call must give the same
    // pointer.
    ExcludedExtensionsDialog* dialog = ExcludedExtensionsDialog::Open(nullptr);
    EXPECT_EQ(ExcludedExtensionsDialog::Open(nullptr), dialog);
    const int initial = dialog->list()->count();
    // The surrounding spaces are trimmed before storing, so the store key is ".mp3".
    dialog->edit()->setText(QStringLiteral("  .mp3  "));
    dialog->addButton()->click();
    EXPECT_TRUE(dialog->edit()->text().isEmpty());
    EXPECT_TRUE(store["excluded_download_extension"].FindItem(".mp3"));
    dialog->edit()->setText(QStringLiteral(".mp3"));
    dialog->addButton()->click();
    dialog->edit()->setText(QStringLiteral("   "));
    dialog->addButton()->click();
    EXPECT_TRUE(dialog->edit()->text().isEmpty());
    // Adding the duplicate and the blank entry both cleared the edit but added nothing, so only
    // ".mp3" grew the list, and only by one.
    EXPECT_EQ(dialog->list()->count(), initial + 1);
    // Without the dot the ending still counts, as in "mini".
    dialog->edit()->setText(QStringLiteral("ini"));
    dialog->addButton()->click();
    EXPECT_TRUE(TransferQueueManager::IsExcludedDownloadExtension(QStringLiteral("mini")));

    const QList<QListWidgetItem*> mp3 = dialog->list()->findItems(QStringLiteral(".mp3"), Qt::MatchExactly);
    ASSERT_EQ(mp3.size(), 1);
    // Clearing first leaves ".mp3" as the only selected entry, so the removal cannot take other
    // extensions with it.
    dialog->list()->clearSelection();
    mp3.first()->setSelected(true);
    dialog->OnRemoveExcludedExtension();
    EXPECT_FALSE(store["excluded_download_extension"].FindItem(".mp3"));
    EXPECT_TRUE(dialog->list()->findItems(QStringLiteral(".mp3"), Qt::MatchExactly).isEmpty());
    dialog->close();
    // Closing schedules deletion; flushing DeferredDelete runs it, after which Instance no longer
    // reports the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ExcludedExtensionsDialog::Instance(), nullptr);
}

TEST_F(SearchDialogsTest, FolderDialogListsResultsAndListingAndSkipsExcludedFromBoth)
{
    store["excluded_download_extension"].GetItem(".nfo");
    const quint32 token = Search(QStringLiteral("album"));
    Reply(token, QStringLiteral("ann"),
          {{"@@abcde\\Music\\Album\\01 intro.mp3", 100}, {"@@abcde\\Music\\Album\\album.nfo", 5}});
    // The same file found by a second search gets one row.
    Reply(Search(QStringLiteral("intro")), QStringLiteral("ann"), {{"@@abcde\\Music\\Album\\01 intro.mp3", 100}});

    auto* dialog =
        new DownloadFilesInFolderDialog(QStringLiteral("ann"), "@@abcde\\Music\\Album", QStringLiteral("album"));
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Album [ann]"));
    EXPECT_EQ(dialog->subfolderEdit()->text(), QStringLiteral("Album"));
    EXPECT_EQ(dialog->statusLine()->text(), QStringLiteral("Requesting list of files in folder..."));
    QTreeWidget* list = dialog->fileList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(list->topLevelItem(0)->font(1).bold());
    // A result row starts checked unless its extension is excluded: album.nfo ends in the excluded
    // ".nfo" and starts unchecked.
    EXPECT_TRUE(dialog->CheckBoxOf(list->topLevelItem(0))->isChecked());
    EXPECT_FALSE(dialog->CheckBoxOf(list->topLevelItem(1))->isChecked());

    // Listings of other users or folders are ignored.
    FileInfoSet files;
    for (const char* name : {"01 intro.mp3", "02 song.mp3", "cover.nfo"}) {
        FileInfo file;
        file.m_name = name;
        file.m_size = 7;
        files.insert(file);
    }
    // The first call has the wrong user and the second the wrong folder; both are dropped, and the
    // row count stays at two.
    dialog->OnReceivedFilesInFolder(QStringLiteral("bob"), "@@abcde\\Music\\Album", files);
    dialog->OnReceivedFilesInFolder(QStringLiteral("ann"), "@@abcde\\Music\\Other", files);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    dialog->OnReceivedFilesInFolder(QStringLiteral("ann"), "@@abcde\\Music\\Album", files);
    EXPECT_EQ(dialog->statusLine()->text(), QStringLiteral("All files shown."));
    // "01 intro.mp3" merges with its result row, while "02 song.mp3" and "cover.nfo" are new,
    // giving 2 + 2 = 4 rows.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    auto checked = [&] {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (dialog->CheckBoxOf(list->topLevelItem(i))->isChecked())
                names.append(list->topLevelItem(i)->text(1));
        return names;
    };
    // A listed file with an excluded extension starts unchecked too.
    EXPECT_EQ(checked(), QStringList({"01 intro.mp3", "02 song.mp3"}));
    dialog->OnSelectAllClicked();
    EXPECT_EQ(checked().size(), 4);
    dialog->OnSelectVisibleClicked();
    // Select Visible checks exactly the rows the search results gave, including the excluded
    // album.nfo.
    EXPECT_EQ(checked(), QStringList({"01 intro.mp3", "album.nfo"}));
    dialog->OnSelectNoneClicked();
    EXPECT_TRUE(checked().isEmpty());

    dialog->OnSelectVisibleClicked();
    // The spaces around the subfolder name are not checked here.
    dialog->subfolderEdit()->setText(QStringLiteral("  Album "));
    dialog->queuePausedBox()->setChecked(true);
    dialog->OnDownloadClicked();
    const Item intro = Download("ann", "@@abcde\\Music\\Album", "01 intro.mp3");
    ASSERT_TRUE(intro);
    EXPECT_TRUE(Download("ann", "@@abcde\\Music\\Album", "album.nfo"));
    EXPECT_FALSE(Download("ann", "@@abcde\\Music\\Album", "02 song.mp3"));
    // Each queued download keeps the search text given to the dialog's constructor.
    EXPECT_EQ(intro.Get("search_request_text").toQString(), QStringLiteral("album"));
}

// The user asked plays the peer over a real connection: the dialog's
// request carries a token, and only the one answer with that token is read,
// cut at the dialog's bound on rows.
TEST_F(SearchDialogsTest, FolderDialogTakesOnlyTheAnswerToItsOwnRequest)
{
    const quint16 port = peertest::UseFreeListeningPorts().first;
    // Listening is off until this setting is on and OnDataLoaded has run, so both are needed
    // before the connection can succeed.
    SetGlobalSetting("enable_listening_ports", "yes");
    peer->OnDataLoaded();
    QTcpSocket ann;
    ann.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(ann.waitForConnected(10000));
    const QByteArray hello = qttest::Bytes().u8(1).str("ann").str("P").u32(0);
    ann.write(PeerFrame::Plain(hello.constData(), hello.size()));
    // The greeting frame names the connection "ann". Waiting for peer_socket on that user ensures
    // the dialog's request has a connection to go out on.
    ASSERT_TRUE(qttest::WaitUntil([this] { return store["user"].FindItem("ann").Has("peer_socket"); }));

    // Reads the next folder request off the connection: its token.
    QByteArray incoming;
    const auto nextRequest = [&](quint32* token) {
        return qttest::WaitUntil([&] {
            incoming += ann.readAll();
            while (incoming.size() >= 4) {
                // Frames are a 4-byte little-endian length followed by the body. A short buffer
                // makes this check return false and wait for more bytes. Bodies whose first word
                // is not 36 are skipped.
                const int length = int(qFromLittleEndian<quint32>(incoming.constData()));
                if (incoming.size() < 4 + length)
                    return false;
                const QByteArray body = incoming.mid(4, length);
                incoming.remove(0, 4 + length);
                if (body.size() >= 8 && qFromLittleEndian<quint32>(body.constData()) == 36) {
                    *token = qFromLittleEndian<quint32>(body.constData() + 4);
                    return true;
                }
            }
            return false;
        });
    };
    // An answer listing the names in the folder, under the token.
    const auto answer = [&](quint32 token, const QByteArray& folder, const QStringList& names) {
        qttest::Bytes listing;
        // The listing is the token, the folder, a count of one folder, then that folder's name
        // count and its entries.
        listing.u32(token).str(folder).u32(1).str(folder).u32(quint32(names.size()));
        for (const QString& name : names)
            listing.u8(1).str(folder + "\\" + name.toUtf8()).u64(7).str("mp3").u32(0);
        // qCompress puts a 4-byte length before the zlib stream; mid(4) drops it so only the
        // stream follows the 37.
        const QByteArray body = qttest::Bytes().u32(37).raw(qCompress(listing, 1).mid(4));
        ann.write(PeerFrame::Plain(body.constData(), body.size()));
    };

    auto* album = new DownloadFilesInFolderDialog(QStringLiteral("ann"), "@@abcde\\Album", QStringLiteral("album"));
    album->show();
    quint32 albumToken = 0;
    ASSERT_TRUE(nextRequest(&albumToken));
    // Answers to no request of ours come first: they show nothing.
    answer(albumToken + 100, "@@abcde\\Album", {"guessed.mp3"});
    answer(albumToken, "@@abcde\\Album", {"01.mp3", "02.mp3"});
    ASSERT_TRUE(qttest::WaitUntil([&] { return album->statusLine()->text() == QStringLiteral("All files shown."); }));
    EXPECT_EQ(album->fileList()->topLevelItemCount(), 2);

    // A second answer to the same request is not read either; the answer to
    // a second dialog, sent after it, tells it has been dealt with. That one
    // brings more names than a dialog holds rows.
    auto* big = new DownloadFilesInFolderDialog(QStringLiteral("ann"), "@@abcde\\Big", QStringLiteral("big"));
    big->show();
    quint32 bigToken = 0;
    ASSERT_TRUE(nextRequest(&bigToken));
    // This repeat for the album is written before the big answer, so by the time the big dialog
    // fills it has been handled. The album's count staying at two proves it was not read.
    answer(albumToken, "@@abcde\\Album", {"03.mp3", "04.mp3"});
    QStringList many;
    for (int i = 0; i < DownloadFilesInFolderDialog::kMaxRows + 50; ++i)
        many << QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
    answer(bigToken, "@@abcde\\Big", many);
    // The large compressed answer gets a longer wait than the default.
    ASSERT_TRUE(qttest::WaitUntil([&] { return big->fileList()->topLevelItemCount() > 0; }, 60000));
    EXPECT_EQ(big->fileList()->topLevelItemCount(), DownloadFilesInFolderDialog::kMaxRows);
    EXPECT_EQ(big->statusLine()->text(),
              QStringLiteral("Only the first %1 files shown.").arg(DownloadFilesInFolderDialog::kMaxRows));
    EXPECT_EQ(album->fileList()->topLevelItemCount(), 2);
}

TEST_F(SearchDialogsTest, ResultMenuAndDoubleClicksQueueDownloads)
{
    store["excluded_download_extension"].GetItem(".ini");
    auto* form = new SearchForm();
    form->Initialize();
    form->show();
    form->form()->searchEdit->lineEdit()->setText(QStringLiteral("tune"));
    // Entering the search opens its results tab at index 0, whose token the reply below must
    // carry.
    form->onSearchEntered();
    auto* tab = qobject_cast<SearchResultsForm*>(form->form()->searchTabControl->widget(0));
    ASSERT_TRUE(tab);
    form->onUserSearchResults(Reply(tab->Token(), QStringLiteral("ann"),
                                    {{"@@abcde\\A\\b tune.mp3", 10},
                                     {"@@abcde\\A\\a tune.mp3", 10},
                                     {"@@abcde\\A\\tune.ini", 10},
                                     {"@@abcde\\B\\c tune.mp3", 10}}));
    QTreeWidget* tree = tab->ResultsTree();
    QTreeWidgetItem* user = tree->topLevelItem(0);
    QTreeWidgetItem* folderA = user->child(0);
    // The tree nests user, then folder, then file; folder A holds three of the four files.
    QTreeWidgetItem* fileRow = folderA->child(0);

    // A user row: no entries of its own; a folder row: folder entries only.
    {
        QMenu menu;
        SearchResultMenuOptions options(&menu, user);
        EXPECT_TRUE(menu.actions().isEmpty());
    }
    {
        QMenu menu;
        SearchResultMenuOptions options(&menu, folderA);
        EXPECT_EQ(ActionTexts(menu), QStringList({"Download Folder(s)"}));
        EXPECT_EQ(options.User(), QStringLiteral("ann"));
    }
    // With a browse handler set, the file row's menu also offers Browse Folder. Neither of the two
    // menus above had a handler.
    SearchResultMenuOptions::SetBrowseFolderHandler([](const QString&, const QByteArray&) {});
    QMenu menu;
    SearchResultMenuOptions options(&menu, fileRow);
    EXPECT_EQ(ActionTexts(menu), QStringList({"Download File(s)", "Download Folder(s)", "Browse Folder"}));
    EXPECT_EQ(options.SearchText(), QStringLiteral("tune"));
    // The handler is static, so it is cleared to keep it out of later menus.
    SearchResultMenuOptions::SetBrowseFolderHandler(nullptr);

    // Download Folder(s) on a file row: its whole folder, without excluded
    // endings, hidden rows included.
    tab->FilterEdit()->setText(QStringLiteral("b tune"));
    tree->clearSelection();
    fileRow->setSelected(true);
    options.OnDownloadFolder();
    EXPECT_TRUE(Download("ann", "@@abcde\\A", "a tune.mp3"));
    EXPECT_TRUE(Download("ann", "@@abcde\\A", "b tune.mp3"));
    EXPECT_FALSE(Download("ann", "@@abcde\\A", "tune.ini"));
    EXPECT_FALSE(Download("ann", "@@abcde\\B", "c tune.mp3"));
    EXPECT_EQ(Download("ann", "@@abcde\\A", "a tune.mp3").Get("search_request_text").toQString(),
              QStringLiteral("tune"));

    // A double-click on a file queues it as a single download, even an
    // excluded one; on a folder only with the setting, never excluded ones.
    QTreeWidgetItem* folderB = user->child(1);
    // Without download_folders_on_double_click, a double-click on a folder queues nothing.
    tab->OnResultDoubleClicked(folderB, 0);
    EXPECT_FALSE(Download("ann", "@@abcde\\B", "c tune.mp3"));
    SetGlobalSetting("download_folders_on_double_click", "yes");
    // Once the setting is on, the tree stops expanding on double-click, so the click only
    // downloads.
    EXPECT_FALSE(tree->expandsOnDoubleClick());
    tab->OnResultDoubleClicked(folderB, 0);
    EXPECT_TRUE(Download("ann", "@@abcde\\B", "c tune.mp3"));
    QTreeWidgetItem* ini = nullptr;
    for (int i = 0; i < folderA->childCount(); ++i)
        if (folderA->child(i)->text(4) == QLatin1String("tune.ini"))
            ini = folderA->child(i);
    ASSERT_TRUE(ini);
    // A double-click on a single file bypasses the exclusion that kept tune.ini out of the folder
    // download.
    tab->OnResultDoubleClicked(ini, 4);
    EXPECT_TRUE(Download("ann", "@@abcde\\A", "tune.ini"));
    // Queued files carry the download mark in every tab that shows them.
    EXPECT_FALSE(ini->icon(4).isNull());
}

TEST_F(SearchDialogsTest, ResultMenusEndWithTheRowsUsersEntries)
{
    auto* form = new SearchForm();
    form->Initialize();
    form->show();
    // The user menu's entries, as the main window adds them.
    form->SetUserMenuFiller([](QMenu* menu, const QString& user) {
        // The separator goes in only when entries precede it, so the user row's menu starts with
        // the user entries alone.
        if (!menu->actions().isEmpty())
            menu->addSeparator();
        menu->addAction(QStringLiteral("user entries of ") + user);
    });
    QString text = QStringLiteral("tune");
    SearchResultsForm* tab = form->AddResultsTab(server->StartFileSearch(text), text, SearchForm::FileSearch);
    form->onUserSearchResults(Reply(tab->Token(), QStringLiteral("ann"), {{"@@abcde\\A\\a tune.mp3", 10}}));
    QTreeWidgetItem* user = tab->ResultsTree()->topLevelItem(0);
    QTreeWidgetItem* folder = user->child(0);
    QTreeWidgetItem* file = folder->child(0);
    const struct {
        QTreeWidgetItem* row;
        QStringList entries;
    } cases[] = {
        {user, {"user entries of ann"}},
        {folder, {"Download Folder(s)", "-", "user entries of ann"}},
        {file, {"Download File(s)", "Download Folder(s)", "-", "user entries of ann"}},
    };
    for (const auto& c : cases) {
        // BuildContextMenu hands the menu to the caller, so unique_ptr deletes it. No browse
        // handler is set, so file rows show no Browse Folder.
        std::unique_ptr<QMenu> menu(tab->BuildContextMenu(c.row));
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(SearchDialogsTest, BrowseFolderHandsOnTheFoldersBytesAsThePeerSentThem)
{
    auto* form = new SearchForm();
    form->Initialize();
    QString text = QStringLiteral("tune");
    SearchResultsForm* tab = form->AddResultsTab(server->StartFileSearch(text), text, SearchForm::FileSearch);
    // A folder named in Latin-1 ("Müsik"), not in UTF-8.
    form->onUserSearchResults(Reply(tab->Token(), QStringLiteral("ann"), {{"@@abcde\\M\xfcsik\\a tune.mp3", 10}}));
    QTreeWidgetItem* file = tab->ResultsTree()->topLevelItem(0)->child(0)->child(0);
    QByteArray browsed;
    SearchResultMenuOptions::SetBrowseFolderHandler(
        [&browsed](const QString&, const QByteArray& folder) { browsed = folder; });
    QMenu menu;
    SearchResultMenuOptions options(&menu, file);
    options.OnBrowseFolder();
    SearchResultMenuOptions::SetBrowseFolderHandler(nullptr);
    // The handler gets the folder's exact bytes, up to but not including the final backslash.
    EXPECT_EQ(browsed, QByteArray("@@abcde\\M\xfcsik"));
}

TEST_F(SearchDialogsTest, ReceivedSearchesKeepTheNewest500AndPause)
{
    ReceivedSearchesForm monitor;
    EXPECT_EQ(ReceivedSearchesForm::Instance(), &monitor);
    monitor.Initialize();
    // A signal from the shares object reaches the monitor. The markup is shown as plain text, and
    // a search without a match leaves column 1 empty.
    emit shares->searchProcessed(QStringLiteral("<b>nothing</b>"), false);
    QTreeWidget* tree = monitor.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("<b>nothing</b>"));
    EXPECT_TRUE(tree->topLevelItem(0)->text(1).isEmpty());
    for (int i = 1; i <= 500; ++i)
        monitor.OnSearchProcessed(QStringLiteral("search %1").arg(i), i % 2 == 0);
    // The single earlier entry plus 500 more make 501, and only kMaxRows stay. The newest is on
    // top and "search 1" is at 499, so the "<b>nothing</b>" entry was dropped.
    EXPECT_EQ(tree->topLevelItemCount(), ReceivedSearchesForm::kMaxRows);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("search 500"));
    // Even numbers were passed as matches, so "search 500" reads "Match".
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("Match"));
    EXPECT_EQ(tree->topLevelItem(499)->text(0), QStringLiteral("search 1"));

    monitor.onActionTriggered(&monitor, QStringLiteral("pause_unpause"));
    EXPECT_TRUE(monitor.IsPaused());
    // The search processed while paused is not added: after unpausing, "search 500" is still on
    // top.
    monitor.OnSearchProcessed(QStringLiteral("while paused"), true);
    monitor.onActionTriggered(&monitor, QStringLiteral("pause_unpause"));
    EXPECT_FALSE(monitor.IsPaused());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("search 500"));
}

TEST_F(SearchDialogsTest, FilterHelpIsOneDialog)
{
    QWidget owner;
    FilterHelpDialog* help = FilterHelpDialog::ShowFor(&owner);
    EXPECT_EQ(help->objectName(), QStringLiteral("FilterHelpDialog"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Filter Help"));
    // ShowFor returns the dialog already shown, even for another owner.
    EXPECT_EQ(FilterHelpDialog::ShowFor(nullptr), help);
    EXPECT_TRUE(
        help->textEdit()->toPlainText().contains(QStringLiteral("lackluster container iscbr mbr:320 mfs:10 mfif:8")));
    help->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // The OK button closes the dialog; flushing DeferredDelete deletes it, and Instance then
    // reports none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FilterHelpDialog::Instance(), nullptr);
}

} // namespace
