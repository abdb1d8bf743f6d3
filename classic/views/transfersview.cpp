/*
 * Shows every queue entry as one row in the downloads list or the uploads list, and keeps the pair
 * in m_rows so events can find each entry's row. The queue manager's added events create rows.
 * Each entry's state, progress and destroyed events then update or delete its row. The constructor
 * loads the two check-box flags and the destructor saves them. Initialize must run after
 * construction: it connects the managers, syncs the boxes, wires the limit edits, lays out and
 * loads the entries already queued. A global pointer names the latest view made.
 */
#include "classic/views/transfersview.h"

#include "classic/core/functor.h"
#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/uikit/framehost.h"
#include "classic/uikit/popupmenu.h"
#include "classic/uikit/splitterbar.h"
#include "classic/views/fileexistsdialog.h"
#include "classic/views/transfermenu.h"
#include "classic/views/usermenu.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Set by each constructor and cleared only by the view it points to.
CTransfersView *g_theTransfersView = nullptr;
// Column 0 of each row stores its entry's pointer as an integer under this role.
constexpr int kEntryRole = Qt::UserRole;

// Each column is at least as wide as its heading plus 24 px. The status column is at least as wide
// as "Remotely Queued" plus 16 px.
CTransfersList *MakeList(QWidget *parent, const char *name, const QStringList &columns, const QList<int> &widths)
{
    auto *list = new CTransfersList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setHeaderLabels(columns);
    // No heading is cut.
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, std::max(widths[i], list->fontMetrics().horizontalAdvance(columns[i]) + 24));
    // Nor is the longest state text of the status column.
    list->setColumnWidth(1, std::max(list->columnWidth(1),
                                     list->fontMetrics().horizontalAdvance(QStringLiteral("Remotely Queued")) + 16));
    return list;
}

// Skips the write when the text is unchanged, so frequent progress events do not redo rows that
// show the same values.
void SetCell(QTreeWidgetItem *row, int column, const QString &text)
{
    if (row->text(column) != text)
        row->setText(column, text);
}

// An invalid colour resets to the default brush, undoing an earlier colour.
void Colour(QTreeWidgetItem *row)
{
    const QColor colour = CTransfersList::RowColour(CTransfersView::EntryOf(row));
    for (int column = 0; column < row->columnCount(); ++column)
        row->setForeground(column, colour.isValid() ? QBrush(colour) : QBrush());
}

// The arrows next to a limit: step the edit's number within the range.
QWidget *MakeUpDown(QWidget *parent, QLineEdit *edit, int low, int high)
{
    auto *box = new QWidget(parent);
    box->setObjectName(edit->objectName() + QStringLiteral("Spin"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        Qt::ArrowType arrow;
        int step;
    } kButtons[] = {{Qt::UpArrow, 1}, {Qt::DownArrow, -1}};
    for (const auto &b : kButtons) {
        auto *button = new QToolButton(box);
        button->setArrowType(b.arrow);
        button->setAutoRaise(true);
        const int step = b.step;
        // The step works on the edit's current number, clamped to the range. In 1..99, "99" up
        // stays 99. An empty edit reads as 0, so up gives 1, and down in 0..5000 clamps -1 to 0.
        QObject::connect(button, &QToolButton::clicked, edit, [edit, step, low, high] {
            edit->setText(QString::number(std::clamp(edit->text().toInt() + step, low, high)));
        });
        layout->addWidget(button);
    }
    return box;
}
} // namespace

// Active entries are blue whatever their state. Otherwise the colour follows the state, and states
// not listed and a null entry get no colour.
QColor CTransfersList::RowColour(const QueueEntry *entry)
{
    if (!entry)
        return QColor();
    if (entry->IsActive())
        return QColor(0, 0, 255);
    switch (entry->GetState()) {
    case QES_REMOTELY_QUEUED: return QColor(128, 128, 255);
    case QES_FAILED: return QColor(255, 0, 0);
    case QES_FINISHED: return QColor(0, 100, 0);
    default: return QColor();
    }
}

