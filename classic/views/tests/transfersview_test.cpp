// The transfers window: the texts of its rows (state, place in line,
// progress with its percentage, times), "Auto-resume" and "Auto-clear
// finished" kept in "transfersview", the file-exists question, and the
// popup's items and commands per list and state.
#include "classic/views/tests/filetestsupport.h"

#include "classic/core/functor.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/fileexistsdialog.h"
#include "classic/views/transfermenu.h"
#include "classic/views/transfersview.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

using namespace filetest;

namespace {

class TransfersViewTest : public ::testing::Test {
protected:
    // Looks the entry's row up through the view and returns "<no row>" when there is none, so a
    // missing row fails the comparison as an odd string instead of dereferencing null.
    std::string Cell(QueueEntry *entry, int column)
    {
        QTreeWidgetItem *row = view->Row(entry);
        return row ? row->text(column).toStdString() : std::string("<no row>");
    }
    QByteArray SavedFlags() const
    {
        QFile file(m.folder.path() + QStringLiteral("/transfersview.cfg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Declared before the view, so the managers exist when the view is built and outlive it when
    // the fixture is destroyed.
    FileManagers m;
    std::unique_ptr<CTransfersView> view = std::make_unique<CTransfersView>();
};

// Flattens the popup's actions in order, separators as "-", so a menu's whole layout is compared
// as one vector.
std::vector<std::string> Items(CPopupMenu *menu)
{
    std::vector<std::string> items;
    for (QAction *action : menu->Menu()->actions())
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return items;
}

} // namespace

TEST_F(TransfersViewTest, RowsShowStatePlaceAndProgress)
{
    view->Initialize();
    QueueEntry *down = m.Entry(TD_DOWNLOAD, "ann", "music\\rock\\a.mp3", QES_REMOTELY_QUEUED);
    QueueEntry *up = m.Entry(TD_UPLOAD, "bob", "share\\b.mp3");
    EXPECT_EQ(Row(view->Downloads(), 0),
              (std::vector<std::string>{"a.mp3", "Remotely Queued", "Unknown", "0", "", "ann", "Unknown", "", "dl"}));
    EXPECT_EQ(Row(view->Uploads(), 0),
              (std::vector<std::string>{"b.mp3", "Locally Queued", "Unknown", "0", "", "bob", "Unknown", "share"}));

    // A place of 3 shows as "3" and -1 as "None"; the same event fired for an upload leaves its
    // upload-folder column at "share".
    m.queue->DownloadPlaceChangedEvent.Fire(down, 3);
    EXPECT_EQ(Cell(down, CTransfersView::kPlace), "3");
    m.queue->DownloadPlaceChangedEvent.Fire(down, -1);
    EXPECT_EQ(Cell(down, CTransfersView::kPlace), "None");
    m.queue->DownloadPlaceChangedEvent.Fire(up, 2);
    EXPECT_EQ(Cell(up, CTransfersView::kUploadFolder), "share");

    down->SetSize(4194304);
    // Entering the transferring state clears the place column and starts the status at "0" before
    // any progress arrives.
    down->SetState(QES_TRANSFERRING);
    EXPECT_EQ(Cell(down, CTransfersView::kStatus), "0");
    EXPECT_EQ(Cell(down, CTransfersView::kPlace), "");
    EXPECT_EQ(Cell(down, CTransfersView::kSize), "4194304");
    TransferProgress progress;
    progress.bytesDone = 1048576;
    progress.fileSize = 4194304;
    progress.speed = 1536;
    progress.secondsLeft = 3725;
    progress.secondsElapsed = 65;
    // Traced: 1048576 of 4194304 bytes is 25%, 3725 s is 1 h 2 min 5 s ("01:02:05"), 65 s is
    // "01:05", and a speed of 1536 shows as "1.5" (1536 / 1024).
    view->OnEntryProgress(down, progress);
    EXPECT_EQ(Row(view->Downloads(), 0), (std::vector<std::string>{"a.mp3", "1048576 (25%)", "01:02:05", "01:05", "1.5",
                                                                   "ann", "4194304", "", "dl"}));
    down->SetState(QES_FINISHED);
    EXPECT_EQ(Cell(down, CTransfersView::kStatus), "Finished");
    EXPECT_EQ(Cell(down, CTransfersView::kTimeLeft), "0");
    // The finished download drops out of the totals while the queued upload still counts.
    EXPECT_EQ(view->Totals()->text().toStdString(), "0 downloads from 0 users, 1 uploads to 1 users");
}

// Rows leave in any order: each entry left keeps finding its own row, and
// the totals line follows every change.
TEST_F(TransfersViewTest, RowsLeaveInAnyOrderAndTheOthersKeepTheirOwn)
{
    view->Initialize();
    std::vector<QueueEntry *> entries;
    for (int i = 0; i < 60; ++i)
        entries.push_back(m.Entry(i % 3 ? TD_UPLOAD : TD_DOWNLOAD, "u" + std::to_string(i % 7),
                                  "share\\f" + std::to_string(i) + ".mp3"));
    // Indexes 0, 3, ..., 57 are the 20 downloads and the rest the 40 uploads; i % 7 reaches all
    // seven user names in both lists.
    EXPECT_EQ(view->Totals()->text().toStdString(), "20 downloads from 7 users, 40 uploads to 7 users");
    std::vector<int> leaving{59, 0, 30};
    // Adds 56, 52, ..., 4 to 59, 0 and 30: 17 distinct entries leave, from both lists, neither
    // first nor last only.
    for (int i = 56; i > 0; i -= 4)
        leaving.push_back(i);
    for (int i : leaving) {
        delete entries[size_t(i)];
        entries[size_t(i)] = nullptr;
    }
    int left = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        ++left;
        entries[i]->SetState(QES_FAILED);
        // The name check proves each survivor still finds its own row after rows before and after
        // it were removed.
        EXPECT_EQ(Cell(entries[i], CTransfersView::kName), "f" + std::to_string(i) + ".mp3");
        EXPECT_EQ(Cell(entries[i], CTransfersView::kStatus), "Failed");
    }
    EXPECT_EQ(view->Downloads()->topLevelItemCount() + view->Uploads()->topLevelItemCount(), left);
    // Every survivor is now failed, and failed entries are not counted, so the totals fall to
    // zero.
    EXPECT_EQ(view->Totals()->text().toStdString(), "0 downloads from 0 users, 0 uploads to 0 users");
}

TEST_F(TransfersViewTest, PercentagesNeverDivideByZero)
{
    struct Case {
        uint64_t done, fileSize, entrySize;
        const char *text;
    } cases[] = {
        {0, 0, 0, "0 (100%)"},  // a file of nothing is done
        {0, 0, 5000, "0 (0%)"}, // the transfer does not know its size yet
        {1, 3, 3, "1 (33%)"},   // truncated
        {4194304, 4194304, 4194304, "4194304 (100%)"},
        {6000000000ull, 8000000000ull, 8000000000ull, "6000000000 (75%)"},
    };
    // The last case needs sizes beyond 32 bits: 6000000000 and 8000000000 give 75%.
    for (const Case &c : cases)
        EXPECT_EQ(CTransfersView::ProgressText(c.done, c.fileSize, c.entrySize).toStdString(), c.text);
    struct Time {
        int64_t seconds;
        const char *text;
    } times[] = {{0, "00:00"}, {65, "01:05"}, {3725, "01:02:05"}, {90061, "1:01:01:01"}};
    // 90061 s is 1 day, 1 h, 1 min, 1 s, so a day count is put in front of the hours.
    for (const Time &t : times)
        EXPECT_EQ(CTransfersView::FormatSeconds(t.seconds).toStdString(), t.text);
}

TEST_F(TransfersViewTest, TheTwoBehavioursAreKept)
{
    // A missing file: Auto-resume on, Auto-clear off.
    EXPECT_TRUE(view->GetAutoResume());
    EXPECT_FALSE(view->GetAutoClearFinished());
    view->Initialize();
    view->findChild<QCheckBox *>("autoResume")->click();
    view->findChild<QCheckBox *>("autoClearFinished")->click();
    // The file is read only once the first view is gone.
    view.reset();
    EXPECT_EQ(SavedFlags(), QByteArray("\x00\x01", 2));
    // A new view reads the flags back: Auto-resume off, Auto-clear on, and the check box shows it
    // after Initialize.
    view = std::make_unique<CTransfersView>();
    EXPECT_FALSE(view->GetAutoResume());
    EXPECT_TRUE(view->GetAutoClearFinished());
    view->Initialize();
    EXPECT_FALSE(view->findChild<QCheckBox *>("autoResume")->isChecked());

    // Auto-clear: the finished row goes once the posted deletion has run.
    QueueEntry *entry = m.Entry(TD_DOWNLOAD, "ann", "a.mp3", QES_TRANSFERRING);
    entry->SetState(QES_FINISHED);
    EXPECT_EQ(Cell(entry, CTransfersView::kStatus), "Finished");
    // The row is still shown as finished above; it goes only when the posted deletion is run by
    // the pump.
    m.RunPump();
    EXPECT_EQ(view->Downloads()->topLevelItemCount(), 0);
}

TEST_F(TransfersViewTest, LimitsGoToTheManagersAsTyped)
{
    view->Initialize();
    EXPECT_EQ(view->findChild<QLineEdit *>("maxDownloads")->text().toStdString(),
              std::to_string(m.queue->GetMaxDownloads()));
    // The limit follows the text as it is set, and "0" is taken as a value, not refused.
    view->findChild<QLineEdit *>("maxDownloads")->setText(QStringLiteral("0"));
    EXPECT_EQ(m.queue->GetMaxDownloads(), 0);
    view->findChild<QLineEdit *>("maxUploadSpeed")->setText(QStringLiteral("120"));
    EXPECT_EQ(m.engine->GetMaxUploadSpeed(), 120.0);
    // Delete in an edit box deletes nothing and never reaches the edit.
    QueueEntry *entry = m.Entry(TD_DOWNLOAD, "ann", "a.mp3");
    view->Row(entry)->setSelected(true);
    QLineEdit *edit = view->findChild<QLineEdit *>("maxUploads");
    edit->setText(QStringLiteral("7"));
    edit->setCursorPosition(0);
    // With the cursor before "7", a Delete that reached the edit would remove it; the unchanged
    // text and the still-present selected row show the key went to neither.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    m.RunPump();
    EXPECT_EQ(edit->text().toStdString(), "7");
    EXPECT_EQ(view->Downloads()->topLevelItemCount(), 1);
}

TEST_F(TransfersViewTest, TheUploadLimitsStayClearOfTheCheckBoxesInAShortWindow)
{
    view->Initialize();
    view->show();
    for (int height : {300, 340, 400, 700}) {
        SCOPED_TRACE(height);
        view->resize(490, height);
        // Lets the resize's layout run before the geometries are read.
        QApplication::sendPostedEvents();
        // The two check boxes' united rectangle is the row none of the four upload-limit widgets
        // may overlap at any of the heights.
        const QRect row = view->findChild<QCheckBox *>("autoClearFinished")
                              ->geometry()
                              .united(view->findChild<QCheckBox *>("autoResume")->geometry());
        for (const char *name : {"maxUploadSpeed", "maxUploadSpeedSpin", "extraListUploads", "extraListUploadsSpin"}) {
            QWidget *widget = view->findChild<QWidget *>(name);
            ASSERT_NE(widget, nullptr) << name;
            EXPECT_FALSE(widget->geometry().intersects(row)) << name;
        }
    }
}

TEST_F(TransfersViewTest, AnExistingFileIsAnsweredByTheDialog)
{
    view->Initialize();
    QueueEntry *entry = m.Entry(TD_DOWNLOAD, "ann", "a.mp3");
    int response = -1;
    // While Auto-resume is on, the answer is 0 (resume) at once and no dialog is shown.
    view->OnFileExists(entry, response);
    EXPECT_EQ(response, 0);
    EXPECT_TRUE(m.driver.dialogs.empty());

    view->SetAutoResume(false);
    struct Case {
        const char *button; // null: closed
        int response;
        bool autoResume;
    } cases[] = {{"overwrite", 1, false},
                 {"abort", 2, false},
                 {nullptr, 2, false},
                 {"resume", 0, false},
                 {"alwaysResume", 0, true}};
    for (const Case &c : cases) {
        const char *button = c.button;
        m.driver.dialogFillers.push_back([button](QDialog *dialog) {
            if (button)
                dialog->findChild<QPushButton *>(button)->click();
        });
        m.driver.dialogResults.push_back(button ? QDialog::Accepted : QDialog::Rejected);
        response = -1;
        view->OnFileExists(entry, response);
        EXPECT_EQ(response, c.response) << (button ? button : "closed");
        EXPECT_EQ(view->GetAutoResume(), c.autoResume);
    }
    EXPECT_TRUE(view->findChild<QCheckBox *>("autoResume")->isChecked());
}

// The window may go while its file-exists question is open (the main frame
// closing under it): the question ends as closed, which aborts the
// download whatever was pressed meanwhile, and the window goes only once
// its own code has returned.
TEST_F(TransfersViewTest, AWindowClosedUnderItsFileExistsQuestionAbortsAndGoesAfter)
{
    view->Initialize();
    view->SetAutoResume(false);
    QueueEntry *entry = m.Entry(TD_DOWNLOAD, "ann", "a.mp3");
    // Ownership moves to the QPointer so the test can see when deferred deletion destroys the
    // window.
    QPointer<CTransfersView> window = view.release();
    // What the window has waiting is served first, as the program's loop
    // would have done by then.
    QCoreApplication::sendPostedEvents();
    m.driver.dialogFillers.push_back([window](QDialog *dialog) {
        dialog->findChild<QPushButton *>("alwaysResume")->click();
        // Deletion is requested and flushed while the question is still open, as a closing frame
        // would.
        window->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    m.driver.dialogResults.push_back(QDialog::Accepted);
    int response = -1;
    window->OnFileExists(entry, response);
    // Abort comes back although "alwaysResume" was clicked, and Auto-resume stays off.
    EXPECT_EQ(response, CFileExistsDialog::kAbort);
    ASSERT_FALSE(window.isNull()) << "deleted under its own code";
    EXPECT_FALSE(window->GetAutoResume());
    // With the window's own code returned, the pending deletion now destroys it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(TransfersViewTest, TheFileExistsDialogCountsDownAndResumes)
{
    uint32_t now = 1000;
    // The captured counter stands in for the clock; it is reset at the end because the lambda
    // refers to a local of this test.
    CFileExistsDialog::SetClock([&now] { return now; });
    {
        CFileExistsDialog dialog;
        EXPECT_EQ(dialog.Countdown()->text().toStdString(), "15");
        EXPECT_EQ(dialog.Timer()->interval(), 1000);
        now += 999;
        dialog.OnTick();
        EXPECT_EQ(dialog.Countdown()->text().toStdString(), "15");
        // Elapsed 14000 ms in all: 15 minus 14 whole seconds leaves "1".
        now += 13001; // 14 s
        dialog.OnTick();
        EXPECT_EQ(dialog.Countdown()->text().toStdString(), "1");
        EXPECT_EQ(dialog.result(), 0);
        now += 1000;
        // At 15000 ms the dialog ends accepted with Resume, and the countdown is not redrawn to
        // "0".
        dialog.OnTick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Choice(), CFileExistsDialog::kResume);
        EXPECT_EQ(dialog.Countdown()->text().toStdString(), "1");
    }
    CFileExistsDialog::SetClock(nullptr);
}

TEST_F(TransfersViewTest, ThePopupHoldsTheItemsOfItsList)
{
    auto *downloads = new CPopupMenu;
    new TransferFileMenuOptions(downloads, TD_DOWNLOAD);
    EXPECT_EQ(Items(downloads),
              (std::vector<std::string>{"&Abort", "&Retry", "Clear &finished transfers", "Clear &aborted transfers",
                                        "Clear f&inished and aborted transfers", "-", "Get &place in line",
                                        "&Search for Same File", "&Search for Same File in Same Folder", "-", "&Delete",
                                        "-", "&Open File"}));
    delete downloads;
    auto *uploads = new CPopupMenu;
    // An item already in the menu shows the options add a separator before their own; the upload
    // list has no place-in-line or search items but ends with messaging.
    uploads->AddItem("first");
    new TransferFileMenuOptions(uploads, TD_UPLOAD);
    EXPECT_EQ(Items(uploads),
              (std::vector<std::string>{"first", "-", "&Abort", "&Retry", "Clear &finished transfers",
                                        "Clear &aborted transfers", "Clear f&inished and aborted transfers", "&Delete",
                                        "-", "&Open File", "-", "&Message All Downloading Users"}));
    delete uploads;
}

TEST_F(TransfersViewTest, PopupCommandsActOnTheirDirectionAndState)
{
    view->Initialize();
    QueueEntry *finishedDown = m.Entry(TD_DOWNLOAD, "ann", "f.mp3", QES_FINISHED);
    finishedDown->SetLocalPath("/tmp/f.mp3");
    QueueEntry *failedDown = m.Entry(TD_DOWNLOAD, "ann", "x.mp3", QES_FAILED);
    QueueEntry *reasonDown = m.Entry(TD_DOWNLOAD, "ann", "r.mp3", QES_LOCAL_REASON);
    QueueEntry *queuedDown = m.Entry(TD_DOWNLOAD, "bob", "q.mp3", QES_REMOTELY_QUEUED);
    QueueEntry *localDown = m.Entry(TD_DOWNLOAD, "bob", "l.mp3", QES_LOCALLY_QUEUED);
    m.Entry(TD_UPLOAD, "cid", "share\\u.mp3", QES_FINISHED);
    (void)failedDown;
    (void)reasonDown;

    std::vector<std::string> opened;
    // Opening a file records its path instead of launching anything; it is cleared at the end so
    // later tests see no opener.
    TransferFileMenuOptions::opener = [&opened](const std::string &path) { opened.push_back(path); };
    std::vector<int> placeRequests;
    struct Sent : Weakable {
        void OnSent(std::string, int code, MemStream) { codes.push_back(code); }
        std::vector<int> codes;
    } sent;
    m.queue->PeerMessageSent.Connect(&sent, &Sent::OnSent);

    auto *menu = new CPopupMenu;
    auto *options = new TransferFileMenuOptions(menu, TD_DOWNLOAD);
    for (QueueEntry *entry : {finishedDown, queuedDown, localDown})
        options->AddEntry(entry);
    // Three targets yield a single place-in-line request.
    options->OnPlaceInLine(0);
    EXPECT_EQ(sent.codes, (std::vector<int>{QueueManager::PM_UPLOAD_PLACE_IN_LINE_REQUEST}));
    // Only the finished download has a local path, and only that one is opened.
    options->OnOpenFile(0);
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/f.mp3"}));
    // Clearing aborted downloads leaves the ones with a reason and every upload.
    options->OnClearAborted(0);
    m.RunPump();
    EXPECT_EQ(Column(view->Downloads(), CTransfersView::kName),
              (std::vector<std::string>{"f.mp3", "r.mp3", "q.mp3", "l.mp3"}));
    // The finished upload stays, since these options were made for downloads.
    options->OnClearFinished(0);
    m.RunPump();
    EXPECT_EQ(Column(view->Downloads(), CTransfersView::kName), (std::vector<std::string>{"r.mp3", "q.mp3", "l.mp3"}));
    EXPECT_EQ(view->Uploads()->topLevelItemCount(), 1);
    // A target deleted while the popup is open leaves its targets.
    EXPECT_EQ(options->Targets(), (std::vector<QueueEntry *>{queuedDown, localDown}));
    delete menu;
    TransferFileMenuOptions::opener = nullptr;
}
