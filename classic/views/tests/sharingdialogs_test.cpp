// The sharing settings: folders added, refused (roots, doubles, folders
// inside a shared one), unshared and given levels, applied on OK only; the
// uploads-permitted list; indexing progress reaching the status bar on the
// window thread; the main frame's file commands and its Transfers window.
#include "classic/core/tests/pumpdrain.h"
#include "classic/views/tests/filetestsupport.h"

#include "classic/shell/mainframe.h"
#include "classic/shell/systemtray.h"
#include "classic/views/filesharingdialog.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/searchview.h"
#include "classic/views/transfersview.h"
#include "classic/views/uploadbrowseview.h"
#include "classic/views/usermenu.h"

#include "classic/platform/tick.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <thread>

using namespace filetest;

namespace {

class SharingDialogsTest : public ::testing::Test {
protected:
    // The folder picker answers with this folder (null: cancel).
    void Pick(const std::string *native)
    {
        if (!native) {
            m.driver.dialogFillers.push_back([](QDialog *) {});
            m.driver.dialogResults.push_back(QDialog::Rejected);
            return;
        }
        const QString path = QString::fromStdString(*native);
        m.driver.dialogFillers.push_back([path](QDialog *dialog) {
            auto *picker = qobject_cast<QFileDialog *>(dialog);
            ASSERT_NE(picker, nullptr);
            picker->setDirectory(path);
            picker->selectFile(path);
        });
        m.driver.dialogResults.push_back(QDialog::Accepted);
    }
    // The access level dialog: the user-list level, or cancel.
    void Level(bool userList, bool ok = true)
    {
        m.driver.dialogFillers.push_back([userList](QDialog *dialog) {
            dialog->findChild<QRadioButton *>(userList ? "accessUserList" : "accessAll")->setChecked(true);
            if (auto *access = dynamic_cast<CAccessLevelDialog *>(dialog))
                access->accept();
        });
        m.driver.dialogResults.push_back(ok ? QDialog::Accepted : QDialog::Rejected);
    }
    std::map<std::string, int32_t> Shared() const
    {
        std::map<std::string, int32_t> folders;
        m.shares->GetSharedFolders(folders);
        return folders;
    }

    FileManagers m;
    sharingtest::TempTree tree;
};

} // namespace

TEST_F(SharingDialogsTest, FoldersAreAddedRefusedAndAppliedOnOk)
{
    tree.Folder("Music/Private");
    tree.Folder("Books");
    ASSERT_TRUE(m.shares->ScanFolder(tree.Path("Music"), 0, true));
    const std::string music = NormalizePath(tree.Path("Music"));
    const std::string books = NormalizePath(tree.Path("Books"));
    const std::string root = "/";
    const std::string musicNative = tree.Native() + "/Music";
    const std::string privateNative = tree.Native() + "/Music/Private";
    const std::string booksNative = tree.Native() + "/Books";

    auto *dialog = new CFileSharingDialog;
    EXPECT_EQ(Column(dialog->Folders(), 0), (std::vector<std::string>{music}));
    EXPECT_EQ(Column(dialog->Folders(), 1), (std::vector<std::string>{"Everyone"}));

    // A root, a folder already shared, a folder inside it: each refused with
    // its message and the picker opens again; then Books, for the user list.
    Pick(&root);
    Pick(&musicNative);
    Pick(&privateNative);
    Pick(&booksNative);
    Level(true);
    dialog->OnAddSharedFolder();
    ASSERT_EQ(m.driver.boxes.size(), 3u);
    EXPECT_EQ(m.driver.boxes[0].rfind("To avoid potential security problems, a root folder may not be sharedfiles", 0),
              0u);
    EXPECT_EQ(m.driver.boxes[1], "The folder you've selected is already shared, please select a different folder.");
    EXPECT_EQ(m.driver.boxes[2].rfind("The folder you've selected is inside the shared folder " + music, 0), 0u);
    EXPECT_EQ(Column(dialog->Folders(), 1).size(), 2u);
    EXPECT_EQ(dialog->EditedFolders().at(books), 1);
    // Nothing reaches the share index before OK.
    EXPECT_EQ(Shared().count(books), 0u);

    dialog->AcceptFrom()->setCurrentIndex(2);
    dialog->accept();
    EXPECT_EQ(Shared(), (std::map<std::string, int32_t>{{music, 0}, {books, 1}}));
    EXPECT_EQ(m.queue->GetAcceptUploadsFrom(), 2);
}

