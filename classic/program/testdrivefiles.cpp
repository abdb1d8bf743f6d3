/*
 * Carries the test hook's verbs for the search, remote browse and transfers windows, each acting
 * through the window's own widgets and reporting with TestDrive::Say. Command takes the split
 * words of one line and returns false for a verb it does not know or whose words or window are
 * missing, so the caller can deal with the line. Start must run first: it keeps the frame and the
 * drive and hooks the queue manager, after which every transfer's arrival and state change is
 * reported once the transfers window shows it. Search and browse windows report through their
 * attention events, which Command connects when it opens them.
 */
#include "classic/program/testdrivefiles.h"

#include "classic/shell/browserview.h"

#include "classic/core/paths.h"
#include "classic/program/testdrive.h"
#include "classic/sharing/queuemanager.h"
#include "classic/shell/mainframe.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/remotefilebrowseview.h"
#include "classic/views/searchresultslist.h"
#include "classic/views/searchview.h"
#include "classic/views/transfersview.h"
#include "classic/views/usermenu.h"

#include <QApplication>
#include <QMdiArea>
#include <QTreeWidget>

namespace {
// A row's texts, column by column, each in hex.
QString HexCells(const QTreeWidgetItem *row)
{
    // Hex keeps a cell's own spaces, '|' and ';' apart from the separators, so the cell "a b" is
    // sent as 612062.
    QStringList cells;
    for (int column = 0; column < row->columnCount(); ++column)
        cells << QString::fromLatin1(row->text(column).toUtf8().toHex());
    return cells.join(QLatin1Char('|'));
}

// The transfers window's row of the download or upload of the file name,
// when it is in the list of its direction.
QTreeWidgetItem *TransfersRow(bool down, const std::string &name)
{
    // Without both the window and the queue there is no row to find.
    CTransfersView *view = CTransfersView::GetInstance();
    QueueManager *queue = QueueManager::GetInstance();
    if (!view || !queue)
        return nullptr;
    QTreeWidgetItem *row = nullptr;
    std::set<QueueEntry *> entries;
    queue->GetQueueEntries(entries);
    // Only the bare file name is compared, so with two matching entries the one the loop reaches
    // last is the one kept.
    for (QueueEntry *entry : entries) {
        if ((entry->GetDirection() == TD_DOWNLOAD) == down && GetFileName(entry->GetFileName()) == name)
            row = view->Row(entry);
    }
    // A row counts only in the list of the asked direction; a row found in the other list gives
    // null.
    QTreeWidget *list = down ? static_cast<QTreeWidget *>(view->Downloads()) : view->Uploads();
    return row && row->treeWidget() == list ? row : nullptr;
}
} // namespace

void TestDriveFiles::Start(CMainFrame *frame, TestDrive *drive)
{
    m_frame = frame;
    m_drive = drive;
    // The entries already queued go through OnEntryAdded as new ones do, so they get the state
    // hook and a first report too.
    if (QueueManager *queue = QueueManager::GetInstance()) {
        queue->EntryAddedEvent.Connect(this, &TestDriveFiles::OnEntryAdded);
        std::set<QueueEntry *> entries;
        queue->GetQueueEntries(entries);
        for (QueueEntry *entry : entries)
            OnEntryAdded(entry);
    }
}

