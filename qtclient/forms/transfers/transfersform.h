// TransfersForm: the "Transfers" page: every download and upload of the
// transfer queue as rows of downloadsList and uploadsList, grouped as a tree
// (user row, folder rows, file rows) or flat (one row per transfer).
//
// The form never asks the queue for its state: it follows the queue's
// download_entry and upload_entry items through store subscriptions, and
// keeps one node item per row (named by the row's address), so that the
// store finds the row of an entry, the entries under a row and the rows of a
// user without searching the lists. It changes transfers only through
// TransferQueueManager's public operations.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMenu;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TransferQueueManager;
class TreeWidget;
class Ui_TransfersForm;

class TransfersForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    explicit TransfersForm(QWidget* parent = nullptr);
    ~TransfersForm() override;

    // The one form (null before it exists); the main window recolours its
    // rows through it.
    static TransfersForm* Instance();

    // Once, right after the transfer queue exists and before the client data
    // is loaded.
    void initialize(TransferQueueManager* queue);

    Ui_TransfersForm* form() const { return ui; }
    TreeWidget* downloadsList() const;
    TreeWidget* uploadsList() const;
    bool isFlat() const { return m_flat; }
    bool isLoaded() const { return m_loaded; }
    bool isSameTab() const { return m_sameTab; }

    // --- rows and their entries ------------------------------------------
    ItemSet downloadEntriesUnder(QTreeWidgetItem* row) const;
    ItemSet uploadEntriesUnder(QTreeWidgetItem* row) const;
    QTreeWidgetItem* downloadUserRowOf(QTreeWidgetItem* row) const;
    QTreeWidgetItem* uploadUserRowOf(QTreeWidgetItem* row) const;
    // The row of an entry (null without one).
    static QTreeWidgetItem* RowOf(const Item& entry, const char* nodeType);

    void setExpandDownloadFolders(bool on);
    void setExpandDownloadUsers(bool on);
    void setExpandUploadFolders(bool on);
    void setExpandUploadUsers(bool on);
    void setUserRowIcons(const Item& user, bool online);
    void setUserFileRowIcons(const Item& user, bool online);
    void onDownloadEntryReady(const Item& entry);
    void onUploadEntryReady(const Item& entry);

    // --- statuses and colours ----------------------------------------------
    void colorRowByStatus(QTreeWidgetItem* row, const QString& status) const;
    QString summaryDownloadStatus(const ItemSet& entries) const;
    QString summaryUploadStatus(const ItemSet& entries) const;
    void onDownloadStatusChanged(const Item& entry);
    void onUploadStatusChanged(const Item& entry);
    void refreshColors();

    // --- progress sums (done, remaining, total) -----------------------------
    static void sumDownloadProgress(const ItemSet& entries, qint64& done, qint64& remaining, qint64& total);
    static void sumUploadProgress(const ItemSet& entries, qint64& done, qint64& remaining, qint64& total);

    // Adds the entries of the user context menu for a single user (the users
    // group's menu); without it the menus hold the transfer entries only.
    using UserMenuFiller = std::function<void(QMenu*, const QString&)>;
    void setUserMenuFiller(UserMenuFiller filler) { m_userMenuFiller = std::move(filler); }
    // Builds the menu the lists show for the selected rows (tests look at it
    // without running it); the caller owns the menu.
    QMenu* buildDownloadsMenu(QObject** options);
    QMenu* buildUploadsMenu(QObject** options);

    // The half-minute and the upload clean-up go by this clock (tests).
    void setClock(std::function<QDateTime()> now) { m_clock = std::move(now); }

signals:
    void downloadComplete(Item i_download);
    // A row that shows one user was asked for its menu.
    void userMenuRequested(QString user, QPoint globalPos);

public slots:
    void onDownloadProgress(Item i_download);
    void onUploadProgress(Item i_upload);
    void onTransfersLoaded();
    void onActionBarTriggered(QWidget* ip_widget, QString i_actionId);
    void onUserOnline(const Item& user);
    void onUserOffline(const Item& user);
    void onUploadSpeedLimitCheckStateChanged(int state);
    void onUploadSpeedLimitSpinValueChanged(int value);
    void onUploadSlotsSpinValueChanged(int value);
    void onDownloadSpeedLimitCheckStateChanged(int state);
    void onDownloadSpeedLimitSpinValueChanged(int value);
    void onDownloadsContextMenuRequested(QPoint pos);
    void onUploadsContextMenuRequested(QPoint pos);
    void onItemExpanded(QTreeWidgetItem* item);
    void onItemCollapsed(QTreeWidgetItem* item);
    void onClearDownloadsCheckStateChanged(int state);
    void onClearUploadsCheckStateChanged(int state);
    void everyHalfMinute();
    void onDownloadComplete(Item i_download);
    void onDownloadListItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onKeyPressedInDownloadList(QKeyEvent* event);
    void onKeyPressedInUploadList(QKeyEvent* event);
    void updateActiveTransferCounts();
    void onDataLoaded();

