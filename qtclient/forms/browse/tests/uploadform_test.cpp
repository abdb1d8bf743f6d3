// The upload picker on a share described in the store.
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/transfers/tests/transferdownloadfixture.h"
#include "qtclient/uikit/tabwidget.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class UploadFormTest : public downloadtest::DownloadQueueFixture {
protected:
    void SetUp() override
    {
        DownloadQueueFixture::SetUp();
        shares = std::make_unique<SharesForm>();
        // The shares window declares what a picker's share is made of.
        shares->Initialize(peer.get(), manager.get());
        share = store["user_share"]["mine"];
    }
    void TearDown() override
    {
        shares.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DownloadQueueFixture::TearDown();
    }
    Item Folder(const char* path)
    {
        const Item folder = store["user_share_folder"].NewItem();
        folder.Relate(store["user_share_folder_name"][path]);
        share.Relate(folder);
        return folder;
    }
    Item FileIn(const Item& folder, const char* name, const char* size, const char* bitrate = nullptr,
                const char* mode = nullptr)
    {
        const Item file = store["user_share_file"].NewItem();
        file.Relate(store["user_share_file_name"][name]);
        file.Relate(store["file_size"][size]);
        if (bitrate)
            file.Relate(store["bitrate"][bitrate]);
        if (mode)
            file.Relate(store["bitrate_mode"][mode]);
        file.Relate(folder);
        return file;
    }
    static QStringList Listed(UploadForm& picker)
    {
        QStringList names;
        for (int i = 0; i < picker.fileList()->topLevelItemCount(); ++i)
            names << picker.fileList()->topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
    static QStringList Shown(UploadForm& picker)
    {
        QStringList names;
        QTreeWidgetItemIterator it(picker.folderTree());
        for (; *it; ++it) {
            bool shown = true;
            for (QTreeWidgetItem* row = *it; row; row = row->parent())
                shown = shown && !row->isHidden();
            if (shown)
                names << (*it)->text(0);
        }
        return names;
    }
    int Initiated() const
    {
        return int(std::count_if(log.lines.begin(), log.lines.end(),
                                 [](const QString& line) { return line.contains("Initiating upload to ann"); }));
    }

    std::unique_ptr<SharesForm> shares;
    Item share;
};

TEST_F(UploadFormTest, PicksFilesAndWholeFoldersForTheTargetUser)
{
    const Item music = Folder("Music");
    const Item rock = Folder("Music\\Rock");
    const Item other = Folder("Other\\Docs");
    FileIn(music, "a.mp3", "1024");
    FileIn(rock, "r1.mp3", "0");
    FileIn(rock, "r2.mp3", "5");
    FileIn(other, "d.txt", "3");

    UploadForm picker("ann", manager.get());
    EXPECT_TRUE(picker.folderTree()->isHidden());
    picker.ShowShare(share);
    ASSERT_EQ(picker.folderTree()->topLevelItemCount(), 2);
    QTreeWidgetItem* musicRow = picker.folderTree()->topLevelItem(0);
    EXPECT_EQ(musicRow->text(0), QStringLiteral("Music"));
    ASSERT_EQ(musicRow->childCount(), 1);
    EXPECT_EQ(picker.folderTree()->topLevelItem(1)->text(0), QStringLiteral("Docs"));
    EXPECT_EQ(picker.DeepestLevel(), 1);

    picker.folderTree()->setCurrentItem(musicRow);
    ASSERT_EQ(picker.fileList()->topLevelItemCount(), 1);
    QTreeWidgetItem* fileRow = picker.fileList()->topLevelItem(0);
    EXPECT_EQ(fileRow->text(1), QStringLiteral("1,024"));
    EXPECT_EQ(picker.FullPathOf(fileRow), QStringLiteral("Music\\a.mp3"));
    picker.OnFileDoubleClicked(fileRow, 0);
    EXPECT_EQ(Initiated(), 1);
    EXPECT_FALSE(fileRow->icon(0).isNull());

    // A filter that hides the folder's files does not keep them back.
    picker.filterEdit()->setText("zzz");
    EXPECT_EQ(picker.fileList()->topLevelItemCount(), 0);
    picker.OnFolderDoubleClicked(musicRow, 0);
    EXPECT_EQ(Initiated(), 4);

    picker.OnActionBarTriggered(&picker, "expand_level");
    EXPECT_EQ(picker.ExpandLevel(), 1);
    picker.OnActionBarTriggered(&picker, "expand_level");
    EXPECT_EQ(picker.ExpandLevel(), 1);
    picker.OnActionBarTriggered(&picker, "collapse_all");
    EXPECT_EQ(picker.ExpandLevel(), 0);
}

TEST_F(UploadFormTest, TheFilterSpeaksTheResultFilterLanguage)
{
    const Item music = Folder("Music");
    const Item live = Folder("Music\\Live");
    FileIn(music, "low.mp3", "3000000", "128", "cbr");
    FileIn(music, "high.mp3", "9000000", "320", "cbr");
    FileIn(music, "loose.mp3", "8000000", "256", "vbr");
    FileIn(live, "one.mp3", "1", "320", "cbr");
    FileIn(live, "two.mp3", "1", "320", "cbr");
    UploadForm picker("ann", manager.get());
    picker.ShowShare(share);
    QTreeWidgetItem* musicRow = picker.folderTree()->topLevelItem(0);
    picker.folderTree()->setCurrentItem(musicRow);

    const struct {
        const char* filter;
        QStringList listed; // files of Music
        QStringList shown;  // visible folders
    } cases[] = {
        {"", {"high.mp3", "loose.mp3", "low.mp3"}, {"Music", "Live"}},
        {"mbr:256", {"high.mp3", "loose.mp3"}, {"Music", "Live"}},
        {"minbitrate:300 iscbr", {"high.mp3"}, {"Music", "Live"}},
        {"isvbr", {"loose.mp3"}, {"Music"}},
        {"mfs:8", {"high.mp3", "loose.mp3"}, {"Music"}},
        // Two passing files of its own are not three.
        {"mfif:3 one", {}, {}},
        {"mfif:2", {"high.mp3", "loose.mp3", "low.mp3"}, {"Music", "Live"}},
        {"music -low", {"high.mp3", "loose.mp3"}, {"Music", "Live"}},
        {"-music", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        picker.filterEdit()->setText(QString::fromLatin1(c.filter));
        EXPECT_EQ(Shown(picker), c.shown);
        if (!musicRow->isHidden())
            EXPECT_EQ(Listed(picker), c.listed);
        else
            EXPECT_TRUE(Listed(picker).isEmpty());
    }
    // Its help is the one filter help of every window.
    picker.OnFilterHelpClicked();
    ASSERT_NE(FilterHelpDialog::Instance(), nullptr);
    EXPECT_EQ(FilterHelpDialog::Instance()->parent(), &picker);
}

TEST_F(UploadFormTest, ClosingTheTabForgetsThePickerAndItsShare)
{
    const Item music = Folder("Music");
    FileIn(music, "a.mp3", "1");
    FileIn(Folder("Music\\Rock"), "b.mp3", "2");
    auto* picker = new UploadForm("ann", manager.get());
    shares->tabControl()->addTab(picker, "ann");
    picker->ShowShare(share);
    EXPECT_EQ(store["upload_share_tab"].ItemCount(), 1);
    shares->OnTabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store["upload_share_tab"].ItemCount(), 0);
    EXPECT_EQ(shares->tabControl()->count(), 0);
    for (const char* type : {"user_share", "user_share_folder", "user_share_file", "user_share_file_name"})
        EXPECT_EQ(store[type].ItemCount(), 0) << type;
}

} // namespace
