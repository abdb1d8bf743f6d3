// The share browsers: another user's list arriving (or failing), its
// folder tree, sorting, single and folder downloads with the folder's
// shape kept and unsafe folder names left out, one window per user; and
// the upload browser's folder uploads.
#include "classic/views/tests/filetestsupport.h"

#include "classic/views/filesharinguimanager.h"
#include "classic/views/remotefilebrowseview.h"
#include "classic/views/uploadbrowseview.h"

using namespace filetest;

namespace {

// Builds a listing from folder names, written with backslashes, each mapped to its files' names
// and sizes; a folder given with no files still gets an entry.
FolderListing Listing(std::initializer_list<std::pair<std::string, std::vector<std::pair<std::string, int64_t>>>> dirs)
{
    FolderListing listing;
    for (const auto &dir : dirs) {
        FileSet &files = listing[dir.first];
        for (const auto &file : dir.second)
            files.emplace(file.first, file.second);
    }
    return listing;
}

// Makes count files named f100.mp3, f101.mp3 and so on, sized by their index; e.g. Many(3) gives
// f100, f101 and f102 of sizes 0, 1 and 2.
std::vector<std::pair<std::string, int64_t>> Many(int count)
{
    std::vector<std::pair<std::string, int64_t>> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back("f" + std::to_string(100 + i) + ".mp3", i);
    return files;
}

class BrowseViewsTest : public ::testing::Test {
protected:
    // The user's list as it comes from the peer.
    void Deliver(const std::string &user, const FolderListing &listing)
    {
        // The listing is serialised and compressed as a peer would send it, then passed to the
        // share manager, from which the waiting window receives it.
        MemStream body;
        ASSERT_TRUE(WriteFolderListing(body, listing));
        ASSERT_TRUE(CompressStream(body));
        m.shares->OnShareList(user, body);
    }
    std::vector<std::string> TreeTexts(QTreeWidget *tree)
    {
        // Walks every item depth first, parents before children, so nested folders follow their
        // parent.
        std::vector<std::string> texts;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            texts.push_back((*it)->text(0).toStdString());
        return texts;
    }

    FileManagers m;
    FileSharingUIManager manager;
};

} // namespace

TEST_F(BrowseViewsTest, AListBecomesAFolderTreeAndFiles)
{
    CRemoteFileBrowseView view;
    view.Initialize("ann", 77);
    EXPECT_EQ(view.GetTitle(), "ann");
    EXPECT_EQ(TreeTexts(view.FolderTree()), (std::vector<std::string>{"Waiting for file list..."}));
    Deliver("ann", Listing({{"music\\rock", {{"b.mp3", 2000}, {"A.mp3", 10}, {"c.mp3", 300}}},
                            {"music\\rock\\live", {{"x.mp3", 1}}},
                            {"docs", {}}}));
    EXPECT_TRUE(view.Received());
    // Each folder shows only its last name, so music\rock reads rock; no separate music item is
    // expected.
    EXPECT_EQ(TreeTexts(view.FolderTree()), (std::vector<std::string>{"docs", "rock", "live"}));
    view.FolderTree()->setCurrentItem(view.FolderItem("music\\rock"));
    EXPECT_EQ(view.CurrentFolder(), "music\\rock");
    EXPECT_EQ(Column(view.FileList(), 0), (std::vector<std::string>{"A.mp3", "b.mp3", "c.mp3"}));
    // Names order case-blind (A, b, c), and sizes show with thousands separators, as 2000 becomes
    // 2,000.
    EXPECT_EQ(Column(view.FileList(), 1), (std::vector<std::string>{"10", "2,000", "300"}));
    // The first click on "Name" sorts descending; "Attributes" sorts by size.
    view.OnHeaderItemClick(0);
    EXPECT_EQ(Column(view.FileList(), 0), (std::vector<std::string>{"c.mp3", "b.mp3", "A.mp3"}));
    view.OnHeaderItemClick(2);
    // By size ascending: 10, 300 and 2000 give A, c, b.
    EXPECT_EQ(Column(view.FileList(), 0), (std::vector<std::string>{"A.mp3", "c.mp3", "b.mp3"}));

    view.OnDblClk(0);
    // Row 0 is A.mp3 after the last sort; the entry's third field is empty for a single file,
    // while folder downloads fill it.
    EXPECT_EQ(m.log.made, (std::vector<std::string>{"ann|music\\rock\\A.mp3|"}));
    // A second list for the same request is ignored.
    Deliver("ann", Listing({{"other", {{"o.mp3", 1}}}}));
    EXPECT_EQ(TreeTexts(view.FolderTree()), (std::vector<std::string>{"docs", "rock", "live"}));
}

TEST_F(BrowseViewsTest, EmptyFailedAndUnreadableLists)
{
    CRemoteFileBrowseView empty;
    empty.Initialize("ann", 1);
    Deliver("ann", FolderListing());
    EXPECT_EQ(TreeTexts(empty.FolderTree()), (std::vector<std::string>{"No files shared."}));

    CRemoteFileBrowseView failed;
    failed.Initialize("bob", 2);
    // Request 2 failing shows the error text in place of the tree.
    failed.OnFileListRequestDone(2, false);
    EXPECT_EQ(TreeTexts(failed.FolderTree()), (std::vector<std::string>{"Error trying to get file list."}));

    CRemoteFileBrowseView unreadable;
    unreadable.Initialize("cid", 3);
    // Three bytes that are no compressed listing end the same way as a failed request.
    MemStream junk("\x01\x02\x03", 3);
    m.shares->OnShareList("cid", junk);
    EXPECT_EQ(TreeTexts(unreadable.FolderTree()), (std::vector<std::string>{"Error trying to get file list."}));
    // Before a list, downloads do nothing.
    CRemoteFileBrowseView waiting;
    waiting.Initialize("dan", 4);
    waiting.OnDownloadFolder();
    waiting.OnDblClk(0);
    EXPECT_TRUE(m.log.made.empty());
}

