// The Browse page: opening views, receiving shares, the folder tree, folder
// downloads and the export file.
#include "qtclient/forms/browse/shareexport.h"
#include "qtclient/forms/browse/shareform.h"
#include "qtclient/forms/browse/shareformlayout.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/transfers/tests/transferdownloadfixture.h"
#include "qtclient/uikit/tabwidget.h"

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

// Builds a FileInfo as a peer list carries it. Attributes are (code, value) pairs; in this file
// code 0 is the bitrate and code 2 is the variable-bitrate flag.
FileInfo File(const std::string& name, qint64 size, std::vector<std::pair<quint32, quint32>> attributes = {})
{
    FileInfo info;
    info.m_name = name;
    info.m_size = size;
    info.m_attributes.m_attributes = std::move(attributes);
    return info;
}

// Adds a SharesForm wired to the fixture's peer and transfer manager, so list requests go to the
// fixture's peer and downloads go to its queue.
class BrowseTest : public downloadtest::DownloadQueueFixture {
protected:
    void SetUp() override
    {
        DownloadQueueFixture::SetUp();
        shares = std::make_unique<SharesForm>();
        shares->Initialize(peer.get(), manager.get());
    }
    void TearDown() override
    {
        // The form goes first and deferred deletes are flushed, so closed views are destroyed
        // before the fixture's store and queue.
        shares.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DownloadQueueFixture::TearDown();
    }

    // Calls the slot directly instead of going through the messenger. The private list defaults to
    // empty and so adds no folders.
    void Deliver(const QString& user, const FileInfoMap& share, const FileInfoMap& privateShare = FileInfoMap())
    {
        shares->onUserShare(user, std::make_shared<FileInfoMap>(share), std::make_shared<FileInfoMap>(privateShare),
                            AttributeTranslationTable());
    }
    // Child row texts in order, used to check how folders nest.
    QStringList Texts(QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    QStringList TopTexts(ShareForm* view)
    {
        QStringList texts;
        for (int i = 0; i < view->form()->folderTree->topLevelItemCount(); ++i)
            texts << view->form()->folderTree->topLevelItem(i)->text(0);
        return texts;
    }

    std::unique_ptr<SharesForm> shares;
};

TEST_F(BrowseTest, BrowsingAUserTwiceShowsOneTabAndAsksOnce)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    EXPECT_EQ(shares->ShareFormForUser("ann"), view);
    EXPECT_EQ(shares->tabControl()->count(), 1);
    // One request, even though the view was asked for twice.
    EXPECT_EQ(TakeSent("ann").size(), 1);
    EXPECT_TRUE(view->form()->messageBrowser->toPlainText().contains("Requesting file list..."));

    // Re-browsing gives a new view and a new request. The old view is gone only after deferred
    // deletes run, leaving one tab.
    ShareForm* again = shares->RebrowseUser("ann");
    EXPECT_NE(again, view);
    EXPECT_EQ(TakeSent("ann").size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shares->tabControl()->count(), 1);
    EXPECT_EQ(shares->FindShareForm("ann"), again);

    // Closing the last tab also drops its link item from the store.
    shares->OnTabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shares->FindShareForm("ann"), nullptr);
    EXPECT_EQ(store["user_share_tab"].ItemCount(), 0);
}

TEST_F(BrowseTest, OnlyTheAskedForShareIsShownAndNothingElseReplacesIt)
{
    // Nobody asked this user: nothing is shown, not even a user item made.
    Deliver("mallory", {{"Evil", {File("x.exe", 1)}}});
    // The unknown user gets no user item, so the look-up in FindShareForm must not create one.
    EXPECT_FALSE(store["user"].FindItem("mallory"));

    ShareForm* view = shares->ShareFormForUser("ann");
    Deliver("ann", {{"Music", {File("a.mp3", 1)}}});
    EXPECT_EQ(TopTexts(view), QStringList({"Music"}));
    // A second list for the same user, asked for by nobody in this view,
    // changes nothing the user sees.
    Deliver("ann", {{"Fake", {File("f.exe", 1)}}});
    EXPECT_EQ(TopTexts(view), QStringList({"Music"}));
    ASSERT_TRUE(view->share());
    // The ignored list is not merged into the kept share either.
    EXPECT_EQ(view->share()->count("Fake"), 0u);
}

