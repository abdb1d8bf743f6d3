// DownloadMenuOptions: the download entries of a transfers-list context menu
// (open, retry, pause, resume, remove, completion alerts, re-run search) and
// what they do. It lives while its menu is shown; downloads removed meanwhile
// drop out of its set, and the user and folder of the alerts are found again
// by name when their entry is chosen (a folder whose last download left is
// collected while the menu is open).
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"

#include <QByteArray>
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
    // The item of that type and name now, or null when it is gone.
    static Item Current(const char* type, const QByteArray& name);

    ItemSet m_entries;
    QString m_searchText;
    // The one user and the one remote folder of the rows, by name; empty
    // when the rows have several (or none).
    QByteArray m_user;
    QByteArray m_folder;
    bool m_flat = false;
    TransferQueueManager* m_queue = nullptr;
};