TEST_F(BrowseViewsTest, AFolderDownloadKeepsItsShapeAndLeavesUnsafeNamesOut)
{
    CRemoteFileBrowseView view;
    view.Initialize("ann", 5);
    Deliver("ann", Listing({{"music\\rock", {{"a.mp3", 1}, {"b.mp3", 2}}},
                            {"music\\rock\\live", {{"c.mp3", 3}}},
                            {"music\\rock\\..", {{"escape.mp3", 4}}},
                            {"music\\rock\\a/..", {{"slash.mp3", 5}}},
                            {"music\\pop", {{"d.mp3", 6}}}}));
    view.SetFolderItem(view.FolderItem("music\\rock"));
    view.OnDownloadFolder();
    // The subfolder's file comes first, and each target folder starts at the chosen folder's own
    // name; the ".." and "a/.." folders and music\pop yield nothing.
    EXPECT_EQ(m.log.made, (std::vector<std::string>{"ann|music\\rock\\live\\c.mp3|rock\\live",
                                                    "ann|music\\rock\\a.mp3|rock", "ann|music\\rock\\b.mp3|rock"}));
    // No question is asked for three files.
    EXPECT_TRUE(m.driver.boxes.empty());
}

TEST_F(BrowseViewsTest, MoreThanThirtyFilesAskFirst)
{
    CRemoteFileBrowseView view;
    view.Initialize("ann", 6);
    // "thirty" holds exactly 30 files; "more" holds 30 plus one in its subfolder, so 31 are
    // counted across its tree.
    Deliver("ann", Listing({{"thirty", Many(30)}, {"more", Many(30)}, {"more\\one", Many(1)}}));
    view.SetFolderItem(view.FolderItem("thirty"));
    view.OnDownloadFolder();
    EXPECT_EQ(m.log.made.size(), 30u);
    EXPECT_TRUE(m.driver.boxes.empty());

    m.log.made.clear();
    // The queued answer declines the question that 31 files raise, so no download is made.
    m.driver.boxAnswers.push_back(false);
    view.SetFolderItem(view.FolderItem("more"));
    view.OnDownloadFolder();
    EXPECT_EQ(m.driver.boxes,
              (std::vector<std::string>{"There are 31 files in the folder you are trying to download. Proceed?"}));
    EXPECT_TRUE(m.log.made.empty());
}

TEST_F(BrowseViewsTest, OneBrowseWindowPerUser)
{
    // A share-list request fires and the UI manager opens a window for ann bound to request 10.
    m.shares->ShareListRequested.Fire(10, "ann");
    CRemoteFileBrowseView *first = manager.BrowseView("ann");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Request(), 10u);
    Deliver("ann", Listing({{"a", {{"x.mp3", 1}}}}));
    // A new request for the same user reuses the window, resetting it to waiting under request 11.
    m.shares->ShareListRequested.Fire(11, "ann");
    EXPECT_EQ(manager.BrowseView("ann"), first);
    EXPECT_EQ(first->Request(), 11u);
    EXPECT_FALSE(first->Received());
    EXPECT_EQ(TreeTexts(first->FolderTree()), (std::vector<std::string>{"Waiting for file list..."}));
    // Deleting the hosting frame removes the window from the manager, so request 12 opens a new
    // one, deleted in turn.
    delete first->Frame();
    EXPECT_EQ(manager.BrowseView("ann"), nullptr);
    m.shares->ShareListRequested.Fire(12, "ann");
    ASSERT_NE(manager.BrowseView("ann"), nullptr);
    delete manager.BrowseView("ann")->Frame();
}

TEST_F(BrowseViewsTest, TheUploadBrowserSendsFoldersWithTheirRelativeNames)
{
    sharingtest::TempTree tree;
    tree.File("Music/Rock/a.mp3");
    tree.File("Music/Rock/Live/b.mp3");
    // The scan gives the upload browser a local tree to offer.
    ASSERT_TRUE(m.shares->ScanFolder(tree.Path("Music"), 0, true));
    CUploadFileBrowseView view;
    view.StartForUser("bob");
    EXPECT_EQ(view.GetTitle(), "Send files to bob");
    EXPECT_FALSE(view.Ready());
    // The browser is not ready until its connection succeeds.
    view.OnConnectResult(1, true);
    ASSERT_TRUE(view.Ready());
    const std::string rock = NormalizePath(tree.Path("Music/Rock"));
    ASSERT_NE(view.FolderItem(rock), nullptr);
    view.SetClickedFolderItem(view.FolderItem(rock));
    view.OnUploadFolder();
    ASSERT_EQ(m.log.made.size(), 2u);
    // Folder names are sent relative to the chosen folder and in lower case, subfolder first, each
    // entry ending in |up.
    EXPECT_NE(m.log.made[0].find("|rock\\live|up"), std::string::npos) << m.log.made[0];
    EXPECT_NE(m.log.made[1].find("|rock|up"), std::string::npos) << m.log.made[1];

    CUploadFileBrowseView failed;
    failed.StartForUser("cid");
    // A failed connection leaves the browser not ready and shows the connection error as the
    // tree's first top item.
    failed.OnConnectResult(2, false);
    EXPECT_FALSE(failed.Ready());
    EXPECT_EQ(failed.FolderTree()->topLevelItem(0)->text(0).toStdString(),
              "Could not create a connection to user, sorry...");
}