TEST_F(BrowseTest, PrivateFoldersMergeIntoOneAndAreShownOnlyWhenAsked)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // Capitalised "Yes" does not enable private folders, so only the public Music is kept: size 1.
    SetGlobalSetting("show_privately_shared_files_in_shares", "Yes");
    Deliver("ann", {{"Music", {File("a.mp3", 1)}}}, {{"Music", {File("b.mp3", 2)}}, {"Secret", {File("s", 3)}}});
    EXPECT_EQ(view->share()->size(), 1u);

    // A new view is needed, because the first one already has its share and would ignore the next
    // list.
    ShareForm* second = shares->RebrowseUser("ann");
    SetGlobalSetting("show_privately_shared_files_in_shares", "yes");
    Deliver("ann", {{"Zeta", {File("a.mp3", 1)}}, {"alpha", {File("z", 1)}}},
            {{"Zeta", {File("b.mp3", 2)}}, {"Aaa", {File("s", 3)}}});
    // Zeta is in both lists: it is marked private and lists the public file before the private
    // one.
    const BrowsedFolder& zeta = second->share()->at("Zeta");
    EXPECT_TRUE(zeta.isPrivate);
    ASSERT_EQ(zeta.files.size(), 2u);
    EXPECT_EQ(zeta.files[0].name, "a.mp3");
    EXPECT_EQ(zeta.files[1].name, "b.mp3");
    // Public before private, then code-unit order (capitals first).
    EXPECT_EQ(TopTexts(second), QStringList({"alpha", "Aaa", "Zeta"}));
}

TEST_F(BrowseTest, FoldersNestUnderTheirParentsUpToACappedDepth)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    FileInfoMap share;
    share["Music\\Rock"] = {File("r.mp3", 1)};
    // "music" differs from "Music" only in case and stays a separate folder; Rock nests under
    // "Music" alone.
    share["music"] = {File("m.mp3", 1)};
    share["Music"] = {File("M.mp3", 1)};
    // There is no "Lonely" folder, so "Child" shows at top level.
    share["Lonely\\Child"] = {File("c.mp3", 1)};
    // A peer that nests far deeper than any real share.
    std::string deep = "Deep";
    // 300 nested levels, Deep, Deep\d, Deep\d\d and so on, each with one file.
    for (int i = 0; i < 300; ++i) {
        share[deep] = {File("f" + std::to_string(i), 1)};
        deep += "\\d";
    }
    Deliver("ann", share);
    EXPECT_TRUE(TopTexts(view).contains("Child"));
    QTreeWidgetItem* music = view->ItemOf("Music");
    ASSERT_TRUE(music);
    EXPECT_EQ(Texts(music), QStringList({"Rock"}));
    // However deep the peer nests, the tree stops at kMaxFolderDepth levels.
    EXPECT_LE(view->DeepestLevel(), ShareForm::kMaxFolderDepth);
    EXPECT_GE(view->DeepestLevel(), 1);

    // Walks over the deep share neither recurse nor stall.
    view->form()->filterEdit->setText("zzz");
    view->form()->filterEdit->setText(QString());
    EXPECT_TRUE(view->ExportToFile(dir.filePath("deep.xml")));
    // Only the folders shown below it go with a folder.
    view->DownloadFolder("Deep", 0, true);
    // One file per shown folder: Deep itself plus kMaxFolderDepth levels below it, so
    // kMaxFolderDepth + 1 download entries.
    EXPECT_EQ(store["download_entry"].ItemCount(), ShareForm::kMaxFolderDepth + 1);
}

