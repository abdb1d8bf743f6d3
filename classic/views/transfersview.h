#pragma once

// The one Transfers window: every download and upload of the queue as a
// row of one of two lists, kept up to date from the entries' events, the
// transfer limits, "Auto-resume" and "Auto-clear finished" (kept in
// "transfersview"), and the answer to the question what to do with a
// download whose file already exists.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/queueentry.h"
#include "classic/sharing/transfer.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CDragger;
class Transfer;
class QCheckBox;
class QLabel;
class QLineEdit;

// What a running transfer reports to the window: the transfer engine
// hands one to CTransfersView::OnEntryProgress for each progress event of
// an entry's transfer.
struct TransferProgress {
    uint64_t bytesDone = 0;
    // The size the transfer works with (0 while it is not known).
    uint64_t fileSize = 0;
    // Bytes per second.
    uint32_t speed = 0;
    int64_t secondsLeft = 0;
    uint32_t secondsElapsed = 0;
};

class CTransfersList : public CListCtrlBase {
public:
    explicit CTransfersList(QWidget *parent = nullptr) : CListCtrlBase(parent) {}
    // The text colour of an entry's row: blue while active, light blue
    // remotely queued, red failed, dark green finished.
    static QColor RowColour(const QueueEntry *entry);
};

class CTransfersView : public CFormViewBase, public Persistent {
public:
    static constexpr int kKind = 233;
    static constexpr const char *kPersistenceKey = "transfersview";
    enum DownloadColumn { kName, kStatus, kTimeLeft, kElapsed, kSpeed, kUser, kSize, kPlace, kFolder };
    static constexpr int kUploadFolder = 7;

    // Loads "transfersview" at once.
    CTransfersView();
    // Saves "transfersview".
    ~CTransfersView() override;

    static CTransfersView *GetInstance();

    void Initialize();
    // Fills the limit edits with the limits in force (also once the stored
    // limits are loaded, after the window was made).
    void ShowLimits();
    void LoadEntries();
    void AddEntry(QueueEntry *entry);
    void OnEntryStateChanged(QueueEntry *entry, QueueEntryState old, QueueEntryState state);
    void OnEntryProgress(QueueEntry *entry, const TransferProgress &progress);
    void OnPlaceInLine(QueueEntry *entry, int place);
    // The answer to a download whose file exists: 0 resume, 1 overwrite,
    // 2 abort; never 3.
    void OnFileExists(QueueEntry *entry, int &response);
    void OnEntryDestroyed(QueueEntry *entry);
    // The transfer engine's side: each new transfer's question about an
    // earlier attempt is answered here; an entry's transfer reports its
    // progress through the entry.
    void OnNewTransfer(Transfer *transfer);
    void OnEntryTransferProgress(QueueEntry *entry, Transfer *transfer);
    void OnTransferFileExists(Transfer *transfer, FileExistsResponse &response);
    void OnSplitterDragged(QPoint point);
    void OnContextMenu(const QPoint &screenPoint);
    void OnDblClk(CTransfersList *list, int row);
    void DeleteSelected(CTransfersList *list);
    void UpdateTotals();
    void LayoutControls();

    bool GetAutoResume() const { return m_autoResume; }
    bool GetAutoClearFinished() const { return m_autoClearFinished; }
    void SetAutoResume(bool on);
    void SetAutoClearFinished(bool on);

    CTransfersList *Downloads() const { return m_downloads; }
    CTransfersList *Uploads() const { return m_uploads; }
    QLabel *Totals() const { return m_totals; }
    // The row of an entry, null when it has none.
    QTreeWidgetItem *Row(QueueEntry *entry) const;
    static QueueEntry *EntryOf(const QTreeWidgetItem *row);

    // "01:05", "01:02:05", "1:01:01:01".
    static QString FormatSeconds(int64_t seconds);
    // Bytes done and the whole-number percentage: "1048576 (25%)".
    static QString ProgressText(uint64_t bytesDone, uint64_t fileSize, uint64_t entrySize);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *MakeLimit(const char *name, int low, int high, QLabel *label, const char *labelText);

    CTransfersList *m_downloads;
    CTransfersList *m_uploads;
    CDragger *m_dragger = nullptr;
    QLabel *m_maxDownloadsLabel = nullptr;
    QLabel *m_maxUploadsLabel;
    QLabel *m_extraLabel;
    QLabel *m_downloadSpeedLabel;
    QLabel *m_uploadSpeedLabel;
    QLineEdit *m_maxDownloads;
    QLineEdit *m_maxUploads;
    QLineEdit *m_extra;
    QLineEdit *m_downloadSpeed;
    QLineEdit *m_uploadSpeed;
    std::map<QLineEdit *, QWidget *> m_upDowns;
    QLabel *m_totals;
    QCheckBox *m_autoResumeBox;
    QCheckBox *m_autoClearBox;
    bool m_autoResume = true;
    bool m_autoClearFinished = false;
    float m_splitRatio = 0.5f;
    // Each entry's list and row: a row is found and removed without
    // looking at the others.
    std::map<QueueEntry *, std::pair<CTransfersList *, QTreeWidgetItem *>> m_rows;
    bool m_initialized = false;
};