CTransfersView::CTransfersView()
    : CFormViewBase(kKind),
      m_downloads(MakeList(this, "downloadsList",
                           {QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Time Left"),
                            QStringLiteral("Time Elapsed"), QStringLiteral("K/sec"), QStringLiteral("User"),
                            QStringLiteral("Size"), QStringLiteral("Place in line"), QStringLiteral("Folder")},
                           {220, 110, 70, 70, 40, 70, 70, 70, 200})),
      m_uploads(MakeList(this, "uploadsList",
                         {QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Time Left"),
                          QStringLiteral("Time Elapsed"), QStringLiteral("K/sec"), QStringLiteral("User"),
                          QStringLiteral("Size"), QStringLiteral("Folder")},
                         {220, 110, 70, 70, 40, 70, 70, 200})),
      m_totals(new QLabel(this)), m_autoResumeBox(new QCheckBox(QStringLiteral("Auto-resume"), this)),
      m_autoClearBox(new QCheckBox(QStringLiteral("Auto-clear finished"), this))
{
    setObjectName(QStringLiteral("transfersView"));
    g_theTransfersView = this;
    // Loads only the two flags; the check boxes are set from them in Initialize.
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Load(kPersistenceKey, this);
    if (QueueManager *queue = QueueManager::GetInstance())
        queue->DownloadPlaceChangedEvent.Connect(this, &CTransfersView::OnPlaceInLine);

    // Each label is stored as it is made. LayoutControls does nothing until m_maxDownloadsLabel is
    // set.
    m_maxDownloads = MakeLimit("maxDownloads", 1, 99, m_maxDownloadsLabel = new QLabel(this), "Max D/L");
    m_downloadSpeed = MakeLimit("maxDownloadSpeed", 0, 5000, m_downloadSpeedLabel = new QLabel(this), "Max D/L KBPS");
    m_maxUploads = MakeLimit("maxUploads", 1, 99, m_maxUploadsLabel = new QLabel(this), "Max U/L");
    m_extra = MakeLimit("extraListUploads", 0, 99, m_extraLabel = new QLabel(this), "Extra list user U/L");
    m_uploadSpeed = MakeLimit("maxUploadSpeed", 0, 5000, m_uploadSpeedLabel = new QLabel(this), "Max U/L KBPS");
    m_totals->setObjectName(QStringLiteral("totals"));
    m_autoResumeBox->setObjectName(QStringLiteral("autoResume"));
    m_autoClearBox->setObjectName(QStringLiteral("autoClearFinished"));
    // clicked comes only from the user. SetAutoResume and SetAutoClearFinished exist to keep the
    // flag and the box in step from code.
    connect(m_autoResumeBox, &QCheckBox::clicked, this, [this](bool on) { m_autoResume = on; });
    connect(m_autoClearBox, &QCheckBox::clicked, this, [this](bool on) { m_autoClearFinished = on; });
    for (CTransfersList *list : {m_downloads, m_uploads}) {
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint &point) { OnContextMenu(list->viewport()->mapToGlobal(point)); });
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this, list](QTreeWidgetItem *item, int) { OnDblClk(list, list->indexOfTopLevelItem(item)); });
    }
    // Covers only the children that exist now, so the Delete key reaches eventFilter from any of
    // them. Children made later, such as the dragger in Initialize, are not filtered.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    resize(960, 460);
}

CTransfersView::~CTransfersView()
{
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Save(kPersistenceKey, this);
    // A newer view may have replaced the pointer; only the view it names clears it.
    if (g_theTransfersView == this)
        g_theTransfersView = nullptr;
}

CTransfersView *CTransfersView::GetInstance()
{
    return g_theTransfersView;
}

QLineEdit *CTransfersView::MakeLimit(const char *name, int low, int high, QLabel *label, const char *labelText)
{
    label->setText(QString::fromLatin1(labelText));
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Accepts digits only, including no text at all. The range applies only to the arrow buttons.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // LayoutControls finds each edit's arrows through this map.
    m_upDowns[edit] = MakeUpDown(this, edit, low, high);
    return edit;
}

// Two bytes, auto-resume then auto-clear, where nonzero means on. If only one byte is present,
// auto-resume is set and false is returned.
bool CTransfersView::ReadFrom(InputStream &in)
{
    uint8_t byte = 0;
    if (!in.Read(&byte, 1))
        return false;
    m_autoResume = byte != 0;
    if (!in.Read(&byte, 1))
        return false;
    m_autoClearFinished = byte != 0;
    return true;
}