TEST_F(BrowseTest, FilterHidesFoldersByExcludedWordsAndListsOnlyPassingFiles)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    Deliver("ann", {{"Rock", {File("live.mp3", 1), File("studio.mp3", 1)}},
                    {"Rock\\Bootleg", {File("x.mp3", 1)}},
                    {"Jazz", {File("a.mp3", 1)}}});
    // Folders are matched on their path words. "rock -bootleg" keeps Rock, hides Rock\Bootleg for
    // the excluded word and hides Jazz because it lacks "rock".
    view->form()->filterEdit->setText("rock -bootleg");
    EXPECT_FALSE(view->ItemOf("Rock")->isHidden());
    EXPECT_TRUE(view->ItemOf("Rock\\Bootleg")->isHidden());
    EXPECT_TRUE(view->ItemOf("Jazz")->isHidden());
    // Files are filtered too: with "-live", Rock lists only studio.mp3.
    view->form()->filterEdit->setText("rock -live");
    view->SelectFolder("Rock");
    ASSERT_EQ(view->form()->fileList->topLevelItemCount(), 1);
    EXPECT_EQ(view->form()->fileList->topLevelItem(0)->text(0), QStringLiteral("studio.mp3"));
}

TEST_F(BrowseTest, TheFilterTestsSizesBitratesAndFilesPerFolder)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // Code 0: bitrate, code 2: variable bitrate.
    Deliver("ann", {{"Albums",
                     {File("low.mp3", 3000000, {{0, 128}, {2, 0}}), File("high.mp3", 9000000, {{0, 320}, {2, 0}}),
                      File("loose.mp3", 8000000, {{0, 256}, {2, 1}}), File("notes.txt", 10)}},
                    {"Albums\\Live", {File("one.mp3", 1, {{0, 320}, {2, 0}}), File("two.mp3", 1, {{0, 320}, {2, 0}})}},
                    {"Empty", {}}});
    view->SelectFolder("Albums");
    auto listed = [view] {
        QStringList names;
        for (int i = 0; i < view->form()->fileList->topLevelItemCount(); ++i)
            names << view->form()->fileList->topLevelItem(i)->text(0);
        names.sort();
        return names;
    };
    auto shown = [view] {
        QStringList names;
        for (const char* path : {"Albums", "Albums\\Live", "Empty"}) {
            bool visible = true;
            // A folder counts as shown only if neither it nor any ancestor is hidden.
            for (QTreeWidgetItem* row = view->ItemOf(path); row; row = row->parent())
                visible = visible && !row->isHidden();
            if (visible)
                names << QString::fromLatin1(path);
        }
        return names;
    };
    // Each case gives a filter, the files of Albums that pass and the folders left visible.
    // "mbr:256" keeps high (320) and loose (256) but drops low (128) and notes.txt, which has no
    // bitrate. "mfif:5" hides everything, because Albums has only four files. "mp3 mfif:3" hides
    // Live, which has two.
    const struct {
        const char* filter;
        QStringList listed;
        QStringList shown;
    } cases[] = {
        {"", {"high.mp3", "loose.mp3", "low.mp3", "notes.txt"}, {"Albums", "Albums\\Live", "Empty"}},
        {"mbr:256", {"high.mp3", "loose.mp3"}, {"Albums", "Albums\\Live"}},
        {"minbitrate:300 iscbr", {"high.mp3"}, {"Albums", "Albums\\Live"}},
        {"isvbr", {"loose.mp3"}, {"Albums"}},
        {"mfs:8", {"high.mp3", "loose.mp3"}, {"Albums"}},
        {"mp3 mfif:3", {"high.mp3", "loose.mp3", "low.mp3"}, {"Albums"}},
        {"mfif:5", {"high.mp3", "loose.mp3", "low.mp3", "notes.txt"}, {}},
        {"albums -low", {"high.mp3", "loose.mp3", "notes.txt"}, {"Albums", "Albums\\Live"}},
        // A keyword in capitals is a word like any other.
        {"MBR:320", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        view->form()->filterEdit->setText(QString::fromLatin1(c.filter));
        EXPECT_EQ(shown(), c.shown);
        // A hidden Albums lists nothing, whatever its files would pass.
        EXPECT_EQ(listed(), c.shown.contains("Albums") ? c.listed : QStringList());
    }
    // "Filter Help" opens the filter language's help.
    view->OnFilterHelpClicked();
    ASSERT_NE(FilterHelpDialog::Instance(), nullptr);
    EXPECT_EQ(FilterHelpDialog::Instance()->windowTitle(), QStringLiteral("Filter Help"));
}