TEST_F(SharingDialogsTest, UnshareAndLevelChangesApplyOnlyOnOk)
{
    tree.Folder("A");
    tree.Folder("B");
    ASSERT_TRUE(m.shares->ScanFolder(tree.Path("A"), 0, true));
    ASSERT_TRUE(m.shares->ScanFolder(tree.Path("B"), 0, true));
    const std::string a = NormalizePath(tree.Path("A"));
    const std::string b = NormalizePath(tree.Path("B"));

    auto *cancelled = new CFileSharingDialog;
    cancelled->SetClickedRow(0);
    cancelled->OnUnshareFolder();
    cancelled->reject();
    EXPECT_EQ(Shared().size(), 2u);

    auto *dialog = new CFileSharingDialog;
    dialog->SetClickedRow(0);
    Level(true);
    dialog->OnSetFolderAccess();
    EXPECT_EQ(Column(dialog->Folders(), 1), (std::vector<std::string>{"Userlist", "Everyone"}));
    dialog->SetClickedRow(1);
    dialog->OnUnshareFolder();
    dialog->accept();
    EXPECT_EQ(Shared(), (std::map<std::string, int32_t>{{a, 1}}));
    EXPECT_EQ(m.shares->GetFolderAccess(a), 1);
    (void)b;
}

TEST_F(SharingDialogsTest, TheUploadsPermittedListMirrorsTheQueue)
{
    m.queue->AddUploadPermittedUser("ann");
    CUploadAllowedListDialog dialog;
    dialog.Initialize();
    m.queue->AddUploadPermittedUser("bob");
    m.queue->AddUploadPermittedUser("bob");
    dialog.OnUserAdded("bob");
    EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"ann", "bob"}));
    dialog.OnUserRemoved("nobody");
    m.queue->RemoveUploadPermittedUser("ann");
    EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"bob"}));
}

TEST_F(SharingDialogsTest, TheUploadsPermittedListFillsItsWindowAndItsMenuNamesTheTopSelectedUser)
{
    m.queue->AddUploadPermittedUser("ann");
    m.queue->AddUploadPermittedUser("bob");
    m.queue->AddUploadPermittedUser("cat");
    CSystemTray::SetAvailableForTests(0);
    m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    frame->show();
    CUploadAllowedListDialog *dialog = CUploadAllowedListDialog::GetInstance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), QRect(200, 200, 200, 400));
    EXPECT_EQ(dialog->List()->columnWidth(0), 150);

    // The shared-folders dialog's button shows it; a new size is filled.
    auto *sharing = new CFileSharingDialog(frame.get());
    sharing->findChild<QPushButton *>(QStringLiteral("uploadsPermittedList"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->List()->geometry(), QRect(0, 0, 200, 400)) << "the list fills the window";
    dialog->resize(320, 250);
    EXPECT_EQ(dialog->List()->geometry(), QRect(0, 0, 320, 250));

    // cat then ann selected: the row nearer the top names the user.
    CUserContextMenu users;
    dialog->List()->topLevelItem(2)->setSelected(true);
    dialog->List()->topLevelItem(0)->setSelected(true);
    dialog->ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(users.GetUser(), "ann");
    delete sharing;
    frame.reset();
    CSystemTray::SetAvailableForTests(-1);
}

TEST_F(SharingDialogsTest, IndexingProgressReachesTheStatusBarOnTheWindowThread)
{
    CSystemTray::SetAvailableForTests(0);
    m.driver.dialogResults.push_back(QDialog::Accepted); // the disclaimer
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    FileSharingUIManager manager;
    frame->SetStatusText(QStringLiteral("before"));

    std::thread indexer([this] {
        for (int i = 1; i <= 50; ++i)
            m.shares->IndexingProgress.Fire(i, 50, "\\music\\song" + std::to_string(i) + ".mp3");
    });
    indexer.join();
    EXPECT_EQ(frame->StatusText().toStdString(), "before");
    m.RunPump();
    EXPECT_EQ(frame->StatusText().toStdString(), "Indexing \\music\\song50.mp3 (50/50)");
    m.shares->IndexingFinished.Fire(0);
    m.RunPump();
    EXPECT_EQ(frame->StatusText().toStdString(), "All files indexed.");

    // The frame's file commands and its one Transfers window.
    ASSERT_NE(CTransfersView::GetInstance(), nullptr);
    EXPECT_EQ(CTransfersView::GetInstance()->GetTitle(), "Transfers");
    EXPECT_TRUE(frame->HandlesCommand(CMainFrame::ID_SEARCH_FILES));
    frame->OnCommand(CMainFrame::ID_SEARCH_FILES);
    ASSERT_NE(CSearchView::GetNewest(), nullptr);
    EXPECT_EQ(CSearchView::GetNewest()->GetTitle(), "File Search");
    frame->OnCommand(CMainFrame::ID_FILE_SHARING);
    EXPECT_NE(frame->findChild<QDialog *>(QStringLiteral("fileSharingDialog")), nullptr);
    frame.reset();
    CSystemTray::SetAvailableForTests(-1);
}