bool TestDriveFiles::Command(const QStringList &words)
{
    // The caller passes at least one word; the hex words are decoded to bytes by unhex.
    const QString verb = words[0];
    auto unhex = [](const QString &hex) { return QByteArray::fromHex(hex.toLatin1()).toStdString(); };
    if (verb == QLatin1String("searchview") && words.size() == 2 && m_frame) {
        m_frame->RouteCommand(CMainFrame::ID_SEARCH_FILES);
        CSearchView *view = CSearchView::GetNewest();
        if (!view) {
            TestDrive::Say(QStringLiteral("error no search window"));
            return true;
        }
        // Forgetting earlier results lets a repeated search report its rows again.
        m_results.clear();
        // Connected before OnSearch so no result that arrives for this search is missed.
        view->m_attentionEvent.Connect(this, &TestDriveFiles::OnSearchAttention);
        view->Term()->setEditText(QString::fromStdString(unhex(words[1])));
        view->OnSearch();
    } else if (verb == QLatin1String("getresult") && words.size() == 2 && CSearchView::GetNewest()) {
        CSearchResultsListCtrl *list = CSearchView::GetNewest()->List();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (GetFileName(list->RowData(row)->path) == unhex(words[1])) {
                list->OnDblClk(row);
                return true;
            }
        }
        TestDrive::Say(QStringLiteral("error no result ") + words[1]);
    } else if (verb == QLatin1String("browse") && words.size() == 2 && m_drive) {
        // The browse window is looked up after the popup command; only one that exists by then
        // gets its attention event connected.
        m_drive->UserCommand(words[1].toStdString(), CUserContextMenu::ID_BROWSE_FILES);
        if (FileSharingUIManager *manager = FileSharingUIManager::GetInstance()) {
            if (CRemoteFileBrowseView *view = manager->BrowseView(words[1].toStdString()))
                view->m_attentionEvent.Connect(this, &TestDriveFiles::OnBrowseAttention);
        }
    } else if (verb == QLatin1String("resultcells") && words.size() == 2 && CSearchView::GetNewest()) {
        CSearchResultsListCtrl *list = CSearchView::GetNewest()->List();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (GetFileName(list->RowData(row)->path) == unhex(words[1])) {
                TestDrive::Say(QStringLiteral("resultcells ") + words[1] + QLatin1Char(' ') +
                               HexCells(list->topLevelItem(row)));
                return true;
            }
        }
        TestDrive::Say(QStringLiteral("error no result ") + words[1]);
    } else if (verb == QLatin1String("filecells") && words.size() == 3 && FileSharingUIManager::GetInstance()) {
        // The folder chosen in the tree, as a click on it does, then its
        // file list as it shows.
        CRemoteFileBrowseView *view = FileSharingUIManager::GetInstance()->BrowseView(words[1].toStdString());
        QTreeWidgetItem *item = view ? view->FolderItem(unhex(words[2])) : nullptr;
        if (!item) {
            TestDrive::Say(QStringLiteral("error no folder ") + words[2]);
            return true;
        }
        // Making the folder current fills the file list as a click does; rows are joined with ';'
        // and their cells with '|'.
        view->FolderTree()->setCurrentItem(item);
        QStringList rows;
        for (int row = 0; row < view->FileList()->topLevelItemCount(); ++row)
            rows << HexCells(view->FileList()->topLevelItem(row));
        TestDrive::Say(QStringLiteral("filecells ") + words[1] + QLatin1Char(' ') + rows.join(QLatin1Char(';')));
    } else if (verb == QLatin1String("getfolder") && words.size() == 3 && FileSharingUIManager::GetInstance()) {
        CRemoteFileBrowseView *view = FileSharingUIManager::GetInstance()->BrowseView(words[1].toStdString());
        QTreeWidgetItem *item = view ? view->FolderItem(unhex(words[2])) : nullptr;
        if (!item) {
            TestDrive::Say(QStringLiteral("error no folder ") + words[2]);
            return true;
        }
        // The folder is chosen first because the download acts on the chosen folder.
        view->SetFolderItem(item);
        view->OnDownloadFolder();
    } else if (verb == QLatin1String("transfersmenu") && words.size() == 4 && CTransfersView::GetInstance()) {
        // A right click on the row, then the item, as a person does it.
        CTransfersView *view = CTransfersView::GetInstance();
        // Any word other than "down" means the upload list.
        const bool down = words[1] == QLatin1String("down");
        QTreeWidgetItem *row = TransfersRow(down, unhex(words[2]));
        QTreeWidget *list = down ? static_cast<QTreeWidget *>(view->Downloads()) : view->Uploads();
        if (!row) {
            TestDrive::Say(QStringLiteral("error no row ") + words[2]);
            return true;
        }
        // The window is made active and the events run so the menu opens over the active window,
        // as it would for a person.
        if (m_frame && view->Frame()) {
            m_frame->Mdi()->setActiveSubWindow(view->Frame());
            QApplication::processEvents();
        }
        list->clearSelection();
        row->setSelected(true);
        // The choice is stored before the right click so the popup it opens takes that item.
        TestDrive::ChooseInNextMenu(QString::fromUtf8(QByteArray::fromHex(words[3].toLatin1())));
        view->OnContextMenu(list->mapToGlobal(list->rect().center()));
        // A choice still stored afterwards means no menu was opened to take it, and it is dropped
        // so the next menu is not answered by it.
        if (TestDrive::DropMenuChoice())
            TestDrive::Say(QStringLiteral("error no menu for ") + words[2]);
    } else if (verb == QLatin1String("transferscells") && words.size() == 3) {
        if (QTreeWidgetItem *row = TransfersRow(words[1] == QLatin1String("down"), unhex(words[2])))
            TestDrive::Say(QStringLiteral("transferscells %1 %2 %3").arg(words[1], words[2], HexCells(row)));
        else
            TestDrive::Say(QStringLiteral("error no row ") + words[2]);
    } else if (verb == QLatin1String("autoresume") && words.size() == 2 && CTransfersView::GetInstance()) {
        // Only "on" turns it on; any other word turns it off.
        CTransfersView::GetInstance()->SetAutoResume(words[1] == QLatin1String("on"));
    } else if (verb == QLatin1String("showfolder") && words.size() == 3 && FileSharingUIManager::GetInstance()) {
        CRemoteFileBrowseView *view = FileSharingUIManager::GetInstance()->BrowseView(words[1].toStdString());
        // An unknown folder is passed over without a report.
        if (QTreeWidgetItem *item = view ? view->FolderItem(unhex(words[2])) : nullptr) {
            view->FolderTree()->expandAll();
            view->FolderTree()->setCurrentItem(item);
        }
    } else if (verb == QLatin1String("viewshot") && words.size() == 3 && m_frame) {
        // One window of the file views, with its frame, into a picture file.
        CFormViewBase *view = nullptr;
        // Any name other than search, transfers or web is taken as the user of a remote browse
        // window.
        if (words[1] == QLatin1String("search"))
            view = CSearchView::GetNewest();
        else if (words[1] == QLatin1String("transfers"))
            view = CTransfersView::GetInstance();
        else if (words[1] == QLatin1String("web"))
            view = CBrowserView::GetInstance();
        else if (FileSharingUIManager::GetInstance())
            view = FileSharingUIManager::GetInstance()->BrowseView(words[1].toStdString());
        // The window's frame is grabbed when it has one, so the picture holds the title bar too;
        // otherwise the view itself.
        QWidget *frame = view && view->Frame() ? static_cast<QWidget *>(view->Frame()) : view;
        if (frame) {
            m_frame->Mdi()->setActiveSubWindow(view->Frame());
            QApplication::processEvents();
        }
        // "failed" covers both a window not found and a picture that could not be saved.
        TestDrive::Say(QStringLiteral("shot ") +
                       (frame && frame->grab().save(words[2]) ? QStringLiteral("saved") : QStringLiteral("failed")));
    } else {
        // Returning false leaves the line to the caller.
        return false;
    }
    return true;
}