bool CTransfersView::WriteTo(OutputStream &out) const
{
    // Writes exactly the two bytes ReadFrom expects, each 1 or 0.
    const uint8_t bytes[2] = {static_cast<uint8_t>(m_autoResume ? 1 : 0),
                              static_cast<uint8_t>(m_autoClearFinished ? 1 : 0)};
    return out.Write(bytes, 2);
}

void CTransfersView::SetAutoResume(bool on)
{
    m_autoResume = on;
    m_autoResumeBox->setChecked(on);
}

void CTransfersView::SetAutoClearFinished(bool on)
{
    m_autoClearFinished = on;
    m_autoClearBox->setChecked(on);
}

void CTransfersView::Initialize()
{
    SetTitle("Transfers");
    m_dragger = new CDragger(this);
    m_dragger->setObjectName(QStringLiteral("transfersDragger"));
    m_dragger->SetVertical();
    m_dragger->show();
    m_dragger->m_dragEvent.Connect(this, &CTransfersView::OnSplitterDragged);
    QueueManager *queue = QueueManager::GetInstance();
    FileTransferManager *transfers = FileTransferManager::GetInstance();
    if (queue) {
        queue->EntryAddedEvent.Connect(this, &CTransfersView::AddEntry);
    }
    // The boxes now show the flags loaded by the constructor.
    m_autoResumeBox->setChecked(m_autoResume);
    m_autoClearBox->setChecked(m_autoClearFinished);
    if (transfers) {
        transfers->NewTransferEvent.Connect(this, &CTransfersView::OnNewTransfer);
        // Transfers that already exist get the same file-exists hook as new ones.
        for (Transfer *transfer : transfers->GetTransfers())
            OnNewTransfer(transfer);
    }
    // Filled with signals blocked and before the handlers below exist, so showing the values
    // writes nothing back.
    ShowLimits();
    // The limits follow the edits from now on; the view keeps no copy.
    connect(m_maxDownloads, &QLineEdit::textChanged, this, [](const QString &text) {
        if (QueueManager *q = QueueManager::GetInstance())
            q->SetMaxDownloads(std::atoi(text.toLatin1().constData()));
    });
    connect(m_maxUploads, &QLineEdit::textChanged, this, [](const QString &text) {
        if (QueueManager *q = QueueManager::GetInstance())
            q->SetMaxUploads(std::atoi(text.toLatin1().constData()));
    });
    connect(m_extra, &QLineEdit::textChanged, this, [](const QString &text) {
        if (QueueManager *q = QueueManager::GetInstance())
            q->SetExtraListUserUploads(std::atoi(text.toLatin1().constData()));
    });
    connect(m_downloadSpeed, &QLineEdit::textChanged, this, [](const QString &text) {
        if (FileTransferManager *t = FileTransferManager::GetInstance())
            t->SetMaxDownloadSpeed(std::atoi(text.toLatin1().constData()));
    });
    connect(m_uploadSpeed, &QLineEdit::textChanged, this, [](const QString &text) {
        if (FileTransferManager *t = FileTransferManager::GetInstance())
            t->SetMaxUploadSpeed(std::atoi(text.toLatin1().constData()));
    });
    m_initialized = true;
    LayoutControls();
    if (FrameHost *frame = FrameHost::GetInstance())
        frame->AddPermanentView(this);
    // Entries already in the queue are shown last, once the lists are laid out.
    LoadEntries();
}

void CTransfersView::ShowLimits()
{
    // The managers hold these values already: showing them sets nothing.
    const auto show = [](QLineEdit *edit, int value) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::number(value));
    };
    if (QueueManager *queue = QueueManager::GetInstance()) {
        show(m_extra, queue->GetExtraListUserUploads());
        show(m_maxDownloads, queue->GetMaxDownloads());
        show(m_maxUploads, queue->GetMaxUploads());
    }
    if (FileTransferManager *transfers = FileTransferManager::GetInstance()) {
        show(m_downloadSpeed, static_cast<int>(transfers->GetMaxDownloadSpeed()));
        show(m_uploadSpeed, static_cast<int>(transfers->GetMaxUploadSpeed()));
    }
}

void CTransfersView::LoadEntries()
{
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return;
    // A set of pointers, so these rows arrive in address order, not queue order.
    std::set<QueueEntry *> entries;
    queue->GetQueueEntries(entries);
    for (QueueEntry *entry : entries)
        AddEntry(entry);
}

