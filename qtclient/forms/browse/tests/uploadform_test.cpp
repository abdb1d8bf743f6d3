// The upload picker on a share described in the store.
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/transfers/tests/transferdownloadfixture.h"
#include "qtclient/uikit/tabwidget.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

class UploadFormTest : public downloadtest::DownloadQueueFixture {
protected:
    void SetUp() override
    {
        DownloadQueueFixture::SetUp();
        shares = std::make_unique<SharesForm>();
        shares->Initialize(peer.get(), manager.get());
        Type& folder = store.CreateType("user_share_folder", TypeKind::Entity, true);
        Type& file = store.CreateType("user_share_file", TypeKind::Entity, true);
        store.CreateType("user_share", TypeKind::Entity, true).Relate(folder, 1, 1);
        folder.Relate(store.CreateType("user_share_folder_name", TypeKind::Value, true), 1, 0);
        file.Relate(store.CreateType("user_share_file_name", TypeKind::Value, true), 1, 0);
        file.RelateByName("file_size", 1, 0);
        file.Relate(folder, 1, 0);
        // The audio attributes the shares manager gives its files.
        for (const char* attribute : {"bitrate", "sample_rate", "bits_per_sample", "length_seconds"})
            if (!store.FindType(attribute))
                store.CreateType(attribute, TypeKind::Value, true);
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
    void FileIn(const Item& folder, const char* name, const char* size)
    {
        const Item file = store["user_share_file"].NewItem();
        file.Relate(store["user_share_file_name"][name]);
        file.Relate(store["file_size"][size]);
        file.Relate(folder);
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

TEST_F(UploadFormTest, ClosingTheTabForgetsThePicker)
{
    auto* picker = new UploadForm("ann", manager.get());
    shares->tabControl()->addTab(picker, "ann");
    EXPECT_EQ(store["upload_share_tab"].ItemCount(), 1);
    shares->OnTabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store["upload_share_tab"].ItemCount(), 0);
    EXPECT_EQ(shares->tabControl()->count(), 0);
}

} // namespace