TEST_F(BrowseTest, LongFileNamesAndSizesGetTheirWidthBeforeTheAttributes)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // Wide enough for the columns to fit; the form must be shown for the list to lay itself out.
    shares->resize(1600, 500);
    shares->show();
    Deliver("ann", {{"Music",
                     {File("01 A very long file name that a column of two hundred pixels would cut.flac",
                           123456789012LL, {{0, 320}})}}});
    view->SelectFolder("Music");
    // The list lays itself out once shown.
    QCoreApplication::sendPostedEvents();
    QTreeWidget* list = view->form()->fileList;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    auto& measure = static_cast<QAbstractItemView&>(*list);
    // The name and size columns get at least the width of their content.
    EXPECT_GE(list->columnWidth(0), measure.sizeHintForColumn(0));
    EXPECT_GE(list->columnWidth(1), measure.sizeHintForColumn(1));
    // The file list is never shut.
    EXPECT_GT(view->form()->splitter->sizes().value(1), 0);
}

TEST_F(BrowseTest, FoldersNamedInAnotherCodePageAreSelectedByTheirBytes)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // "Müsik" in Latin-1: not UTF-8, so decoding and encoding again would
    // give other bytes.
    const std::string latin1 = "Share\\M\xfcsik";
    // The folder is selected before the list arrives: the selection is held as raw bytes and
    // applied once that folder exists.
    view->SelectFolder(QByteArray::fromStdString(latin1));
    Deliver("ann", {{"Share", {File("a.mp3", 1)}}, {latin1, {File("b.mp3", 2)}}});
    ASSERT_TRUE(view->form()->folderTree->currentItem());
    EXPECT_EQ(view->form()->folderTree->currentItem(), view->ItemOf(latin1));
    ASSERT_EQ(view->form()->fileList->topLevelItemCount(), 1);
    EXPECT_EQ(view->form()->fileList->topLevelItem(0)->text(0), QStringLiteral("b.mp3"));
}

TEST_F(BrowseTest, BrowsingAgainAsksForAFreshListWhenATabIsOpen)
{
    ShareForm* first = shares->ShareFormWithFreshList("ann");
    EXPECT_EQ(TakeSent("ann").size(), 1);
    // The first view already has "Old", so asking again replaces it with a new view and request.
    // Only the new view takes "New".
    Deliver("ann", {{"Old", {File("a.mp3", 1)}}});
    ShareForm* fresh = shares->ShareFormWithFreshList("ann");
    EXPECT_NE(fresh, first);
    EXPECT_EQ(TakeSent("ann").size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shares->tabControl()->count(), 1);
    Deliver("ann", {{"New", {File("b.mp3", 1)}}});
    EXPECT_EQ(TopTexts(fresh), QStringList({"New"}));
}