// Any peer may push files: without a save folder each push would ask, one
// modal question inside another. One question is open at a time, and the
// pushes meanwhile wait for its answer.
TEST_F(SharingDialogsTest, PushedDownloadsWithoutASaveFolderAskOneQuestionAtATime)
{
    FileSharingUIManager manager;
    m.engine->SetSaveFolder("");
    tree.Folder("chosen");
    const std::string chosen = tree.Native() + "/chosen";
    uint32_t token = 500;
    auto push = [&] {
        MemStream body;
        WriteValue(body, uint32_t(1)); // the peer uploads
        WriteValue(body, ++token);
        body << std::string("c:\\pushed\\song.mp3");
        WriteValue(body, uint64_t(10));
        m.engine->OnTransferRequest("pusher", body);
    };
    m.driver.dialogFillers.push_back([&](QDialog *) {
        for (int i = 0; i < 5; ++i)
            push();
    });
    m.driver.dialogResults.push_back(QDialog::Accepted);
    Pick(&chosen);
    push();
    EXPECT_EQ(std::count(m.driver.dialogs.begin(), m.driver.dialogs.end(), "noSaveFolderDialog"), 1);
    EXPECT_EQ(m.engine->GetSaveFolder(), chosen);

    // Answered, the next download without a folder asks again.
    m.engine->SetSaveFolder("");
    m.driver.dialogResults.push_back(QDialog::Rejected);
    push();
    EXPECT_EQ(std::count(m.driver.dialogs.begin(), m.driver.dialogs.end(), "noSaveFolderDialog"), 2);
    EXPECT_EQ(m.engine->GetSaveFolder(), "");
}

namespace {

// Follows the engine's new transfers after the file-sharing UI manager
// (an event calls its subscribers in the order of their addresses): each
// transfer it is handed is looked for among the engine's live ones, never
// touched.
struct FollowedAfterTheUIManager {
    class Follower : public Weakable {
    public:
        void OnNewTransfer(Transfer *transfer)
        {
            ++handed;
            if (FileTransferManager::GetInstance()->GetTransfers().count(transfer) == 0)
                ++gone;
        }
        int handed = 0;
        int gone = 0;
    };
    FileSharingUIManager manager;
    Follower after;
};

// The engine's answers to transfer requests: (token, accepted).
class Responses : public Weakable {
public:
    void OnSent(std::string, int code, MemStream body)
    {
        uint32_t token = 0;
        uint8_t accepted = 0;
        if (code == FileTransferManager::PM_TRANSFER_RESPONSE && ReadValue(body, token) && ReadValue(body, accepted))
            answers.emplace_back(token, accepted != 0);
    }
    std::vector<std::pair<uint32_t, bool>> answers;
};

} // namespace

// The "No Save Folder" question waits as long as the user takes, while the
// window thread serves everything else, the time limit of the push that
// raised it too. Answered within that limit, the push goes on into the
// folder chosen; answered after it, the push has ended and nothing that
// follows the engine's new transfers is handed it.
TEST_F(SharingDialogsTest, APushWaitsForTheSaveFolderQuestionOrEndsUnannounced)
{
    plat::FakeTickClock clock{1000};
    plat::ScopedTickClock installed{&clock};
    m.queue->AddUploadPermittedUser("pusher");
    tree.Folder("chosen");
    const std::string chosen = tree.Native() + "/chosen";
    Responses responses;
    m.engine->PeerMessageSent.Connect(&responses, &Responses::OnSent);
    struct Case {
        const char *what;
        uint32_t answeredAfterMs;
        bool goesOn;
    } cases[] = {{"answered within the time limit", Transfer::kRequestTimeoutMs / 2, true},
                 {"answered after it", Transfer::kRequestTimeoutMs + 5000, false}};
    uint32_t token = 700;
    for (const Case &c : cases) {
        auto followers = std::make_unique<FollowedAfterTheUIManager>();
        m.engine->NewTransferEvent.Connect(&followers->after, &FollowedAfterTheUIManager::Follower::OnNewTransfer);
        m.engine->SetSaveFolder("");
        const uint32_t waited = c.answeredAfterMs;
        m.driver.dialogFillers.push_back([this, &clock, waited](QDialog *) {
            // The question's loop serves the pump meanwhile.
            clock.Advance(waited);
            m.pump.RunNestedPass();
            pumptest::RunPostedCallsUntilNoneWait(m.pump);
        });
        m.driver.dialogResults.push_back(QDialog::Accepted);
        Pick(&chosen);
        responses.answers.clear();
        MemStream body;
        WriteValue(body, uint32_t(1)); // the peer uploads
        WriteValue(body, ++token);
        body << "c:\\pushed\\song" + std::to_string(token) + ".mp3";
        WriteValue(body, uint64_t(10));
        m.engine->OnTransferRequest("pusher", body);

        EXPECT_EQ(std::count(m.driver.dialogs.begin(), m.driver.dialogs.end(), "noSaveFolderDialog"), &c - cases + 1)
            << c.what;
        EXPECT_EQ(m.engine->GetSaveFolder(), chosen) << c.what;
        EXPECT_EQ(followers->after.gone, 0) << c.what;
        EXPECT_EQ(followers->after.handed, c.goesOn ? 1 : 0) << c.what;
        EXPECT_EQ(m.engine->FindRemoteTransfer("pusher", token) != nullptr, c.goesOn) << c.what;
        using Answers = std::vector<std::pair<uint32_t, bool>>;
        const Answers expected = c.goesOn ? Answers{{token, true}} : Answers{};
        EXPECT_EQ(responses.answers, expected) << c.what;
    }
}
