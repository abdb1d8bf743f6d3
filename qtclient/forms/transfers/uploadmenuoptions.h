// UploadMenuOptions: the upload entries of a transfers-list context menu
// (open the file or its folder, remove the uploads). It lives while its menu
// is shown; uploads removed meanwhile drop out of its set.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"

#include <QObject>

class QMenu;
class TransferQueueManager;

class UploadMenuOptions : public QObject, public DataHandler {
    Q_OBJECT
public:
    UploadMenuOptions(QMenu* menu, const ItemSet& uploads, TransferQueueManager* queue, QObject* parent = nullptr);

    const ItemSet& entries() const { return m_entries; }

public slots:
    void OnRemoveUploads();
    void OnOpenFile();
    void OnOpenFolder();

private:
    void OnUploadEntryRemoved(const Item& entry);

    ItemSet m_entries;
    TransferQueueManager* m_queue = nullptr;
};