TEST_F(BrowseTest, AFolderDownloadQueuesFilesInNameOrderThenSubfoldersLevelByLevel)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // An empty exclusion list, so no extension keeps a file out of the queue.
    SetGlobalSetting("excluded_download_extensions", "");
    Deliver("ann", {{"Top", {File("b.mp3", 1), File("a.mp3", 1)}},
                    {"Top\\Alpha", {File("x.mp3", 1)}},
                    {"Top\\beta", {File("y.mp3", 1)}},
                    {"Top\\beta\\Deeper", {File("z.mp3", 1)}}});
    view->DownloadFolder("Top", 0, false);
    QStringList queued;
    // Sorted by download_order, so the list reads in queueing order.
    for (const Item& download : ItemSet::SortedByNumber(store["download_entry"].AllItems(), "download_order", true))
        queued << QStringLiteral("%1:%2:%3")
                      .arg(download.Get("remote_folder").toQString(), download.Get("file_name").toQString(),
                           download.Get("subfolder_save_level").toQString());
    // The third field is the subfolder level below Top: 0 for Top's own files, 1 for beta and
    // Alpha, 2 for beta\Deeper.
    EXPECT_EQ(queued, QStringList({"Top:a.mp3:0", "Top:b.mp3:0", "Top\\beta:y.mp3:1", "Top\\beta\\Deeper:z.mp3:2",
                                   "Top\\Alpha:x.mp3:1"}));
}

TEST_F(BrowseTest, TheExportFileIsWellFormedAndMatchesTheShare)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // Names with a control character and with XML's special characters, and attributes given as
    // code 2 before code 0.
    Deliver("ann", {{"Music", {File("song.mp3", 1234567, {{2, 0}, {0, 320}}), File("empty\x01.txt", 0)}},
                    {"Music\\Live", {File("a<&>\".mp3", 5)}}});
    const QString path = dir.filePath("ann.xml");
    QString error;
    ASSERT_TRUE(view->ExportToFile(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A strict XML reader reading the file back shows that it is well formed.
    QXmlStreamReader reader(&file);
    QStringList seen;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList attributes;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            attributes << attribute.name().toString() + "=" + attribute.value().toString();
        seen << reader.name().toString() + "(" + attributes.join(",") + ")";
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // In the expected list, Live and its file come before Music's own files, which are in name
    // order. The control character is dropped from the name, a zero size is written empty and
    // sizes carry thousands separators.
    EXPECT_EQ(seen, QStringList({"user(name=ann)", "folder(name=Music)", "folder(name=Live)",
                                 "file(name=a<&>\".mp3,size=5)", "file(name=empty.txt,size=)",
                                 "file(name=song.mp3,size=1,234,567,bitrate_mode=1,bitrate=320)"}));

    // A file that cannot be written is reported, not passed off as done.
    EXPECT_FALSE(view->ExportToFile(dir.filePath("no/such/folder/x.xml"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The suggested file name for a user name with path parts holds no slashes, as the expected
    // value shows.
    EXPECT_EQ(ShareExport::SuggestedFileName("../../etc/passwd"), QStringLiteral("_.._etc_passwd"));
}

TEST_F(BrowseTest, AnEmptyShareSaysSoAndAFailedConnectionIsToldOnce)
{
    ShareForm* view = shares->ShareFormForUser("ann");
    // A failure for another user, or with "F" instead of "P", shows nothing. Only "P" for ann is
    // reported, and only once.
    view->OnConnectionToUserFailed("ann", "F");
    view->OnConnectionToUserFailed("bob", "P");
    EXPECT_FALSE(view->form()->messageBrowser->toPlainText().contains("could not"));
    view->OnConnectionToUserFailed("ann", "P");
    view->OnConnectionToUserFailed("ann", "P");
    EXPECT_EQ(view->form()->messageBrowser->toPlainText().count("could not be successfully formed"), 1);
    // An empty list is still a share: it is accepted, a message says so and the folder tree is
    // hidden.
    Deliver("ann", {});
    EXPECT_TRUE(view->form()->messageBrowser->toPlainText().contains("No files returned."));
    EXPECT_TRUE(view->form()->folderTree->isHidden());
}

} // namespace