QueueEntry *CTransfersView::EntryOf(const QTreeWidgetItem *row)
{
    // Reverses the pointer stored by AddEntry; a null row gives a null entry.
    return row ? reinterpret_cast<QueueEntry *>(row->data(0, kEntryRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *CTransfersView::Row(QueueEntry *entry) const
{
    auto found = m_rows.find(entry);
    // Each value pairs the list an entry is in with its row.
    return found == m_rows.end() ? nullptr : found->second.second;
}

void CTransfersView::AddEntry(QueueEntry *entry)
{
    m_attentionEvent.Fire(this);
    const bool download = entry->GetDirection() == TD_DOWNLOAD;
    CTransfersList *list = download ? m_downloads : m_uploads;
    auto *row = new QTreeWidgetItem;
    row->setData(0, kEntryRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(entry)));
    row->setText(kName, ui::Ui(GetFileName(entry->GetFileName())));
    row->setText(kUser, ui::Ui(entry->GetUser()));
    row->setText(kSize, QStringLiteral("Unknown"));
    row->setText(kTimeLeft, QStringLiteral("Unknown"));
    row->setText(kElapsed, QStringLiteral("0"));
    row->setText(kStatus, QStringLiteral("Initializing"));
    // The lists differ in columns: downloads show the save folder, uploads show the folder of the
    // shared file.
    if (download)
        row->setText(kFolder, ui::Ui(entry->GetSaveFolder()));
    else
        row->setText(kUploadFolder, ui::Ui(GetParentFolder(entry->GetFileName())));
    for (int column : {kStatus, kTimeLeft, kElapsed, kSpeed})
        row->setTextAlignment(column, Qt::AlignCenter);
    auto known = m_rows.find(entry);
    // When an entry is added again, its old row is deleted, which takes it out of its list, before
    // the map slot is reused.
    if (known != m_rows.end())
        delete known->second.second; // an entry shows in one row
    m_rows[entry] = {list, row};
    list->addTopLevelItem(row);
    entry->EntryStateChangedEvent.Connect(this, &CTransfersView::OnEntryStateChanged);
    entry->EntryDestroyedEvent.Connect(this, &CTransfersView::OnEntryDestroyed);
    entry->EntryProgressEvent.Connect(this, &CTransfersView::OnEntryTransferProgress);
    // Fills the row as if the entry had just moved from QES_NEW into its current state.
    OnEntryStateChanged(entry, QES_NEW, entry->GetState());
}

void CTransfersView::OnEntryStateChanged(QueueEntry *entry, QueueEntryState, QueueEntryState state)
{
    QTreeWidgetItem *row = Row(entry);
    if (!row)
        return;
    const bool download = m_rows[entry].first == m_downloads;
    // Set before the switch; the QES_NEW case then puts "Unknown" back.
    SetCell(row, kSize, entry->IsSizeKnown() ? QString::number(entry->GetSize()) : QStringLiteral("Unknown"));
    switch (state) {
    case QES_NEW:
        SetCell(row, kStatus, QStringLiteral("Initializing"));
        SetCell(row, kUser, ui::Ui(entry->GetUser()));
        SetCell(row, kSize, QStringLiteral("Unknown"));
        break;
    case QES_LOCALLY_QUEUED: SetCell(row, kStatus, QStringLiteral("Locally Queued")); break;
    case QES_REMOTELY_QUEUED: SetCell(row, kStatus, QStringLiteral("Remotely Queued")); break;
    case QES_AWAITING_USER: SetCell(row, kStatus, QStringLiteral("Awaiting User")); break;
    case QES_INITIALIZING: SetCell(row, kStatus, QStringLiteral("Initializing")); break;
    case QES_FAILED: SetCell(row, kStatus, QStringLiteral("Failed")); break;
    case QES_LOCAL_REASON: SetCell(row, kStatus, QStringLiteral("Local: ") + ui::Ui(entry->GetReason())); break;
    case QES_REMOTE_REASON: SetCell(row, kStatus, QStringLiteral("Remote: ") + ui::Ui(entry->GetReason())); break;
    case QES_TRANSFERRING:
        // "0" stands until the first progress event. A download leaving the remote queue has its
        // place cleared.
        SetCell(row, kStatus, QStringLiteral("0"));
        if (download)
            SetCell(row, kPlace, QString());
        break;
    case QES_FINISHED:
        SetCell(row, kStatus, QStringLiteral("Finished"));
        SetCell(row, kTimeLeft, QStringLiteral("0"));
        // Only posts the deletion. The row goes when the entry's destroyed event arrives.
        if (m_autoClearFinished) {
            if (ThreadPump *pump = GetApplicationPump())
                pump->Post(new delete_call<QueueEntry>(entry));
        }
        m_attentionEvent.Fire(this);
        break;
    default: break;
    }
    // Every state change recolours the row and recounts the totals.
    Colour(row);
    UpdateTotals();
}

// 512 of 2048 gives "512 (25%)". The percentage is truncated, so 2047 of 2048 gives 99%. With
// fileSize 0, an entry of size 0 gives 100% and an entry of size 4096 gives 0%.
QString CTransfersView::ProgressText(uint64_t bytesDone, uint64_t fileSize, uint64_t entrySize)
{
    // The divisor is the size the percentage is taken of; while it is not
    // known a file of nothing is done and any other is at its start.
    int percent = 0;
    if (fileSize == 0)
        percent = entrySize == 0 ? 100 : 0;
    else
        percent = static_cast<int>(std::trunc(static_cast<double>(bytesDone) * 100.0 / static_cast<double>(fileSize)));
    return QStringLiteral("%1 (%2%)").arg(bytesDone).arg(percent);
}

// 59 gives "00:59". 3725 gives "01:02:05". 90061 gives "1:01:01:01": days are not padded, every
// other field is padded to two digits.
QString CTransfersView::FormatSeconds(int64_t seconds)
{
    const int64_t days = seconds / 86400;
    const int64_t hours = seconds / 3600 % 24;
    const int64_t minutes = seconds / 60 % 60;
    const int64_t secs = seconds % 60;
    auto two = [](int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = two(minutes) + QLatin1Char(':') + two(secs);
    if (days != 0)
        return QString::number(days) + QLatin1Char(':') + two(hours) + QLatin1Char(':') + text;
    if (hours != 0)
        return two(hours) + QLatin1Char(':') + text;
    return text;
}

void CTransfersView::OnEntryProgress(QueueEntry *entry, const TransferProgress &progress)
{
    QTreeWidgetItem *row = Row(entry);
    if (!row)
        return;
    SetCell(row, kStatus, ProgressText(progress.bytesDone, progress.fileSize, entry->GetSize()));
    // Divided by 1024 and shown with one decimal, so 1536 shows "1.5".
    SetCell(row, kSpeed, QString::number(progress.speed * (1.0 / 1024), 'f', 1));
    SetCell(row, kTimeLeft, FormatSeconds(progress.secondsLeft));
    SetCell(row, kElapsed, FormatSeconds(progress.secondsElapsed));
}

void CTransfersView::OnNewTransfer(Transfer *transfer)
{
    transfer->FileExistsEvent.Connect(this, &CTransfersView::OnTransferFileExists);
}

void CTransfersView::OnEntryTransferProgress(QueueEntry *entry, Transfer *transfer)
{
    // No transfer means nothing to read, so the row keeps its last figures.
    if (!transfer)
        return;
    TransferProgress progress;
    progress.bytesDone = transfer->GetBytesDone();
    progress.fileSize = transfer->GetSize();
    progress.speed = transfer->GetSpeed();
    progress.secondsLeft = transfer->GetSecondsLeft();
    progress.secondsElapsed = transfer->GetSecondsElapsed();
    OnEntryProgress(entry, progress);
}

void CTransfersView::OnTransferFileExists(Transfer *transfer, FileExistsResponse &response)
{
    // OnFileExists works on an int, so the answer is copied out and cast back afterwards.
    int answer = response;
    QueueManager *queue = QueueManager::GetInstance();
    OnFileExists(queue ? queue->FindEntry(transfer->GetDirection(), transfer->GetUser(), transfer->GetRemotePath())
                       : nullptr,
                 answer);
    response = static_cast<FileExistsResponse>(answer);
}

void CTransfersView::OnPlaceInLine(QueueEntry *entry, int place)
{
    QTreeWidgetItem *row = Row(entry);
    if (!row || m_rows[entry].first != m_downloads)
        return;
    // A place of -1 shows "None". Upload entries are ignored.
    SetCell(row, kPlace, place == -1 ? QStringLiteral("None") : QString::number(place));
}

void CTransfersView::OnFileExists(QueueEntry *, int &response)
{
    // With auto-resume on, the user is not asked.
    if (m_autoResume) {
        response = CFileExistsDialog::kResume;
        return;
    }
    // The question is the window's: should the window go while it is open
    // (the main frame closing under it), the question ends as closed, which
    // aborts the download, and the window goes once this has returned.
    ui::ModalScope inUse(this, ui::ModalScope::kCode);
    CFileExistsDialog dialog;
    // A dialog that is not accepted, or a scope that was cancelled, aborts.
    if (ui::ExecDialog(&dialog) != QDialog::Accepted || inUse.Cancelled()) {
        response = CFileExistsDialog::kAbort;
        return;
    }
    switch (dialog.Choice()) {
    case CFileExistsDialog::kOverwrite: response = CFileExistsDialog::kOverwrite; break;
    case CFileExistsDialog::kAbort: response = CFileExistsDialog::kAbort; break;
    // Also turns auto-resume on, box included, so later conflicts resume without asking.
    case CFileExistsDialog::kAlwaysResume:
        SetAutoResume(true);
        response = CFileExistsDialog::kResume;
        break;
    // Any other choice resumes.
    default: response = CFileExistsDialog::kResume; break;
    }
}

void CTransfersView::OnEntryDestroyed(QueueEntry *entry)
{
    auto found = m_rows.find(entry);
    if (found == m_rows.end())
        return;
    delete found->second.second; // leaves its list
    m_rows.erase(found);
}

void CTransfersView::UpdateTotals()
{
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return;
    // The counts come straight from the queue manager at each state change.
    m_totals->setText(QStringLiteral("%1 downloads from %2 users, %3 uploads to %4 users")
                          .arg(queue->GetDownloadCount())
                          .arg(queue->GetDownloadUserCount())
                          .arg(queue->GetUploadCount())
                          .arg(queue->GetUploadUserCount()));
}

void CTransfersView::OnSplitterDragged(QPoint point)
{
    const int h = height();
    // The split is taken from 20 px below the top. With h=420 and y=220: 200/400 = 0.5. A view 20
    // px high or less gives 0.5. A y above 20 gives a negative ratio, which the clamp raises to
    // 0.05.
    float ratio = h > 20 ? static_cast<float>(std::max(point.y(), 0) - 20) / static_cast<float>(h - 20) : 0.5f;
    ratio = std::clamp(ratio, 0.05f, 1.0f);
    m_splitRatio = ratio;
    LayoutControls();
    update();
}

void CTransfersView::LayoutControls()
{
    // Guards against runs before the limit labels exist.
    if (!m_maxDownloadsLabel)
        return;
    const int W = width();
    const int H = height();
    // The column of limits at the right is as wide as its labels need in
    // the font in use; the lists take the rest.
    int side = 50;
    for (QLabel *label :
         {m_maxDownloadsLabel, m_downloadSpeedLabel, m_maxUploadsLabel, m_extraLabel, m_uploadSpeedLabel})
        side = std::max(side, label->fontMetrics().horizontalAdvance(label->text()) + 10);
    const int x = W - side;
    // One text line of the label font plus 2 px; every vertical offset below is built from it.
    const int line = m_maxDownloadsLabel->fontMetrics().height() + 2;
    // The upload limits below the split end above the row of check boxes:
    // in a short window the split moves up rather than letting them meet.
    const int uploadLimitsHeight = 67 + 3 * line + 20 + 30;
    // With H=460 and ratio 0.5, s is min(230, 295) = 230. With H=250, min(125, 85) = 85 is raised
    // to 115, so the minimum of 115 wins over fitting the limits.
    const int s = std::max(115, std::min(static_cast<int>(m_splitRatio * H), H - uploadLimitsHeight));
    auto limit = [this, x](QLineEdit *edit, int y) {
        edit->setGeometry(x, y, 40, 20);
        m_upDowns[edit]->setGeometry(x + 42, y, 12, 20);
    };
    m_maxDownloadsLabel->setGeometry(x, 5, side - 5, line);
    limit(m_maxDownloads, 7 + line);
    m_downloadSpeedLabel->setGeometry(x, 35 + line, side - 5, line);
    limit(m_downloadSpeed, 37 + 2 * line);
    m_downloads->setGeometry(3, 3, x - 8, s - 7);
    m_maxUploadsLabel->setGeometry(x, s + 5, side - 5, line);
    limit(m_maxUploads, s + 7 + line);
    m_extraLabel->setGeometry(x, s + 35 + line, side - 5, line);
    limit(m_extra, s + 37 + 2 * line);
    m_uploadSpeedLabel->setGeometry(x, s + 65 + 2 * line, side - 5, line);
    limit(m_uploadSpeed, s + 67 + 3 * line);
    // The uploads list ends 30 px above the bottom, leaving the row for the totals and the check
    // boxes at H-25.
    m_uploads->setGeometry(3, s, x - 8, H - s - 30);
    if (m_dragger)
        m_dragger->setGeometry(0, s - 5, W - 2, 5);
    const int clear = m_autoClearBox->sizeHint().width();
    const int resume = m_autoResumeBox->sizeHint().width();
    // Auto-clear sits at the right, auto-resume to its left, and the totals take what remains, at
    // least 10 px.
    m_autoClearBox->setGeometry(W - 20 - clear, H - 25, clear, 20);
    m_autoResumeBox->setGeometry(W - 30 - clear - resume, H - 25, resume, 20);
    m_totals->setGeometry(15, H - 25, std::max(10, W - 45 - clear - resume - 15), 20);
}

void CTransfersView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    LayoutControls();
}

bool CTransfersView::eventFilter(QObject *watched, QEvent *event)
{
    // The Delete key is consumed even when no list has the focus, so it never reaches the other
    // filtered children, such as the limit edits.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The key is the view's whatever has the focus; only a list with
        // the focus deletes its selected entries.
        QWidget *focus = focusWidget();
        if (focus == m_downloads || (focus && m_downloads->isAncestorOf(focus)))
            DeleteSelected(m_downloads);
        else if (focus == m_uploads || (focus && m_uploads->isAncestorOf(focus)))
            DeleteSelected(m_uploads);
        return true;
    }
    return CFormViewBase::eventFilter(watched, event);
}

// Posts a deletion for each selected entry; the rows go when the entries report their destruction.
// With no pump nothing happens.
void CTransfersView::DeleteSelected(CTransfersList *list)
{
    ThreadPump *pump = GetApplicationPump();
    if (!pump)
        return;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->isSelected())
            pump->Post(new delete_call<QueueEntry>(EntryOf(list->topLevelItem(row))));
    }
}

