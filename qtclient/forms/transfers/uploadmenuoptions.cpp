/*
 * Adds the upload entries (open file, open folder, remove) to a transfers-list context menu and
 * carries them out on the uploads chosen when the menu opened. A store handler for removed upload
 * entries keeps the set current while the menu is up, so the slots only act on uploads that still
 * exist.
 */
#include "qtclient/forms/transfers/uploadmenuoptions.h"

#include "qtclient/forms/transfers/entrywalk.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QUrl>

UploadMenuOptions::UploadMenuOptions(QMenu* menu, const ItemSet& uploads, TransferQueueManager* queue, QObject* parent)
    : QObject(parent), m_entries(uploads), m_queue(queue)
{
    // With no uploads nothing is added and no removal handler is registered.
    if (uploads.IsEmpty())
        return;
    // A separator only goes in when the menu already holds entries of its own, so an empty menu
    // never starts with one.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    // Opening a file only makes sense for one upload; the folder entry below is offered for any
    // count.
    if (uploads.Size() == 1)
        menu->addAction(QIcon(QStringLiteral(":/icons/play_icon")), tr("Open File"), this,
                        &UploadMenuOptions::OnOpenFile);
    menu->addAction(QIcon(QStringLiteral(":/icons/folder_icon")), tr("Open Folder"), this,
                    &UploadMenuOptions::OnOpenFolder);
    menu->addSeparator();
    menu->addAction(QIcon(QStringLiteral(":/icons/transfer_icon")),
                    uploads.Size() > 1 ? tr("Remove uploads") : tr("Remove upload"), this,
                    &UploadMenuOptions::OnRemoveUploads);
    // From here on every upload entry deleted from the store is dropped from m_entries by
    // OnUploadEntryRemoved.
    DataStore::Instance()["upload_entry"].itemRemovedHandlers.Insert(
        new EventHandler<UploadMenuOptions, Item>(this, &UploadMenuOptions::OnUploadEntryRemoved));
}

void UploadMenuOptions::OnUploadEntryRemoved(const Item& entry)
{
    m_entries.Erase(entry);
}

void UploadMenuOptions::OnRemoveUploads()
{
    if (!m_queue)
        return;
    // The Contains test re-checks each upload against the current set, since OnUploadEntryRemoved
    // can shrink m_entries while the walk is still running.
    EachStillPresent("upload_entry", m_entries, [this](const Item& upload) {
        if (m_entries.Contains(upload))
            m_queue->RemoveUpload(upload);
    });
}

void UploadMenuOptions::OnOpenFile()
{
    // With several uploads only the first one is opened.
    if (m_entries.IsEmpty())
        return;
    // The queue knows where a shared file lies on this machine.
    QDesktopServices::openUrl(QUrl::fromLocalFile(TransferQueueManager::SharedFilePath(m_entries.First())));
}

void UploadMenuOptions::OnOpenFolder()
{
    if (m_entries.IsEmpty())
        return;
    const QString path = TransferQueueManager::SharedFilePath(m_entries.First());
    // QFileInfo::path keeps the directory part, so "/share/music/a.mp3" opens "/share/music".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).path()));
}