void TestDriveFiles::OnSearchAttention(CFormViewBase *)
{
    // Only the newest search window is read, whichever window raised the event.
    CSearchView *view = CSearchView::GetNewest();
    if (!view)
        return;
    for (int row = 0; row < view->List()->topLevelItemCount(); ++row) {
        const CSearchResultsListCtrl::ResultData *data = view->List()->RowData(row);
        // The key joins user and path with a newline, so each pair is reported once however often
        // the event fires; the path is hex, the user plain.
        if (m_results.insert(data->user + "\n" + data->path).second)
            TestDrive::Say(QStringLiteral("result %1 %2")
                               .arg(QString::fromStdString(data->user),
                                    QString::fromLatin1(QByteArray::fromStdString(data->path).toHex())));
    }
}

void TestDriveFiles::OnBrowseAttention(CFormViewBase *view)
{
    // Attention from a view that is not a remote browse window is ignored.
    auto *browse = dynamic_cast<CRemoteFileBrowseView *>(view);
    if (!browse)
        return;
    QStringList folders;
    // The iterator walks every item of the tree, children after their parent, and each folder's
    // path is read from its UserRole data.
    for (QTreeWidgetItemIterator it(browse->FolderTree()); *it; ++it)
        folders << QString::fromLatin1((*it)->data(0, Qt::UserRole).toByteArray().toHex());
    TestDrive::Say(
        QStringLiteral("folders %1 %2").arg(QString::fromStdString(browse->User()), folders.join(QLatin1Char('|'))));
}

void TestDriveFiles::OnEntryAdded(QueueEntry *entry)
{
    // Each entry gets its state hook once, here, and is reported at once.
    entry->EntryStateChangedEvent.Connect(this, &TestDriveFiles::OnEntryState);
    ReportTransfer(entry);
}

void TestDriveFiles::OnEntryState(QueueEntry *entry, QueueEntryState, QueueEntryState)
{
    ReportTransfer(entry);
}

void TestDriveFiles::ReportTransfer(QueueEntry *entry)
{
    // Read once the transfers window has followed the change.
    WeakRef alive(entry);
    WeakRef self(this);
    // Queued on the application so the transfers window, which reacts to the same change, has
    // updated the row before it is read.
    QMetaObject::invokeMethod(
        qApp,
        [self, alive, entry] {
            CTransfersView *view = CTransfersView::GetInstance();
            // An entry the window shows no row for is not reported.
            QTreeWidgetItem *row = alive.IsAlive() && view ? view->Row(entry) : nullptr;
            if (!self.IsAlive() || !row)
                return;
            const bool down = entry->GetDirection() == TD_DOWNLOAD;
            // The folder column differs between the download and upload lists; e.g. a download of
            // a.txt reports "transfersrow down 612e747874 <status>|<hex folder>".
            const int folder = down ? CTransfersView::kFolder : CTransfersView::kUploadFolder;
            TestDrive::Say(
                QStringLiteral("transfersrow %1 %2 %3|%4")
                    .arg(down ? QStringLiteral("down") : QStringLiteral("up"),
                         QString::fromLatin1(QByteArray::fromStdString(GetFileName(entry->GetFileName())).toHex()),
                         row->text(CTransfersView::kStatus), QString::fromLatin1(row->text(folder).toUtf8().toHex())));
        },
        Qt::QueuedConnection);
}