void CTransfersView::OnDblClk(CTransfersList *list, int row)
{
    QueueEntry *entry = EntryOf(list->topLevelItem(row));
    if (!entry)
        return;
    if (list == m_downloads) {
        // A download opens only once finished, and then as its local copy; an upload opens its
        // shared file.
        if (entry->GetState() == QES_FINISHED)
            TransferFileMenuOptions::OpenFile(entry->GetLocalPath());
    } else {
        TransferFileMenuOptions::OpenFile(entry->GetFileName());
    }
}

void CTransfersView::OnContextMenu(const QPoint &screenPoint)
{
    CTransfersList *list = nullptr;
    for (CTransfersList *candidate : {m_downloads, m_uploads}) {
        // Picks the list whose on-screen rectangle holds the point. A point outside both opens no
        // menu.
        if (QRect(candidate->mapToGlobal(QPoint(0, 0)), candidate->size()).contains(screenPoint)) {
            list = candidate;
            break;
        }
    }
    if (!list)
        return;
    // The options delete themselves with the menu, so neither is freed here.
    auto *menu = new CPopupMenu;
    auto *options = new TransferFileMenuOptions(menu, list == m_downloads ? TD_DOWNLOAD : TD_UPLOAD);
    QueueEntry *first = nullptr;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (!list->topLevelItem(row)->isSelected())
            continue;
        QueueEntry *entry = EntryOf(list->topLevelItem(row));
        options->AddEntry(entry);
        if (!first)
            first = entry;
    }
    // User actions are offered for the first selected entry's user only. With nothing selected,
    // only the transfer items show, acting on no entries.
    if (first)
        new UserMenuOptions(menu, first->GetUser());
    menu->Track(screenPoint.x(), screenPoint.y(), this);
}
