// DownloadMenuOptions: the download entries of a transfers-list context menu
// (open, retry, pause, resume, remove, completion alerts, re-run search) and
// what they do. It lives while its menu is shown; downloads removed meanwhile
// drop out of its set.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class TransferQueueManager;

class DownloadMenuOptions : public QObject, public DataHandler {
    Q_OBJECT
public:
    DownloadMenuOptions(QMenu* menu, const ItemSet& entries, bool flat, TransferQueueManager* queue,
                        QObject* parent = nullptr);

    // What "Re-run Search: " does with the query text (the search window
    // starts the search and opens its tab); unset: the entry does nothing.
    static void SetRerunSearchHandler(std::function<void(const QString&)> handler);

    const ItemSet& entries() const { return m_entries; }

public slots:
    void OnRemoveDownloads();
    void OnRerunSearch();
    void OnOpenFile();
    void OnOpenFolder();
    void OnSetFileDownloadAlert();
    void OnSetFolderDownloadAlert();
    void OnSetUserDownloadAlert();
    void OnRetryDownloads();
    void OnPauseDownloads();
    void OnResumeDownloads();

private:
    void OnDownloadEntryRemoved(const Item& entry);

    ItemSet m_entries;
    QString m_searchText;
    Item m_user;
    Item m_folder;
    bool m_flat = false;
    TransferQueueManager* m_queue = nullptr;
};