private:
    // What differs between the two lists.
    struct Side {
        TreeWidget* list;
        const char* userNode;
        const char* folderNode;
        const char* fileNode;
        const char* entryType;
        const char* statusType;
        bool* expandUsers;
        bool* expandFolders;
        bool downloads;
    };
    const Side& downloads() const { return m_downloads; }
    const Side& uploads() const { return m_uploads; }

    void DeclareNodeTypes(const char* userNode, const char* folderNode, const char* fileNode, const char* entryType,
                          const char* folderValue);
    void DeclareActions();
    // The folder value item of an entry (remote_folder / shared_file_folder).
    static Item FolderValueOf(const Item& entry, bool downloads);
    static QString FileNameOf(const Item& entry, bool downloads);
    static qint64 SizeOf(const Item& entry, bool downloads);
    static QString FolderTextOf(const Item& entry, bool downloads);
    static QString StatusOf(const Item& entry, bool downloads);

    void AddTreeRow(const Side& side, const Item& entry);
    void AddFlatRow(const Side& side, const Item& entry);
    void SetUserCell(QTreeWidgetItem* row, const Item& user);
    void OnEntryRemoved(const Side& side, const Item& entry);
    void onDownloadEntryRemoved(const Item& entry);
    void onUploadEntryRemoved(const Item& entry);
    void onPlaceInLineChanged(const Item& entry);
    void onDownloadEntryReadyHandler(const Item& entry) { onDownloadEntryReady(entry); }
    void onUploadEntryReadyHandler(const Item& entry) { onUploadEntryReady(entry); }
    void applySameTabSetting(const Item& setting);
    void onSameTabValueChanged(const Item& setting);

    ItemSet EntriesUnder(const Side& side, QTreeWidgetItem* row) const;
    QTreeWidgetItem* UserRowOf(const Side& side, QTreeWidgetItem* row) const;
    void SetExpand(const Side& side, bool* flag, bool on, const char* setting, const char* action, const char* onText,
                   const char* offText, bool users);
    void OnStatusChanged(const Side& side, const Item& entry);
    void OnProgress(const Side& side, const Item& entry);
    void ShowGroupProgress(const Side& side, QTreeWidgetItem* row, const ItemSet& entries, qint64 rate);
    // A group row's status, colour and (where it shows them) progress and
    // time left, from the entries it holds now.
    void RefreshGroupTotals(const Side& side, QTreeWidgetItem* group);
    static void SetProgressBar(QTreeWidget* list, QTreeWidgetItem* row, qint64 done, double percentage);
    static void RemoveProgressBar(QTreeWidget* list, QTreeWidgetItem* row);
    void RemoveSelected(const Side& side);
    QMenu* BuildMenu(const Side& side, QObject** options);
    void RunMenu(const Side& side, QPoint pos);
    // The queued uploads of users offline for more than five minutes.
    void RemoveStaleUploads();
    QDateTime Now() const;
    bool IsGroupRow(const Side& side, QTreeWidgetItem* row) const;

    Ui_TransfersForm* ui = nullptr;
    TransferQueueManager* m_queue = nullptr;
    bool m_flat = false;
    bool m_loaded = false;
    bool m_expandDownloadFolders = true;
    bool m_expandDownloadUsers = true;
    bool m_expandUploadFolders = true;
    bool m_expandUploadUsers = true;
    bool m_sameTab = false;
    QSplitter* m_splitter = nullptr;
    Side m_downloads{};
    Side m_uploads{};
    UserMenuFiller m_userMenuFiller;
    std::function<QDateTime()> m_clock;
    // Completions signalled but not yet handled, by entry record: a queued
    // completion of an entry removed meanwhile finds nothing here.
    QHash<const void*, int> m_pendingComplete;
};
